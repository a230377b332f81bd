#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <initializer_list>

#include "frame/array_args.h"
#include "frame/arrays.h"
#include "trace_operations.h"

// The array arguments of the calculation module's methods, checked in
// argument order with the module's messages.

// The check messages of one kind of array argument.
extern const frame::ArrayMessages kDoubleArray;  // "...of type DOUBLE"
extern const frame::ArrayMessages kLongArray;    // "...of type LONG"
extern const frame::ArrayMessages kLongMask;     // "...of type Long" (unit conversions, re-gridding)
extern const frame::ArrayMessages kAnyArray;     // "array must be one-dimensional" (copies)

// Read and written traces of values (DOUBLE) and masks (LONG).
inline frame::ArrayArg ReadDoubles(PyObject* o, const frame::ArrayMessages& m = kDoubleArray) {
  return frame::WithMessages(o, frame::ElementType::Double, frame::Access::Read, m);
}
inline frame::ArrayArg WrittenDoubles(PyObject* o, const frame::ArrayMessages& m = kDoubleArray) {
  return frame::WithMessages(o, frame::ElementType::Double, frame::Access::Write, m);
}
inline frame::ArrayArg ReadMask(PyObject* o, const frame::ArrayMessages& m) {
  return frame::WithMessages(o, frame::ElementType::Long, frame::Access::Read, m);
}
inline frame::ArrayArg WrittenMask(PyObject* o, const frame::ArrayMessages& m) {
  return frame::WithMessages(o, frame::ElementType::Long, frame::Access::Write, m);
}

// ValueError "must be same length" unless all the arrays have one length.
inline bool SameLength(std::initializer_list<const frame::ArrayArg*> arrays) {
  return frame::SameLength(arrays, "must be same length");
}

// A masked trace of two checked arguments.
inline ConstMaskedTrace ReadTrace(const frame::ArrayArg& data, const frame::ArrayArg& mask) {
  return {data.DoubleSpan(), mask.LongSpan()};
}
inline MaskedTrace WrittenTrace(const frame::ArrayArg& data, const frame::ArrayArg& mask) {
  return {data.DoubleSpan(), mask.LongSpan()};
}
