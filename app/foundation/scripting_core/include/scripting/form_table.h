#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "scripting/shell_services.h"

namespace tavik {

// The floating forms of the data module by object id: one slot for the menu
// form, one for the file form, one per Tag from 6 to 25 (view forms 6 to 15,
// readout forms 16 to 25). Slots hold forms owned elsewhere or forms the
// table owns (those the scripts create); all start empty.
// Every access is locked, so any thread may ask; the forms themselves are
// used on the GUI thread only.
class FormTable {
 public:
  static constexpr int kFirstTag = 6;
  static constexpr int kLastViewTag = 15;
  static constexpr int kFirstReadoutTag = 16;
  static constexpr int kLastTag = 25;

  // Stores a form in the slot of its Tag (null empties it); false for a Tag
  // outside 6 to 25.
  bool SetForm(int tag, FloatingForm* form);
  // Takes the form over for the table's lifetime and stores it in the slot
  // of the Tag. A form the slot held before is no longer addressed but stays
  // alive (the scripts may still be inside one of its handlers). False, and
  // the form freed, for a Tag outside 6 to 25 or a null form.
  bool Adopt(int tag, std::unique_ptr<FloatingForm> form);
  // Empties the slot at once; a form the table owns is freed through its
  // DisposeLater. False when the slot was empty or the Tag is no slot.
  bool Release(int tag);

  // The form of a Tag; null when empty or outside 6 to 25.
  FloatingForm* Form(int tag) const;
  // The form of a Tag when it is of that kind; null otherwise.
  template <typename Kind>
  Kind* FormAs(int tag) const {
    return dynamic_cast<Kind*>(Form(tag));
  }

  void SetMenuForm(MenuFormAccess* form);
  MenuFormAccess* MenuForm() const;
  // Takes a menu form over for the table's lifetime and puts it in the menu
  // slot; the form the slot held before stays alive, no longer addressed.
  void AdoptMenuForm(std::unique_ptr<MenuFormAccess> form);
  // Empties the menu slot and hands back the form it held when the table
  // owns it (null otherwise); the caller decides when it goes.
  std::unique_ptr<MenuFormAccess> TakeMenuForm();
  void SetFileForm(FloatingForm* form);
  FloatingForm* FileForm() const;
  // As AdoptMenuForm and TakeMenuForm, for the file slot.
  void AdoptFileForm(std::unique_ptr<FloatingForm> form);
  std::unique_ptr<FloatingForm> TakeFileForm();

  // Empties every slot.
  void Clear();

  // Calls UpdateRelativeBounds of the menu form, the file form and every
  // form of Tags 6 to 25 present, in that order (outside the table's lock).
  void UpdateRelativeBounds() const;

 private:
  // Hands back a form the table owns and stops owning it; null for a form
  // owned elsewhere. The lock is held by the caller.
  std::unique_ptr<FloatingForm> Disown(FloatingForm* form);

  mutable std::mutex mutex_;
  MenuFormAccess* menuForm_ = nullptr;
  FloatingForm* fileForm_ = nullptr;
  std::array<FloatingForm*, kLastTag - kFirstTag + 1> tagged_{};
  std::vector<std::unique_ptr<FloatingForm>> owned_;
};

}  // namespace tavik
