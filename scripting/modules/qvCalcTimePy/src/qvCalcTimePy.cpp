// qvCalcTimePy: time-domain traces from I/Q records, their averaging, three
// vector helpers and the module's own copy of the signal-conditioning
// framework. The module computes by itself; every call holds the
// interpreter lock.
#include <climits>
#include <cstdint>

#include "frame/arguments.h"
#include "frame/array_args.h"
#include "frame/arrays.h"
#include "conditioning_methods.h"
#include "frame/module.h"
#include "ipp/ipps.h"
#include "time_traces.h"

namespace {

using frame::Access;
using frame::ArrayView;
using frame::ElementType;

constexpr frame::ModuleSpec kSpec{"qvCalcTimePy", nullptr, 0};

constexpr const char* kArray = "array";

// These four wrappers fix the element type and the access of an argument check. Their callers
// return nullptr straight after a false, so a failed check has to leave a Python exception set.
bool DoubleIn(PyObject* o, ArrayView& v) { return frame::CheckArray(o, ElementType::Double, Access::Read, kArray, v); }
bool DoubleOut(PyObject* o, ArrayView& v) { return frame::CheckArray(o, ElementType::Double, Access::Write, kArray, v); }
bool LongIn(PyObject* o, ArrayView& v) { return frame::CheckArray(o, ElementType::Long, Access::Read, kArray, v); }
bool LongOut(PyObject* o, ArrayView& v) { return frame::CheckArray(o, ElementType::Long, Access::Write, kArray, v); }

const double* Doubles(const ArrayView& v) { return static_cast<const double*>(v.data); }
// The cast is not checked: element type and write access come from whatever filled the view, so
// pass only views from DoubleOut or from NewArray with the Double type.
double* DoublesOut(const ArrayView& v) { return static_cast<double*>(v.data); }
int32_t* Longs(const ArrayView& v) { return static_cast<int32_t*>(v.data); }

// A length the framework and IPP take as int.
bool FitsInt(Py_ssize_t n) { return frame::Lengths32({n}); }

// Written as a test for success, so NaN is refused along with zero and negative values.
// FrequencyTrace divides by deltaT and relies on this.
bool RequirePositiveDeltaT(double deltaT) {
  if (deltaT > 0) return true;
  PyErr_SetString(PyExc_ValueError, "deltaT must be more 0");
  return false;
}

// The i, q and mask arguments of the phase and frequency methods.
bool IqWithMask(PyObject* i, PyObject* q, PyObject* mask, ArrayView& iv, ArrayView& qv, ArrayView& mv) {
  // The mask needs write access because the traces mark zero samples in the caller's own array.
  // The chain stops at the first failure, so the lengths are compared only when all three views
  // have been filled.
  return DoubleIn(i, iv) && DoubleIn(q, qv) && LongOut(mask, mv) &&
         frame::RequireLength(iv.length == qv.length && qv.length == mv.length, "length of Data must be same");
}

// The two result arrays of a method; false, with neither kept, when either
// cannot be made.
bool NewArrays(Py_ssize_t n, ElementType firstType, PyObject*& first, ArrayView& firstView, ElementType secondType,
               PyObject*& second, ArrayView& secondView) {
  // On success the caller owns both new references and must hand them on or release them.
  first = frame::NewArray(firstType, n, firstView);
  if (first == nullptr) return false;
  second = frame::NewArray(secondType, n, secondView);
  if (second != nullptr) return true;
  // The first array already exists when the second fails, so it is released here; otherwise it
  // would leak on the error path.
  Py_CLEAR(first);
  return false;
}

PyObject* GetAmplitudeData(PyObject*, PyObject* args) {
  double ratio = 0;
  PyObject *i, *q;
  frame::Text unit;
  PyTypeObject* t = frame::ArrayType();
  // "O!" checks both objects against the array type before they are stored, and the pointers are
  // borrowed, so nothing is released on the error returns. The unit after "|" is optional and goes
  // through its own converter.
  if (!PyArg_ParseTuple(args, "dO!O!|O&:GetAmplitudeData", &ratio, t, &i, t, &q, frame::Text::Convert, &unit)) {
    return nullptr;
  }
  ArrayView iv, qv, av, mv;
  if (!DoubleIn(i, iv) || !DoubleIn(q, qv) || !frame::RequireLength(iv.length == qv.length, "length of Data must be same")) {
    return nullptr;
  }
  PyObject *amplitude, *mask;
  // Both results get the length of the input. Nothing between here and Py_BuildValue returns
  // early, so the two new references cannot be lost.
  if (!NewArrays(iv.length, ElementType::Double, amplitude, av, ElementType::Long, mask, mv)) return nullptr;
  const AmplitudeUnit u = AmplitudeUnitOf(unit.c_str());  // "W" when not given
  const double average = AmplitudeTrace(ClampAmplitudeRatio(ratio), u, Doubles(iv), Doubles(qv), size_t(iv.length),
                                        DoublesOut(av), Longs(mv));
  // "N" passes the ownership of both arrays to the tuple. With "O" the tuple would add its own
  // references and these would leak.
  return Py_BuildValue("dNN", average, amplitude, mask);
}

PyObject* GetFrequencyData(PyObject*, PyObject* args) {
  double center = 0, deltaT = 0;
  PyObject *i, *q, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "ddO!O!O!:GetFrequencyData", &center, &deltaT, t, &i, t, &q, t, &mask)) return nullptr;
  ArrayView iv, qv, mv, fv;
  // deltaT is tested first, so a bad value is reported ahead of any array problem, and no result
  // is allocated until all arguments have passed.
  if (!RequirePositiveDeltaT(deltaT) || !IqWithMask(i, q, mask, iv, qv, mv)) return nullptr;
  PyObject* freq = frame::NewArray(ElementType::Double, iv.length, fv);
  if (freq == nullptr) return nullptr;
  // The caller's mask changes here too: zero samples become -1, and with two or more samples the
  // last entry takes the value of the one before it.
  const double carrier =
      FrequencyTrace(center, deltaT, Doubles(iv), Doubles(qv), Longs(mv), size_t(iv.length), DoublesOut(fv));
  return Py_BuildValue("dN", carrier, freq);
}

// Rotates the record by the given frequency and phase error and returns the mean running phase in
// radians, followed by the two rotated arrays. The input i and q stay unchanged, but the mask is
// updated in place.
PyObject* GetIQData(PyObject*, PyObject* args) {
  double deltaF = 0, deltaT = 0, deltaP = 0;
  PyObject *i, *q, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dddO!O!O!:GetIQData", &deltaF, &deltaT, &deltaP, t, &i, t, &q, t, &mask)) {
    return nullptr;
  }
  ArrayView iv, qv, mv, riv, rqv;
  if (!RequirePositiveDeltaT(deltaT) || !IqWithMask(i, q, mask, iv, qv, mv)) return nullptr;
  PyObject *roti, *rotq;
  if (!NewArrays(iv.length, ElementType::Double, roti, riv, ElementType::Double, rotq, rqv)) return nullptr;
  const double average = DerotatedTrace(deltaF, deltaT, deltaP, Doubles(iv), Doubles(qv), Longs(mv),
                                        size_t(iv.length), DoublesOut(riv), DoublesOut(rqv));
  return Py_BuildValue("dNN", average, roti, rotq);
}

// A scale of 1 keeps the phase in (-pi, pi] and 2 allows (-2 pi, 2 pi], while 0 or less leaves the
// followed phase unwrapped. There is no deltaT, since only differences between neighbouring
// samples matter.
PyObject* GetPhaseData(PyObject*, PyObject* args) {
  int scale = 0;
  double deltaP = 0;
  PyObject *i, *q, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "idO!O!O!:GetPhaseData", &scale, &deltaP, t, &i, t, &q, t, &mask)) return nullptr;
  ArrayView iv, qv, mv, pv;
  if (!IqWithMask(i, q, mask, iv, qv, mv)) return nullptr;
  PyObject* phase = frame::NewArray(ElementType::Double, iv.length, pv);
  if (phase == nullptr) return nullptr;
  PhaseTrace(scale, deltaP, Doubles(iv), Doubles(qv), Longs(mv), size_t(iv.length), DoublesOut(pv));
  // The new reference goes straight to the interpreter, so no tuple is needed for a single result.
  return phase;
}

// With the default scale of 1, a phase of 4.0 lies above pi and comes back as 4.0 - 2 pi, about
// -2.283. A scale of 0 or less returns the phase as given.
PyObject* PhaseNormalize(PyObject*, PyObject* args) {
  double phase = 0;
  int scale = 1;
  if (!PyArg_ParseTuple(args, "d|i:PhaseNormalize", &phase, &scale)) return nullptr;
  return Py_BuildValue("d", WrapPhase(phase, scale));
}

// ippsAdd and ippsMul: a constant applied in place.
template <IppStatus (*Apply)(Ipp64f, Ipp64f*, int)>
PyObject* ApplyConstant(PyObject* args, const char* format) {
  // The IPP function is a template argument, so both methods share one set of checks. The format
  // differs only in the method name that Python puts into argument errors.
  PyObject* buffer;
  double value = 0;
  if (!PyArg_ParseTuple(args, format, frame::ArrayType(), &buffer, &value)) return nullptr;
  ArrayView v;
  if (!DoubleOut(buffer, v) || !FitsInt(v.length)) return nullptr;
  // IPP treats a length of 0 as an error, so an empty array skips the call and the method still
  // returns None. The cast to int relies on the FitsInt test above.
  if (v.length > 0) Apply(value, DoublesOut(v), int(v.length));
  Py_RETURN_NONE;
}

PyObject* IppsAdd(PyObject*, PyObject* args) { return ApplyConstant<ippsAddC_64f_I>(args, "O!d:ippsAdd"); }
PyObject* IppsMul(PyObject*, PyObject* args) { return ApplyConstant<ippsMulC_64f_I>(args, "O!d:ippsMul"); }

// Read access is enough here, unlike for the two in-place methods.
PyObject* IppsSum(PyObject*, PyObject* args) {
  PyObject* buffer;
  if (!PyArg_ParseTuple(args, "O!:ippsSum", frame::ArrayType(), &buffer)) return nullptr;
  ArrayView v;
  if (!DoubleIn(buffer, v) || !FitsInt(v.length)) return nullptr;
  double sum = 0;
  // An empty array skips IPP and gives the initial 0.
  if (v.length > 0) ippsSum_64f(Doubles(v), int(v.length), &sum);
  return Py_BuildValue("d", sum);
}

// --- Averages ---

template <void (*Average)(int32_t, const double*, const int32_t*, double*, int32_t*, size_t)>
PyObject* AverageMethod(PyObject* args, const char* format) {
  // The result arrays carry the running average from call to call. The caller passes the same rslt
  // and rsltmsk each time and raises count by one per trace, starting at 1; data and mask are only
  // read.
  int count = 0;
  PyObject *data, *mask, *rslt, *rsltmsk;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, format, &count, t, &data, t, &mask, t, &rslt, t, &rsltmsk)) return nullptr;
  ArrayView dv, mv, rv, rmv;
  if (!DoubleIn(data, dv) || !LongIn(mask, mv) || !DoubleOut(rslt, rv) || !LongOut(rsltmsk, rmv) ||
      !frame::RequireLength(dv.length == mv.length && mv.length == rv.length && rv.length == rmv.length,
                            "must be same length")) {
    return nullptr;
  }
  // A count of 1 or less is not an error: it restarts the average by copying the new trace over
  // the old result.
  Average(count, Doubles(dv), Longs(mv), DoublesOut(rv), Longs(rmv), size_t(dv.length));
  Py_RETURN_NONE;
}

PyObject* AverageData(PyObject*, PyObject* args) {
  return AverageMethod<AverageTrace>(args, "iO!O!O!O!:AverageData");
}
// Both data and rslt must hold dBm levels, because they are converted to watts and back; use
// AverageData for traces in linear units.
PyObject* AverageDbmData(PyObject*, PyObject* args) {
  return AverageMethod<AverageDbmTrace>(args, "iO!O!O!O!:AverageDbmData");
}

#define AVERAGE_DOC "(count: int; data: double_array, mask: int_array, rslt: double_array, rsltmsk: int_array)"

// The methods in registration order: X(name, doc, handler).
#define QVCALCTIMEPY_METHODS(X) \
  X("GetAmplitudeData", "(ratio, i, q) -> average, amplitude, mask", GetAmplitudeData) \
  X("GetFrequencyData", "(center, deltaT, i, q, mask) -> carrier, freq", GetFrequencyData) \
  X("GetIQData", "(deltaF, deltaT, deltaP, i, q, mask) -> average, roti, rotq", GetIQData) \
  X("GetPhaseData", "(scale, deltaP, i, q, mask) -> phase", GetPhaseData) \
  X("PhaseNormalize", "(phase, scale) -> pahse", PhaseNormalize) \
  X("ippsAdd", "(buffer, add)", IppsAdd) \
  X("ippsMul", "(buffer, mul)", IppsMul) \
  X("ippsSum", "(buffer) -> sum", IppsSum) \
  CONDITIONING_METHODS(X) \
  X("AverageData", AVERAGE_DOC, AverageData) \
  X("AverageDbmData", AVERAGE_DOC, AverageDbmData)

// CPython keeps pointers into this table, so it must live as long as the module and cannot be a
// local. A new method needs only a row in the list above.
PyMethodDef kMethods[] = TAVIK_FRAME_METHODS(QVCALCTIMEPY_METHODS);

}  // namespace

TAVIK_FRAME_MODULE(qvCalcTimePy, kMethods, kSpec)
