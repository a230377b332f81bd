#include "method_arguments.h"

const frame::ArrayMessages kDoubleArray{"array must be one-dimensional and of type DOUBLE", "array must be contiguous",
                                        "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kLongArray{"array must be one-dimensional and of type LONG", "array must be contiguous",
                                      "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kLongMask{"array must be one-dimensional and of type Long", "array must be contiguous",
                                     "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kAnyArray{"array must be one-dimensional", "array must be contiguous",
                                     "array must be aligned", "array must be writeable"};

bool CheckArrays(std::span<ArrayArgument> arrays) {
  for (ArrayArgument& a : arrays) {
    if (!frame::CheckArrayWith(a.object, a.type, a.access, a.messages, a.view)) return false;
  }
  return true;
}

bool SameLength(std::initializer_list<const ArrayArgument*> arrays) {
  for (const ArrayArgument* a : arrays) {
    if (!frame::RequireLength(a->view.length == (*arrays.begin())->view.length, "must be same length")) return false;
  }
  return true;
}
