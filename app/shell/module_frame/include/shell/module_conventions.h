#pragma once

// How the functions of the application modules address their objects and
// refuse what they cannot act on. A refusal raises SystemError naming the
// function and the reason and has no other effect; the graph-number rules
// decide which graphs of a view form a call reads or acts on.

#include <string>
#include <vector>

#include "shell/app_module.h"

namespace tavik {

// The object ids the view and readout modules create and address.
inline constexpr int kFirstViewId = 6;
inline constexpr int kLastViewId = 15;
inline constexpr int kFirstReadoutId = 16;
inline constexpr int kLastReadoutId = 25;
inline constexpr int kFileFormId = 26;

// Raises SystemError "<function>: <why>" and returns null, the result a
// module function hands back for a refusal.
PyObject* Refuse(const char* function, const std::string& why);

// True for 6 to 25, the ids Create and Destroy accept.
bool IsFormSlotId(int objectId);
// True for 16 to 25.
bool IsReadoutId(int objectId);

// The form of that kind in the slot of the id; null, with the refusal
// raised, when the slot is empty, holds another kind or is no slot.
template <typename Kind>
Kind* FormOfKind(PyObject* self, int objectId, const char* function) {
  if (Kind* form = FormOf<Kind>(self, objectId)) return form;
  if (!PyErr_Occurred()) Refuse(function, "object id " + std::to_string(objectId) + " holds no form of this kind");
  return nullptr;
}

// The graph numbers of a view form: 0 (every shown graph) and 1 name the
// first graph, 2 the second, which exists once the form has been given two
// graphs (it stays when the form goes back to one).
class GraphNumber {
 public:
  // False, with the refusal raised, for a number other than 0, 1 or 2, and
  // for 2 when the second graph does not exist.
  static bool Check(int number, bool secondGraphExists, const char* function);
  // The graph a reading call reads: 1 for 0 and 1, 2 for 2.
  static int ToRead(int number);
  // The graphs an acting call acts on, in the order it acts: from the shown
  // count down to 1, graph i when the number is 0 or i and graph i exists.
  static std::vector<int> ToActOn(int number, int shownCount, bool secondGraphExists);
};

}  // namespace tavik
