// qvMathPy: qvMath's in-place FFT, natural cubic spline, tick difference in
// seconds and the two floating-point probes. qvMath is loaded from the
// module's own folder only.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frame/arguments.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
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
  const int32_t result =
      Call<kfft>(module)(n, static_cast<double*>(xv.data), static_cast<double*>(yv.data));
  return PyLong_FromLong(result);
}

PyObject* MakeTable(PyObject* module, PyObject* args) {
  PyObject *x, *y, *z;
  if (!PyArg_ParseTuple(args, "OOO!:maketable", &x, &y, frame::ArrayType(), &z)) return nullptr;
  frame::ArrayView zv;
  if (!frame::CheckArray(z, ElementType::Double, Access::Write, "array", zv)) return nullptr;
  frame::ConvertedArray xa, ya;
  if (!xa.Convert(x, ElementType::Double, Access::Read) || !ya.Convert(y, ElementType::Double, Access::Read))
    return nullptr;
  if (!frame::RequireLength(xa.length() == zv.length && ya.length() == zv.length, kSameLength)) return nullptr;
  if (zv.length > std::numeric_limits<int32_t>::max()) {
    PyErr_SetString(PyExc_ValueError, "array too long");
    return nullptr;
  }
  Call<kmaketable>(module)(static_cast<int32_t>(zv.length), static_cast<double*>(xa.data()),
                           static_cast<double*>(ya.data()), static_cast<double*>(zv.data));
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
  if (!frame::RequireLength(ya.length() == xa.length(), kSameLength) ||
      !frame::RequireLength(za.length() == xa.length(), kSameLength))
    return nullptr;
  if (xa.length() > std::numeric_limits<int32_t>::max()) {
    PyErr_SetString(PyExc_ValueError, "array too long");
    return nullptr;
  }
  double ret;
  std::memcpy(&ret, &kUnsetBits, sizeof ret);
  Call<kspline>(module)(static_cast<int32_t>(xa.length()), t, &ret, static_cast<double*>(xa.data()),
                        static_cast<double*>(ya.data()), static_cast<double*>(za.data()));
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
  Call<kTickToSecond>(module)(period, tick1, tick2, &second);
  return PyFloat_FromDouble(second);
}

PyObject* Test8087Int(PyObject* module, PyObject* args) {
  return frame::IntegerDivisionProbe(module, args, "ii:Test8087Int", Call<kTest8087Int>(module));
}

PyObject* Test8087Float(PyObject* module, PyObject* args) {
  return frame::FloatDivisionProbe(module, args, "dd:Test8087Float", Call<kTest8087Float>(module));
}

PyMethodDef methods[] = {
    {"fft", Fft, METH_VARARGS, "function fft(n: Integer; x, y: Pointer): Integer;"},
    {"maketable", MakeTable, METH_VARARGS, "procedure maketable(n: Integer; x, y, z: Pointer);"},
    {"spline", Spline, METH_VARARGS, "procedure spline(n: Integer; t: Double; var ret: Double; x, y, z: Pointer);"},
    {"TickToSecond", TickToSecond, METH_VARARGS,
     "procedure TickToSecond(period: Double; tick1, tick2: LongInt; var second_p: Double);"},
    {"Test8087Int", Test8087Int, METH_VARARGS, "function Test8087Int(vConst, vIn: Integer): Integer;"},
    {"Test8087Float", Test8087Float, METH_VARARGS, "procedure Test8087Float(vConst, vIn: Double; var vOut: Double);"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

TAVIK_FRAME_MODULE(qvMathPy, methods, kSpec)
