// qvMathPy: qvMath's in-place FFT, natural cubic spline, tick difference in
// seconds and the two floating-point probes. qvMath is loaded from the
// module's own folder only.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frame/arguments.h"
#include "frame/array_args.h"
#include "frame/arrays.h"
#include "frame/fronted_call.h"
#include "frame/module.h"
#include "frame/probes.h"
#include "qvmath/qvmath_interface.h"

namespace {

using frame::Access;
using frame::ElementType;

// The library's functions, bound in the order of its interface list.
TAVIK_FRAME_FRONTS(qvmath)

constexpr frame::FrontedLibrary kLibraries[] = {{"qvmath.dll", false, kNames, kEntryCount}};
constexpr frame::ModuleSpec kSpec{"qvMathPy", kLibraries, 1};

constexpr const char* kSameLength = "length of array must be same";

PyObject* Fft(PyObject* module, PyObject* args) {
  int n;
  PyObject *x, *y;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!:fft", &n, t, &x, t, &y)) return nullptr;
  frame::ArrayView xv, yv;
  if (!frame::CheckArray(x, ElementType::Double, Access::Write, "array", xv) ||
      !frame::CheckArray(y, ElementType::Double, Access::Write, "array", yv))
    return nullptr;
  // The transform runs over |n| points, forward or inverse.
  const int64_t points = std::llabs(static_cast<long long>(n));
  if (!frame::RequireLength(xv.length >= points && yv.length >= points, "length of Data must be n or more"))
    return nullptr;
  const auto result = frame::CallFronted<kfft>(module, int32_t(n), static_cast<double*>(xv.data),
                                               static_cast<double*>(yv.data));
  return result ? PyLong_FromLong(*result) : nullptr;
}

PyObject* MakeTable(PyObject* module, PyObject* args) {
  PyObject *x, *y, *z;
  if (!PyArg_ParseTuple(args, "OOO!:maketable", &x, &y, frame::ArrayType(), &z)) return nullptr;
  frame::ArrayView zv;
  if (!frame::CheckArray(z, ElementType::Double, Access::Write, "array", zv)) return nullptr;
  frame::ConvertedArray xa, ya;
  if (!xa.Convert(x, ElementType::Double, Access::Read) || !ya.Convert(y, ElementType::Double, Access::Read))
    return nullptr;
  int32_t n = 0;
  if (!frame::RequireLength(xa.length() == zv.length && ya.length() == zv.length, kSameLength) ||
      !frame::Length32(zv.length, n))
    return nullptr;
  if (!frame::CallFronted<kmaketable>(module, n, static_cast<double*>(xa.data()), static_cast<double*>(ya.data()),
                                      static_cast<double*>(zv.data)))
    return nullptr;
  Py_RETURN_NONE;
}

// The value spline's result starts with: a NaN of a bit pattern of our own,
// so that a result qvMath left untouched is told apart from any it stores.
constexpr uint64_t kUnsetBits = 0x7ff8'7a5e'0000'0badULL;

PyObject* Spline(PyObject* module, PyObject* args) {
  double t;
  PyObject *x, *y, *z;
  if (!PyArg_ParseTuple(args, "dOOO:spline", &t, &x, &y, &z)) return nullptr;
  frame::ConvertedArray xa, ya, za;
  if (!xa.Convert(x, ElementType::Double, Access::Read) || !ya.Convert(y, ElementType::Double, Access::Read) ||
      !za.Convert(z, ElementType::Double, Access::Read))
    return nullptr;
  int32_t n = 0;
  if (!frame::RequireLength(ya.length() == xa.length(), kSameLength) ||
      !frame::RequireLength(za.length() == xa.length(), kSameLength) || !frame::Length32(xa.length(), n))
    return nullptr;
  double ret;
  std::memcpy(&ret, &kUnsetBits, sizeof ret);
  if (!frame::CallFronted<kspline>(module, n, t, &ret, static_cast<double*>(xa.data()),
                                   static_cast<double*>(ya.data()), static_cast<double*>(za.data())))
    return nullptr;
  uint64_t bits;
  std::memcpy(&bits, &ret, sizeof bits);
  if (bits == kUnsetBits) {
    PyErr_SetString(PyExc_ValueError, "no spline table of this length");
    return nullptr;
  }
  return PyFloat_FromDouble(ret);
}

PyObject* TickToSecond(PyObject* module, PyObject* args) {
  double period;
  uint32_t tick1, tick2;
  if (!PyArg_ParseTuple(args, "dO&O&:TickToSecond", &period, frame::ConvertDword, &tick1, frame::ConvertDword,
                        &tick2))
    return nullptr;
  double second = 0.0;
  if (!frame::CallFronted<kTickToSecond>(module, period, tick1, tick2, &second)) return nullptr;
  return PyFloat_FromDouble(second);
}

PyObject* Test8087Int(PyObject* module, PyObject* args) {
  return frame::IntegerDivisionProbe<kTest8087Int>(module, args, "ii:Test8087Int");
}

PyObject* Test8087Float(PyObject* module, PyObject* args) {
  return frame::FloatDivisionProbe<kTest8087Float>(module, args, "dd:Test8087Float");
}

// The methods in registration order: X(name, doc, handler).
#define QVMATHPY_METHODS(X) \
  X("fft", "function fft(n: Integer; x, y: Pointer): Integer;", Fft) \
  X("maketable", "procedure maketable(n: Integer; x, y, z: Pointer);", MakeTable) \
  X("spline", "procedure spline(n: Integer; t: Double; var ret: Double; x, y, z: Pointer);", Spline) \
  X("TickToSecond", \
    "procedure TickToSecond(period: Double; tick1, tick2: LongInt; var second_p: Double);", \
    TickToSecond) \
  X("Test8087Int", "function Test8087Int(vConst, vIn: Integer): Integer;", Test8087Int) \
  X("Test8087Float", "procedure Test8087Float(vConst, vIn: Double; var vOut: Double);", Test8087Float)

PyMethodDef methods[] = TAVIK_FRAME_METHODS(QVMATHPY_METHODS);

}  // namespace

TAVIK_FRAME_MODULE(qvMathPy, methods, kSpec)
