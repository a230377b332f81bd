// qvCalcUtilPy: trace calculations for the measurement scripts. The module
// computes by itself (it fronts no library). The trace operations and unit
// conversions keep no state and run with the interpreter lock held; the held
// design matrix of the least-squares fit is module state, used under the
// module's lock (frame::ModuleLocked), only the solver inside the fault guard.
#include <algorithm>
#include <array>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "conditioning_methods.h"
#include "fft_windows.h"
#include "frame/arguments.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
#include "frame/module.h"
#include "conditioning/fft_ipp.h"
#include "iq_spectra.h"
#include "rbw_filters.h"
#include "least_squares_fit.h"
#include "level_units.h"
#include "method_arguments.h"
#include "trace_operations.h"
#include "trace_range.h"
#include "win/clock.h"

using fsp::fspFftIppInPlace;

namespace {

using frame::ElementType;
using frame::Text;

constexpr frame::ModuleSpec kSpec{"qvCalcUtilPy", nullptr, 0};

// Py_RETURN_NONE holds a return statement; wrapped in a function it can be used as return None(),
// giving the caller a reference of its own.
PyObject* None() { Py_RETURN_NONE; }

// Returns the Windows millisecond tick count. It is an unsigned 32-bit value that wraps to 0 after
// about 49.7 days, so a script that subtracts two readings has to allow for the wrap.
PyObject* Now(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":Now")) return nullptr;
  return PyLong_FromUnsignedLong(win::timeGetTime());
}

PyObject* Coordination(PyObject*, PyObject* args) {
  PyObject *src, *dst;
  PyTypeObject* t = frame::ArrayType();
  // O! compares each argument with the array type t, so anything that is not an array raises
  // TypeError here, before the checks of element type and layout. src and dst are borrowed from
  // args, which keeps them alive for the call.
  if (!PyArg_ParseTuple(args, "O!O!:Coordination", t, &src, t, &dst)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(src), WrittenDoubles(dst)};
  // A failed check leaves its Python exception set, so a handler just returns nullptr. The lengths
  // are not compared: Coordinate gets each span with its own length.
  if (!CheckArrays(a)) return nullptr;
  Coordinate(a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* SortFDomainData(PyObject*, PyObject* args) {
  int start, stop, turning;
  PyObject *raw, *bin;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiiO!O!:SortFDomainData", &start, &stop, &turning, t, &raw, t, &bin)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(raw), WrittenDoubles(bin)};
  if (!CheckArrays(a)) return nullptr;
  // Checked after the arrays, so a bad array is reported ahead of a negative turning point. start
  // and stop are handed on as given.
  if (turning < 0) {
    PyErr_SetString(PyExc_ValueError, "out of range");
    return nullptr;
  }
  SortSpectrum(start, stop, turning, a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* GetAmplFDomainData(PyObject*, PyObject* args) {
  int start, stop;
  PyObject *w, *data, *mask;
  Text unit;
  PyTypeObject* t = frame::ArrayType();
  // The unit text is converted by Text::Convert while parsing, and any text ParseLevelUnit does
  // not know is taken as watts.
  if (!PyArg_ParseTuple(args, "iiO!O!O!O&:GetAmplFDomainData", &start, &stop, t, &w, t, &data, t, &mask,
                        Text::Convert, &unit)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(w), WrittenDoubles(data), WrittenMask(mask, kLongArray)};
  // PowersToLevels limits its positions by the length of w alone and then indexes data and mask
  // with them, so equal lengths keep those writes in range.
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2]})) return nullptr;
  PowersToLevels(start, stop, a[0].DoubleSpan(), WrittenTrace(a[1], a[2]), ParseLevelUnit(unit.c_str()));
  return None();
}

PyObject* CopyData(PyObject*, PyObject* args) {
  int start, stop;
  PyObject *src, *dst;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!:CopyData", &start, &stop, t, &src, t, &dst)) return nullptr;
  // Either type is copied; an array of any other type fails the type check.
  ElementType srcType = ElementType::Double, dstType = ElementType::Double;
  frame::ElementTypeOf(src, srcType);
  frame::ElementTypeOf(dst, dstType);
  frame::ArrayArg a[] = {frame::WithMessages(src, srcType, frame::Access::Read, kAnyArray),
                         frame::WithMessages(dst, dstType, frame::Access::Write, kAnyArray)};
  // The order fixes which error a script sees: the array checks first, then differing types, then
  // lengths. RequireLength serves here as a test with a message, though it compares types.
  if (!CheckArrays(a) || !frame::RequireLength(srcType == dstType, "must be same type") ||
      !SameLength({&a[0], &a[1]})) {
    return nullptr;
  }
  if (srcType == ElementType::Double) {
    CopyRange<double>(start, stop, a[0].DoubleSpan(), a[1].DoubleSpan());
  } else {
    CopyRange<int32_t>(start, stop, a[0].LongSpan(), a[1].LongSpan());
  }
  return None();
}

PyObject* CopyOffset(PyObject*, PyObject* args) {
  int offset;
  PyObject *src, *dst;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!:CopyOffset", &offset, t, &src, t, &dst)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(src), WrittenDoubles(dst)};
  if (!CheckArrays(a)) return nullptr;
  CopyAtOffset(offset, a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* SetData(PyObject*, PyObject* args) {
  int start, stop;
  PyObject* src;
  double value;
  if (!PyArg_ParseTuple(args, "iiO!d:SetData", &start, &stop, frame::ArrayType(), &src, &value)) return nullptr;
  // The array named src is the one that is written, so it is checked for write access.
  frame::ArrayArg a[] = {WrittenDoubles(src)};
  if (!CheckArrays(a)) return nullptr;
  SetRange(start, stop, a[0].DoubleSpan(), value);
  return None();
}

PyObject* AverageData(PyObject*, PyObject* args) {
  int start, stop;
  double count;
  PyObject *data, *rslt;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iidO!O!:AverageData", &start, &stop, &count, t, &data, t, &rslt)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(data), WrittenDoubles(rslt)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]})) return nullptr;
  AverageRange(start, stop, count, a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

// MaxholdData and MinholdData: (start, stop, data, rslt).
template <void (*Hold)(int, int, std::span<const double>, std::span<double>)>
PyObject* HoldData(PyObject* args, const char* format) {
  int start, stop;
  PyObject *data, *rslt;
  PyTypeObject* t = frame::ArrayType();
  // The format carries the method's name after the colon, which Python puts into its parsing
  // errors, so the two methods share this body and still report under their own names.
  if (!PyArg_ParseTuple(args, format, &start, &stop, t, &data, t, &rslt)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(data), WrittenDoubles(rslt)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]})) return nullptr;
  Hold(start, stop, a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* MaxholdData(PyObject*, PyObject* args) { return HoldData<MaxHoldRange>(args, "iiO!O!:MaxholdData"); }
PyObject* MinholdData(PyObject*, PyObject* args) { return HoldData<MinHoldRange>(args, "iiO!O!:MinholdData"); }

PyObject* GetRatio(PyObject*, PyObject* args) {
  PyObject *dB, *ratio;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!:GetRatio", t, &dB, t, &ratio)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(dB), WrittenDoubles(ratio)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]})) return nullptr;
  // DbToRatio counts to the length of ratio and indexes dB with it, hence the equal lengths above;
  // 10 dB becomes 10 and -3 dB about 0.5.
  DbToRatio(a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* ReScaleData(PyObject*, PyObject* args) {
  Grid srcGrid, dstGrid;
  PyObject *srcData, *srcMask, *dstData, *dstMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "ddO!O!ddO!O!:ReScaleData", &srcGrid.start, &srcGrid.resolution, t, &srcData, t,
                        &srcMask, &dstGrid.start, &dstGrid.resolution, t, &dstData, t, &dstMask)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(srcData), ReadMask(srcMask, kLongMask), WrittenDoubles(dstData),
                       WrittenMask(dstMask, kLongMask)};
  // Each trace must match its own mask, but the source and destination lengths are independent,
  // because the two grids can have different spacing and extent.
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]}) || !SameLength({&a[2], &a[3]})) return nullptr;
  Regrid(srcGrid, ReadTrace(a[0], a[1]), dstGrid, WrittenTrace(a[2], a[3]));
  return None();
}

// The formats of the fixed conversions, by Conversion.
constexpr const char* kMaskedFormats[] = {"O!O!O!O!:WTodBm", "O!O!O!O!:dBmToW", "O!O!O!O!:WTodBuV",
                                          "O!O!O!O!:dBuVToW", "O!O!O!O!:WToV",  "O!O!O!O!:VToW"};
// Both tables are indexed by the enum value, so their order must stay that of Conversion: WToV is
// 4 and takes the fifth entry.
constexpr const char* kSimpleFormats[] = {"O!O!:WTodBmSimple", "O!O!:dBmToWSimple", "O!O!:WTodBuVSimple",
                                          "O!O!:dBuVToWSimple", "O!O!:WToVSimple",  "O!O!:VToWSimple"};

// One handler is instantiated per conversion. kind picks the parse format, and with it the name in
// parsing errors, and is passed to ConvertMasked, which derives unit and direction from it.
template <Conversion kind>
PyObject* ConvertWithMask(PyObject*, PyObject* args) {
  PyObject *srcData, *srcMask, *dstData, *dstMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, kMaskedFormats[size_t(kind)], t, &srcData, t, &srcMask, t, &dstData, t, &dstMask)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(srcData), ReadMask(srcMask, kLongMask), WrittenDoubles(dstData),
                       WrittenMask(dstMask, kLongMask)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2], &a[3]})) return nullptr;
  ConvertMasked(kind, ReadTrace(a[0], a[1]), WrittenTrace(a[2], a[3]));
  return None();
}

// The variant without masks: a point that cannot be converted shows up solely by its value,
// kNoLevel for the dB levels and 0 for volts and watts.
template <Conversion kind>
PyObject* ConvertPlain(PyObject*, PyObject* args) {
  PyObject *srcData, *dstData;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, kSimpleFormats[size_t(kind)], t, &srcData, t, &dstData)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(srcData), WrittenDoubles(dstData)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]})) return nullptr;
  ConvertSimple(kind, a[0].DoubleSpan(), a[1].DoubleSpan());
  return None();
}

PyObject* ReUnitData(PyObject*, PyObject* args) {
  Text srcUnit, dstUnit;
  PyObject *srcData, *srcMask, *dstData, *dstMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O&O!O!O&O!O!:ReUnitData", Text::Convert, &srcUnit, t, &srcData, t, &srcMask,
                        Text::Convert, &dstUnit, t, &dstData, t, &dstMask)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(srcData), ReadMask(srcMask, kLongMask), WrittenDoubles(dstData),
                       WrittenMask(dstMask, kLongMask)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2], &a[3]})) return nullptr;
  Reunit(ParseLevelUnit(srcUnit.c_str()), ReadTrace(a[0], a[1]), ParseLevelUnit(dstUnit.c_str()),
         WrittenTrace(a[2], a[3]));
  return None();
}

PyObject* CopyDataMask(PyObject*, PyObject* args) {
  int start, stop;
  PyObject *srcData, *srcMask, *dstData, *dstMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!O!O!:CopyDataMask", &start, &stop, t, &srcData, t, &srcMask, t, &dstData, t,
                        &dstMask)) {
    return nullptr;
  }
  // kAnyArray changes just the wording: the elements must still be DOUBLE for data and LONG for
  // masks, but a wrong type is reported by a text that does not name it.
  frame::ArrayArg a[] = {ReadDoubles(srcData, kAnyArray), ReadMask(srcMask, kAnyArray),
                       WrittenDoubles(dstData, kAnyArray), WrittenMask(dstMask, kAnyArray)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2], &a[3]})) return nullptr;
  CopyMaskedRange(start, stop, ReadTrace(a[0], a[1]), WrittenTrace(a[2], a[3]));
  return None();
}

// An axis argument of the fit: "<label> : array must be ..." and, unless the
// length matches, lengthMessage.
bool CheckAxis(PyObject* object, frame::Access access, const char* label, Py_ssize_t length,
               const char* lengthMessage, frame::ArrayView& view) {
  return frame::CheckArray(object, ElementType::Double, access, label, view) &&
         frame::RequireLength(view.length == length, lengthMessage);
}

// Gives access to the array's memory without copying. The view must have passed a check for
// contiguous DOUBLE elements, and the span is valid while the array object lives.
std::span<double> Span(const frame::ArrayView& view) {
  return {static_cast<double*>(view.data), size_t(view.length)};
}

PyObject* RuntimeText(const char* text) {
  PyErr_SetString(PyExc_RuntimeError, text);
  return nullptr;
}

PyObject* MakeMatrix(PyObject* self, PyObject* args) {
  int data, coef;
  PyObject *xaxis, *yaxis;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!:fspMakeMatrix", &data, &coef, t, &xaxis, t, &yaxis)) return nullptr;
  frame::ArrayView x, y;
  // Both arrays must have exactly data points, so a negative data fails here too. The y values are
  // checked but take no part in the matrix, which is built from x alone.
  if (!CheckAxis(xaxis, frame::Access::Read, "x-axis : array", data, "x-axis : length of Data must be same", x) ||
      !CheckAxis(yaxis, frame::Access::Read, "y-axis : array", data, "y-axis : length of Data must be same", y)) {
    return nullptr;
  }
  // The matrix gets coef + 1 columns, and MakeDesignMatrix relies on at least one: coef 2 gives
  // the columns 1, x and x^2.
  if (coef < 0) {
    PyErr_SetString(PyExc_ValueError, "coef must be 0 or more");
    return nullptr;
  }
  MakeMatrixResult result = MakeMatrixResult::NoMemory;
  // Module code that allocates: under the module's lock, never inside the
  // fault guard.
  if (!frame::ModuleLocked([&] { result = MakeDesignMatrix(Span(x), coef); })) return frame::RuntimeFault(self);
  if (result == MakeMatrixResult::NoMemory) return RuntimeText("runtime error memory allocation");
  return PyLong_FromLong(0);
}

// Ignores its arguments. Calling it with no matrix held does no harm, as FreeDesignMatrix just
// resets empty fields; a later fspmklDgels then raises until fspMakeMatrix has run again.
PyObject* FreeMatrix(PyObject* self, PyObject*) {
  if (!frame::ModuleLocked([] { FreeDesignMatrix(); })) return frame::RuntimeFault(self);
  return PyLong_FromLong(0);
}

// Fits with the matrix of the last fspMakeMatrix call, which must have had the same data and coef.
// The coef array comes in holding the data measured values and leaves with the coefficients in its
// first coef + 1 entries, so a script that needs the measurements again has to keep a copy.
PyObject* Dgels(PyObject* self, PyObject* args) {
  int data, coef;
  PyObject *xaxis, *afitting, *coefArray;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!O!:fspmklDgels", &data, &coef, t, &xaxis, t, &afitting, t, &coefArray)) {
    return nullptr;
  }
  frame::ArrayView x, fitted, values;
  // xaxis sets the length for afitting but need not have data points: a fit over 5 measured values
  // can be evaluated at 100 other x positions.
  if (!frame::CheckArray(xaxis, ElementType::Double, frame::Access::Read, "x axis : array", x) ||
      !CheckAxis(afitting, frame::Access::Write, "afitting : array", x.length, "xais : length of Data must be same",
                 fitted) ||
      !CheckAxis(coefArray, frame::Access::Write, "coef : array", data, "coef : length of Data is short", values)) {
    return nullptr;
  }
  FitResult result{FitStatus::NoMatrix, 0};
  // The lock covers the whole fit, so the held matrix cannot be replaced between the size check
  // and the copy.
  if (!frame::ModuleLocked([&] { result = FitPolynomial(data, coef, Span(x), Span(fitted), Span(values)); })) {
    return frame::RuntimeFault(self);
  }
  switch (result.status) {
    case FitStatus::Faulted: return frame::RuntimeFault(self);
    case FitStatus::NoMatrix: return RuntimeText("runtime error");
    case FitStatus::NoMemory: return RuntimeText("runtime error Memory allocation");
    case FitStatus::Solved: break;
  }
  // The solver reports an invalid argument through LAPACK's error handler;
  // another extension in the process (SciPy) may replace it with one that
  // raises. The status is this method's result, so such an error is dropped.
  if (result.info < 0) PyErr_Clear();
  // A value returned with an exception still pending would make Python raise SystemError, hence
  // the clear above. A positive status says that the matrix lacks full rank; afitting was then not
  // written.
  return PyLong_FromLong(result.info);
}

PyObject* GetWData(PyObject*, PyObject* args) {
  PyObject *i, *q, *w;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!:GetWData", t, &i, t, &q, t, &w)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(i), ReadDoubles(q), WrittenDoubles(w)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2]})) return nullptr;
  // The samples are peak volts across 50 ohms: I = 3 and Q = 4 give 25 * 0.01 = 0.25 W.
  SamplePowers(a[0].DoubleSpan(), a[1].DoubleSpan(), a[2].DoubleSpan());
  return None();
}

// The windowed spectra: a[0] window, a[1] i, a[2] q, [a[3] flatness,] last w.
PyObject* Spectrum(double ratio, frame::ArrayArgs a, std::optional<double> noiseFloorDbm) {
  if (!CheckArrays(a)) return nullptr;
  // The number of arrays tells the two layouts apart, so a caller must pass the flatness as fourth
  // of five or leave it out; nothing else marks its presence.
  const bool corrected = a.size() == 5;
  if (corrected ? !SameLength({&a[0], &a[1], &a[2], &a[3], &a[4]}) : !SameLength({&a[0], &a[1], &a[2], &a[3]})) {
    return nullptr;
  }
  const std::span<double> w = a.back().DoubleSpan();
  // WindowedSpectrum passes the length to the transform without testing the transform's result, so
  // a length it refuses has to be stopped here.
  if (!IsSpectrumLength(w.size())) {
    PyErr_SetString(PyExc_ValueError, "length must be a power of two from 2 to 16777216");
    return nullptr;
  }
  // An empty flatness means no correction, which also makes the noise floor irrelevant. A real
  // flatness array cannot be mistaken for that, because its length equals that of w and is at
  // least 2 by now.
  const SpectrumCorrection correction{corrected ? std::span<const double>(a[3].DoubleSpan())
                                                : std::span<const double>(),
                                      noiseFloorDbm};
  // The windowed samples go into buffers of their own, and failing to get those is the one failure
  // reported from here.
  if (WindowedSpectrum(ratio, a[0].DoubleSpan(), a[1].DoubleSpan(), a[2].DoubleSpan(), correction, w) ==
      SpectrumResult::NoMemory) {
    return PyErr_NoMemory();
  }
  return None();
}

PyObject* GetSingleData(PyObject*, PyObject* args) {
  double ratio;
  PyObject *window, *i, *q, *flatness, *w;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dO!O!O!O!O!:GetSingleData", &ratio, t, &window, t, &i, t, &q, t, &flatness, t, &w)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(window), ReadDoubles(i), ReadDoubles(q), ReadDoubles(flatness), WrittenDoubles(w)};
  return Spectrum(ratio, a, std::nullopt);
}

PyObject* GetSingleData2(PyObject*, PyObject* args) {
  double ratio, noise;
  PyObject *window, *i, *q, *flatness, *w;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dO!O!O!dO!O!:GetSingleData2", &ratio, t, &window, t, &i, t, &q, &noise, t, &flatness,
                        t, &w)) {
    return nullptr;
  }
  // noise stands between q and flatness in the arguments but not in this list, which has to keep
  // the order Spectrum reads by index.
  frame::ArrayArg a[] = {ReadDoubles(window), ReadDoubles(i), ReadDoubles(q), ReadDoubles(flatness), WrittenDoubles(w)};
  return Spectrum(ratio, a, noise);
}

PyObject* GetNoCalData(PyObject*, PyObject* args) {
  double ratio;
  PyObject *window, *i, *q, *w;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dO!O!O!O!:GetNoCalData", &ratio, t, &window, t, &i, t, &q, t, &w)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(window), ReadDoubles(i), ReadDoubles(q), WrittenDoubles(w)};
  return Spectrum(ratio, a, std::nullopt);
}

PyObject* GetMultiData(PyObject*, PyObject* args) {
  int count, singlesize;
  PyObject *single, *multi;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!:GetMultiData", &count, &singlesize, t, &single, t, &multi)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(single), WrittenDoubles(multi)};
  if (!CheckArrays(a)) return nullptr;
  // Places one segment per call and leaves the other points of multi as they are, so a wide
  // spectrum is built by calls with count 0, 1, 2 and so on over the same multi. The lengths may
  // differ, as StitchSpectrum tests each place against multi.
  StitchSpectrum(count, singlesize, a[0].DoubleSpan(), {}, a[1].DoubleSpan());
  return None();
}

PyObject* GetMultiCorrData(PyObject*, PyObject* args) {
  int count, singlesize;
  PyObject *single, *corr, *multi;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iiO!O!O!:GetMultiCorrData", &count, &singlesize, t, &single, t, &corr, t, &multi)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(single), ReadDoubles(corr), WrittenDoubles(multi)};
  // corr is indexed by the place in multi, so these two must match, while single has its own
  // length. An empty corr, which stands for no correction, comes just with an empty multi, where
  // nothing is written.
  if (!CheckArrays(a) || !SameLength({&a[1], &a[2]})) return nullptr;
  StitchSpectrum(count, singlesize, a[0].DoubleSpan(), a[1].DoubleSpan(), a[2].DoubleSpan());
  return None();
}

PyObject* GetCarrierFrequency(PyObject*, PyObject* args) {
  double center, rate, threshold;
  PyObject *i, *q;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dddO!O!:GetCarrierFrequency", &center, &rate, &threshold, t, &i, t, &q)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(i), ReadDoubles(q)};
  if (!CheckArrays(a) || !frame::RequireLength(a[0].view.length == a[1].view.length, "length of Data must be same")) {
    return nullptr;
  }
  // When no neighbouring pair is above the threshold the result is center itself, with no error or
  // other sign of it; GetFrequencyData reports that case by its flag.
  return PyFloat_FromDouble(CarrierFrequency(center, rate, threshold, a[0].DoubleSpan(), a[1].DoubleSpan()));
}

PyObject* GetFrequencyData(PyObject*, PyObject* args) {
  double center, rate, threshold;
  PyObject *i, *q, *freq, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dddO!O!O!O!:GetFrequencyData", &center, &rate, &threshold, t, &i, t, &q, t, &freq, t,
                        &mask)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(i), ReadDoubles(q), WrittenDoubles(freq), WrittenMask(mask, kLongArray)};
  if (!CheckArrays(a)) return nullptr;
  const Py_ssize_t n = a[0].view.length;
  if (!frame::RequireLength(a[1].view.length == n && a[2].view.length == n && a[3].view.length == n,
                            "length of Data must be same")) {
    return nullptr;
  }
  const FrequencyTraceResult result =
      FrequencyTrace(center, rate, threshold, a[0].DoubleSpan(), a[1].DoubleSpan(), a[2].DoubleSpan(), a[3].LongSpan());
  // Gives a tuple of int and float; the trace itself is in freq and mask. Fewer than two samples
  // return (-1, center) with both arrays untouched, not an exception.
  return Py_BuildValue("id", result.flag, result.carrierFreq);
}

PyObject* GetFrequencyShiftIQ(PyObject*, PyObject* args) {
  double deltaF, deltaT, deltaP;
  PyObject *isrc, *qsrc, *idst, *qdst;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "dddO!O!O!O!:GetFrequencyShiftIQ", &deltaF, &deltaT, &deltaP, t, &isrc, t, &qsrc, t,
                        &idst, t, &qdst)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(isrc), ReadDoubles(qsrc), WrittenDoubles(idst), WrittenDoubles(qdst)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1], &a[2], &a[3]})) return nullptr;
  // The result may go back into the source arrays, since ShiftFrequency computes both parts of a
  // sample before storing them. With deltaF * deltaT = 0.25 and deltaP 0 the sample k = 1 turns by
  // -90 degrees: 1 + j0 becomes 0 - j1.
  ShiftFrequency(deltaF, deltaT, deltaP, a[0].DoubleSpan(), a[1].DoubleSpan(), a[2].DoubleSpan(), a[3].DoubleSpan());
  return None();
}

// fft(i, q[, inv]): the transform in place, forward (scaled by 1/n) for inv 1,
// inverse for -1; 0, or -1 with the arrays untouched for a length that is not
// a power of two from 2 to 2^24.
PyObject* Fft(PyObject*, PyObject* args) {
  PyObject *i, *q;
  // The default stays in place when the optional argument is left out, because PyArg_ParseTuple
  // does not touch the variables of absent arguments.
  int inv = 1;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!|i:fft", t, &i, t, &q, &inv)) return nullptr;
  frame::ArrayArg a[] = {WrittenDoubles(i), WrittenDoubles(q)};
  if (!CheckArrays(a) || !SameLength({&a[0], &a[1]})) return nullptr;
  if (inv != 1 && inv != -1) {
    PyErr_SetString(PyExc_ValueError, "only 1 or -1");
    return nullptr;
  }
  int32_t n = 0;
  if (!frame::Length32(a[0].view.length, n)) return nullptr;
  // The sign of the length carries the direction: 1024 points go in as 1024 forward and -1024
  // inverse. The transform's return value becomes the method's result, so a refused length does
  // not raise.
  return PyLong_FromLong(fspFftIppInPlace(n * inv, a[0].DoubleSpan().data(), a[1].DoubleSpan().data()));
}

// (coherent gain, ENBW, window) of the named window of len points in an
// array of S points, S the smallest power of two at least minimumSize.
PyObject* NamedWindowTable(int len, size_t minimumSize, const char* name, double rollOff) {
  // A len of 0 or less gives an empty window, whose gain and bandwidth are reported as 0.
  const size_t filled = len > 0 ? size_t(len) : 0;
  frame::ArrayView view;
  PyObject* array = frame::NewArray(ElementType::Double, Py_ssize_t(PowerOfTwoAtLeast(minimumSize)), view);
  if (array == nullptr) return nullptr;
  // Covers the first len points of the array, which is long enough because both callers pass a
  // minimumSize of at least len. The points above are not touched here.
  const std::span<double> w{static_cast<double*>(view.data), filled};
  FillNamedWindow(name, rollOff, w);
  // The gain refers to the whole array: a rectangular window of 1000 points in 1024 has coherent
  // gain 1000/1024, about 0.977, and a noise bandwidth of 1024 * 1000 / 1000^2 = 1.024 bins.
  const WindowGain gain = GainOf(w, size_t(view.length));
  // N hands over the reference to array instead of adding one, so it must not be released here.
  return Py_BuildValue("ddN", gain.coherentGain, gain.enbw, array);
}

PyObject* MakeFFTWindowTable(PyObject*, PyObject* args) {
  int len;
  Text name;
  double rollOff = 0.1;
  if (!PyArg_ParseTuple(args, "iO&|d:MakeFFTWindowTable", &len, Text::Convert, &name, &rollOff)) return nullptr;
  return NamedWindowTable(len, len > 0 ? size_t(len) : 0, name.c_str(), rollOff);
}

PyObject* MakeFFTWindowTable2(PyObject*, PyObject* args) {
  int len, fftPoints;
  Text name;
  double rollOff = 0.1;
  if (!PyArg_ParseTuple(args, "iiO&|d:MakeFFTWindowTable2", &len, &fftPoints, Text::Convert, &name, &rollOff)) {
    return nullptr;
  }
  // Taking 0 into the maximum keeps a negative value from becoming huge in the cast to size_t. The
  // larger of the two sizes counts: len 1000 with fftPoints 3000 gives 4096 points, and with
  // fftPoints 256 it gives 1024.
  const size_t minimumSize = size_t(std::max({len, fftPoints, 0}));
  return NamedWindowTable(len, minimumSize, name.c_str(), rollOff);
}

PyObject* GetENBW(PyObject*, PyObject* args) {
  PyObject* window;
  if (!PyArg_ParseTuple(args, "O!:GetENBW", frame::ArrayType(), &window)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(window)};
  if (!CheckArrays(a)) return nullptr;
  const std::span<const double> w = a[0].DoubleSpan();
  // The window is rated as if it sat in the next power of two: an array of 1000 points counts with
  // S = 1024, one of 1024 points with its own length.
  const WindowGain gain = GainOf(w, PowerOfTwoAtLeast(w.size()));
  // Returns the pair of gain and bandwidth, an empty window giving (0.0, 0.0).
  return Py_BuildValue("dd", gain.coherentGain, gain.enbw);
}

PyObject* MakeWeightTable(PyObject*, PyObject* args) {
  double bandWidth, resolution, rollOff = 0.5;
  Text filter;
  if (!PyArg_ParseTuple(args, "ddO&|d:MakeWeightTable", &bandWidth, &resolution, Text::Convert, &filter, &rollOff)) {
    return nullptr;
  }
  const std::optional<std::vector<double>> weight = WeightTable(bandWidth, resolution, filter.c_str(), rollOff);
  frame::ArrayView view;
  // A missing table and a failed allocation both end as a null array, and the ValueError set below
  // replaces any exception already pending.
  PyObject* array = weight ? frame::NewArray(ElementType::Double, Py_ssize_t(weight->size()), view) : nullptr;
  if (array == nullptr) {
    PyErr_SetString(PyExc_ValueError, "can't allocate buffer");
    return nullptr;
  }
  std::copy(weight->begin(), weight->end(), static_cast<double*>(view.data));
  return array;
}

// A weight table has at least its centre weight.
bool RequireWeights(const frame::ArrayArg& weight) {
  return frame::RequireLength(weight.view.length > 0, "weight must have one point or more");
}

PyObject* GetRBWData(PyObject*, PyObject* args) {
  int start, stop;
  double enbw;
  PyObject *weight, *data, *rslt;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iidO!O!O!:GetRBWData", &start, &stop, &enbw, t, &weight, t, &data, t, &rslt)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {ReadDoubles(weight), ReadDoubles(data), WrittenDoubles(rslt)};
  if (!CheckArrays(a) || !SameLength({&a[1], &a[2]}) || !RequireWeights(a[0])) return nullptr;
  const std::span<const double> w = a[0].DoubleSpan(), d = a[1].DoubleSpan();
  const std::span<double> out = a[2].DoubleSpan();
  // The sums read data, which may be the result array too: they go through a copy then.
  std::vector<double> copy;
  // Filtering in place without the copy would feed results already written into the sums of later
  // points. Both arrays have the same length here, so the start addresses tell whether they are
  // one array.
  const bool shared = d.data() == out.data();
  if (shared) copy.assign(d.begin(), d.end());
  const std::span<const double> source = shared ? std::span<const double>(copy) : d;
  ForEachWrapped(start, stop, ptrdiff_t(d.size()), [&](ptrdiff_t p) { out[size_t(p)] = WeightedPower(size_t(p), enbw, w, source); });
  return None();
}

PyObject* GetPower(PyObject*, PyObject* args) {
  int pos;
  double enbw;
  PyObject *weight, *data;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "idO!O!:GetPower", &pos, &enbw, t, &weight, t, &data)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(weight), ReadDoubles(data)};
  if (!CheckArrays(a) || !RequireWeights(a[0])) return nullptr;
  const Py_ssize_t m = a[1].view.length;
  // Held as Py_ssize_t so that adding the array length does not run in int. One wrap is made in
  // either direction: with 100 points -1 reads point 99 and 100 reads point 0, while -101 and 200
  // are refused. An empty array is refused for any pos.
  Py_ssize_t p = pos;
  if (p < 0) p += m;
  else if (p >= m) p -= m;
  if (p < 0 || p >= m) {
    PyErr_SetString(PyExc_ValueError, "out of range");
    return nullptr;
  }
  return PyFloat_FromDouble(WeightedPower(size_t(p), enbw, a[0].DoubleSpan(), a[1].DoubleSpan()));
}

PyObject* VBWFilter(PyObject*, PyObject* args) {
  double vbw, sweep;
  PyObject* data;
  if (!PyArg_ParseTuple(args, "ddO!:VBWFilter", &vbw, &sweep, frame::ArrayType(), &data)) return nullptr;
  frame::ArrayArg a[] = {ReadDoubles(data)};
  if (!CheckArrays(a)) return nullptr;
  frame::ArrayView view;
  PyObject* result = frame::NewArray(ElementType::Double, a[0].view.length, view);
  if (result == nullptr) return nullptr;
  const std::span<double> out{static_cast<double*>(view.data), size_t(view.length)};
  // On success the one reference to result passes to the caller; on the failures it has to be
  // released before the exception is set and nullptr returned.
  switch (VideoFilter(vbw, sweep, a[0].DoubleSpan(), out)) {
    case VideoFilterResult::Done: return result;
    case VideoFilterResult::NoMemory:
      Py_DECREF(result);
      return PyErr_NoMemory();
    case VideoFilterResult::TooLong:
      Py_DECREF(result);
      PyErr_SetString(PyExc_ValueError, "array is too long");
      return nullptr;
  }
  Py_DECREF(result);
  return nullptr;
}

constexpr const char* kMaskedDoc =
    "(srcData: double_array, srcMask: int_array, dstData: double_array, dstMask: int_array)";
constexpr const char* kSimpleDoc = "(srcData: double_array, dstData: double_array)";
constexpr const char* kFitDoc = "long fspmklDgels(int data, int coef, double *xaxis, double *yaxis)";

// The methods in registration order: X(name, doc, handler).
#define QVCALCUTILPY_METHODS(X) \
  X("Now", "() -> tick_count: int", Now) \
  X("Coordination", "(src: double_array, dst: double_array)", Coordination) \
  X("SortFDomainData", \
    "(start: int, stop: int, turnning_point: int, raw: double_array, bin: double_array)", \
    SortFDomainData) \
  X("GetAmplFDomainData", \
    "(start: int, stop: int, w: double_array, data: double_array, mask: int_array, unit: string)", \
    GetAmplFDomainData) \
  X("CopyData", "(start: int, stop: int, src: array, dst: array)", CopyData) \
  X("CopyOffset", "(offset: int src: array, dst: array)", CopyOffset) \
  X("SetData", "(start: int, stop: int, src: array, val: double)", SetData) \
  X("AverageData", "(start: int, stop: int, count: double; data: double_array, rslt: double_array)", AverageData) \
  X("MaxholdData", "(start: int, stop: int, data: double_array, rslt: double_array)", MaxholdData) \
  X("MinholdData", "(start: int, stop: int, data: double_array, rslt: double_array)", MinholdData) \
  X("GetRBWData", \
    "(start: int, stop: int, enbw: double, weight: double_array, data: double_array, rslt: double_array)", \
    GetRBWData) \
  X("GetPower", "(pos: int, enbw: double, weight: double_array, data: double_array)", GetPower) \
  X("GetWData", "(i: double_array, q: double_array, w: double_array)", GetWData) \
  X("GetSingleData", \
    "(ratio: double, window: double_array, i: double_array, q: double_array, flatness: double_array, w: " \
    "double_array)", \
    GetSingleData) \
  X("GetSingleData2", \
    "(ratio: double, window: double_array, i: double_array, q: double_array, noise: double, flatness: " \
    "double_array, w: double_array)", \
    GetSingleData2) \
  X("GetNoCalData", \
    "(ratio: double, window: double_array, i: double_array, q: double_array, w: double_array)", \
    GetNoCalData) \
  X("GetMultiData", "(count: int, singlesize: int, single: double_array, multi: double_array)", GetMultiData) \
  X("GetMultiCorrData", \
    "(count: int, singlesize: int, single: double_array, corr: double_array, multi: double_array)", \
    GetMultiCorrData) \
  X("GetRatio", "(dB: double_array, ratio: double_array)", GetRatio) \
  X("ReScaleData", \
    "(srcStart: double, srcRes: double, srcData: double_array, srcMask: int_array, dstStart: double, dstRes: " \
    "double, dstData: double_array, dstMask: int_array)", \
    ReScaleData) \
  X("WTodBm", kMaskedDoc, ConvertWithMask<Conversion::WTodBm>) \
  X("WTodBmSimple", kSimpleDoc, ConvertPlain<Conversion::WTodBm>) \
  X("dBmToW", kMaskedDoc, ConvertWithMask<Conversion::dBmToW>) \
  X("dBmToWSimple", kSimpleDoc, ConvertPlain<Conversion::dBmToW>) \
  X("WTodBuV", kMaskedDoc, ConvertWithMask<Conversion::WTodBuV>) \
  X("WTodBuVSimple", kSimpleDoc, ConvertPlain<Conversion::WTodBuV>) \
  X("dBuVToW", kMaskedDoc, ConvertWithMask<Conversion::dBuVToW>) \
  X("dBuVToWSimple", kSimpleDoc, ConvertPlain<Conversion::dBuVToW>) \
  X("WToV", kMaskedDoc, ConvertWithMask<Conversion::WToV>) \
  X("WToVSimple", kSimpleDoc, ConvertPlain<Conversion::WToV>) \
  X("VToW", kMaskedDoc, ConvertWithMask<Conversion::VToW>) \
  X("VToWSimple", kSimpleDoc, ConvertPlain<Conversion::VToW>) \
  X("ReUnitData", \
    "(srcUnit: string, srcData: double_array, srcMask: int_array, double, dstUnit: string, dstData: " \
    "double_array, dstMask: int_array)", \
    ReUnitData) \
  X("CopyDataMask", \
    "(start: int, stop: int, srcdata: double_array, srcmask: long_array, dstdata: double_array, dstmask: " \
    "long_array)", \
    CopyDataMask) \
  X("GetCarrierFrequency", "(centerFreq, samplingRate, threshold, i, q) -> carrierFreq", GetCarrierFrequency) \
  X("GetFrequencyData", \
    "(centerFreq, samplingRate, threshold, i, q, freq, mask) -> flag, carrierFreq", \
    GetFrequencyData) \
  X("fspMakeMatrix", kFitDoc, MakeMatrix) \
  X("fspFreeMatrix", kFitDoc, FreeMatrix) \
  X("fspmklDgels", "long fspmklDgels(int data, int coef, double *xaxis, double *afitting, double *coef)", Dgels) \
  CONDITIONING_METHODS(X) \
  X("GetFrequencyShiftIQ", "(deltaF, deltaT, deltaP, isrc, qsrc, idst, qdst)", GetFrequencyShiftIQ) \
  X("fft", "(i, q|, inv)", Fft) \
  X("MakeFFTWindowTable", "(len: int, Window: string) -> array", MakeFFTWindowTable) \
  X("MakeFFTWindowTable2", "(len, fftPoints: int, Window: string) -> array", MakeFFTWindowTable2) \
  X("GetENBW", "(window) -> enbw", GetENBW) \
  X("MakeWeightTable", "(BandWidth, Resplution, Filter|, Rolloff) -> array", MakeWeightTable) \
  X("VBWFilter", "(vbw, sweep, data) -> data", VBWFilter)

PyMethodDef kMethods[] = TAVIK_FRAME_METHODS(QVCALCUTILPY_METHODS);
// 46 rows stand in the list above and the conditioning methods add the other 5; the extra one is
// the closing entry that ends the table for Python. A method added or removed needs the 51 changed
// too.
static_assert(std::size(kMethods) == 51 + 1, "the module's 51 methods in their order and the closing row");

}  // namespace

// Python keeps a pointer to the method table rather than a copy, so kMethods must live as long as
// the module, as an object at namespace scope does.
TAVIK_FRAME_MODULE(qvCalcUtilPy, kMethods, kSpec)
