#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "basedto.h"

namespace vond {

class DriverMsg;

// A unit suffix with an optional multiplier prefix, such as "MHZ" or "MV",
// chosen from the object's list of allowed units. It is the second element
// of a value with units in a parameter grammar: the number keeps it.
class SuffixDto : public BaseDto {
 public:
  static constexpr int kMaxUnits = 6;
  static constexpr int kMaxNameLength = 12;

  // A unit value is made and dropped with every command that takes a
  // number with a unit: the storage of the plain ones is kept for the next
  // (a few per thread). Derived classes of another size use the global
  // store.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* storage, std::size_t size) noexcept;

  // A unit value with the names of another and none of its state: no unit
  // chosen, multiplier 1. Faster than capitalising the names again.
  struct NamesOf {};
  SuffixDto(NamesOf, const SuffixDto& other);

  // name1 is required; the names after it are taken up to the first null.
  // Stored in capitals.
  explicit SuffixDto(const char* name1, const char* name2 = nullptr, const char* name3 = nullptr,
                     const char* name4 = nullptr, const char* name5 = nullptr, const char* name6 = nullptr);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kSuffixType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  SuffixDto* AsSuffixDto() override { return this; }
  void CheckInvariants() const override;
  // The multiplier's prefix ("MA" for 1E6) and the selected unit's name.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // True when a unit is selected and its name equals name in capitals.
  bool IsUnit(const char* name) const;
  double GetMultiplier() const { return multiplier_; }
  // The index of the selected unit, -1 for none.
  int32_t SelectedUnit() const { return selected_; }
  int32_t UnitCount() const { return count_; }
  const char* UnitName(int32_t index) const;

  // Gives back a unit object that a value did not keep: a transient one that
  // is not bound is deleted; any other is left to its owner. Null is allowed.
  static void DiscardUnused(SuffixDto* unit);
  // True when the message cannot start a suffix and is no event: a
  // character other than a letter, where a parse (after its white space)
  // finds no suffix and reads nothing.
  static bool CannotStartAt(const DriverMsg& message);

 private:
  void AddName(const char* name);
  int32_t FindUnit(const char* name) const;

  double multiplier_ = 1.0;
  int32_t selected_ = -1;
  int32_t count_ = 0;
  char names_[kMaxUnits][kMaxNameLength + 1] = {};
  int32_t hzIndex_ = -1;
  int32_t ohmIndex_ = -1;
};

}  // namespace vond
