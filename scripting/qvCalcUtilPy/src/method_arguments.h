#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <initializer_list>
#include <span>

#include "frame/arrays.h"
#include "trace_operations.h"

// The array arguments of the calculation module's methods, checked in
// argument order with the module's messages.

// The check messages of one kind of array argument.
extern const frame::ArrayMessages kDoubleArray;  // "...of type DOUBLE"
extern const frame::ArrayMessages kLongArray;    // "...of type LONG"
extern const frame::ArrayMessages kLongMask;     // "...of type Long" (unit conversions, re-gridding)
extern const frame::ArrayMessages kAnyArray;     // "array must be one-dimensional" (copies)

struct ArrayArgument {
  PyObject* object;
  frame::ElementType type;
  frame::Access access;
  const frame::ArrayMessages& messages;
  frame::ArrayView view{};

  std::span<double> Doubles() const { return {static_cast<double*>(view.data), size_t(view.length)}; }
  std::span<int32_t> Longs() const { return {static_cast<int32_t*>(view.data), size_t(view.length)}; }
};

// Read and written traces of values (DOUBLE) and masks (LONG).
inline ArrayArgument ReadDoubles(PyObject* o, const frame::ArrayMessages& m = kDoubleArray) {
  return {o, frame::ElementType::Double, frame::Access::Read, m};
}
inline ArrayArgument WrittenDoubles(PyObject* o, const frame::ArrayMessages& m = kDoubleArray) {
  return {o, frame::ElementType::Double, frame::Access::Write, m};
}
inline ArrayArgument ReadMask(PyObject* o, const frame::ArrayMessages& m) {
  return {o, frame::ElementType::Long, frame::Access::Read, m};
}
inline ArrayArgument WrittenMask(PyObject* o, const frame::ArrayMessages& m) {
  return {o, frame::ElementType::Long, frame::Access::Write, m};
}

// Checks every array in order; ValueError and false on the first failure.
bool CheckArrays(std::span<ArrayArgument> arrays);

// ValueError "must be same length" unless all the arrays have one length.
bool SameLength(std::initializer_list<const ArrayArgument*> arrays);

// A masked trace of two checked arguments.
inline ConstMaskedTrace ReadTrace(const ArrayArgument& data, const ArrayArgument& mask) {
  return {data.Doubles(), mask.Longs()};
}
inline MaskedTrace WrittenTrace(const ArrayArgument& data, const ArrayArgument& mask) {
  return {data.Doubles(), mask.Longs()};
}
