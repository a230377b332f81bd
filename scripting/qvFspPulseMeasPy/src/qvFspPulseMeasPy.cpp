// qvFspPulseMeasPy: pulse measurements on I/Q records. The module computes by
// itself: its settings, conditioning framework and window cache are
// module-wide, and every method that touches them runs under the module's
// lock (frame::ModuleLockedCall).
#include <algorithm>
#include <climits>
#include <cstdint>

#include "frame/arguments.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
#include "frame/module.h"
#include "pulse_settings.h"

namespace {

using frame::Access;
using frame::ArrayView;
using frame::ElementType;
using frame::Text;

constexpr frame::ModuleSpec kSpec{"qvFspPulseMeasPy", nullptr, 0, "qvFspPulseMeas.error", "Runtime error"};

constexpr const char* kNotExpectedType = "The array is not an expected type";

// Runs one settings operation under the module's lock and returns its result
// as "i"; a processor fault inside it is the module's RuntimeError.
template <typename Operation>
PyObject* SettingResult(PyObject* self, Operation&& operation) {
  int32_t result = -1;
  if (!frame::ModuleLockedCall([&] { result = operation(); })) return frame::RuntimeFault(self);
  return Py_BuildValue("i", result);
}

PyObject* SetSamplingInterval(PyObject* self, PyObject* args) {
  double interval = 0;
  if (!PyArg_ParseTuple(args, "d:fspSetSamplingInterval", &interval)) return nullptr;
  return SettingResult(self, [&] { return fspSetSamplingInterval(interval); });
}

PyObject* SetSymbolRate(PyObject* self, PyObject* args) {
  double rate = 0;
  if (!PyArg_ParseTuple(args, "d:fspSetSymbolRate", &rate)) return nullptr;
  return SettingResult(self, [&] { return fspSetSymbolRate(rate); });
}

PyObject* SetBins(PyObject* self, PyObject* args) {
  int bins = 0;
  if (!PyArg_ParseTuple(args, "i:fspSetBins", &bins)) return nullptr;
  return SettingResult(self, [&] { return fspSetBins(bins); });
}

PyObject* SetCorrectionTable(PyObject* self, PyObject* args) {
  PyObject *gain, *phase;
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!:fspSetCorrectionTable", array, &gain, array, &phase)) return nullptr;
  ArrayView gainView, phaseView;
  if (!frame::CheckArrayAs(gain, ElementType::Double, Access::Read, kNotExpectedType, gainView) ||
      !frame::CheckArrayAs(phase, ElementType::Double, Access::Read, kNotExpectedType, phaseView) ||
      !frame::RequireLength(gainView.length == phaseView.length, "The length of data need be the same")) {
    return nullptr;
  }
  const auto* gainDb = static_cast<const double*>(gainView.data);
  const auto* phaseDeg = static_cast<const double*>(phaseView.data);
  // A length beyond int32 is no table size either.
  const auto n = static_cast<int32_t>(std::min<Py_ssize_t>(gainView.length, INT32_MAX));
  return SettingResult(self, [&] { return fspSetCorrectionTable(gainDb, phaseDeg, n); });
}

PyObject* SetMeasurementFilter(PyObject* self, PyObject* args) {
  Text name;
  double parameter = 0;
  if (!PyArg_ParseTuple(args, "O&d:fspSetMeasurementFilter", Text::Convert, &name, &parameter)) return nullptr;
  return SettingResult(self, [&] { return fspSetMeasurementFilter(name.c_str(), parameter); });
}

PyObject* SetFFTWindow(PyObject* self, PyObject* args) {
  Text name;
  double parameter = 0;
  if (!PyArg_ParseTuple(args, "O&d:fspSetFFTWindow", Text::Convert, &name, &parameter)) return nullptr;
  return SettingResult(self, [&] { return fspSetFFTWindow(name.c_str(), parameter); });
}

// The rows of the pulse engine, which this build does not carry yet.
PyObject* PulseNotBuilt(PyObject*, PyObject*) {
  PyErr_SetString(PyExc_NotImplementedError, "the pulse engine is not part of this build");
  return nullptr;
}

#define PULSE_METHOD(name, function, doc) {name, function, METH_VARARGS, doc}

PyMethodDef kMethods[] = {
    PULSE_METHOD("fspSetSamplingInterval", SetSamplingInterval, "long fspSetSamplingInterval(double interval)"),
    PULSE_METHOD("fspSetSymbolRate", SetSymbolRate, "long fspSetSymbolRate(double rate)"),
    PULSE_METHOD("fspSetBins", SetBins, "long fspSetBins(int bins)"),
    PULSE_METHOD("fspSetCorrectionTable", SetCorrectionTable, "long fspSetCorrectionTable(double *gain, double *phase)"),
    PULSE_METHOD("fspSetMeasurementFilter", SetMeasurementFilter,
                 "long fspSetMeasurementFilter(char *filterName, double param)"),
    PULSE_METHOD("fspSetFFTWindow", SetFFTWindow, "long fspSetFFTWindow(char *windowName, double param)"),
    PULSE_METHOD("pulseSetMeasParams", PulseNotBuilt,
                 "int pulseSetMeasParams(double threshold, double chPowBW, double obwPowRatio, double ebwMeasLevel, "
                 "int ppPhaseOffset, double freqOffset)"),
    PULSE_METHOD("pulseGetMeasParams", PulseNotBuilt, "int pulseGetMeasParams(double *freqOffset)"),
    PULSE_METHOD("pulseGetLineParams", PulseNotBuilt,
                 "int pulseGetLineParams(double *aRise1Array, double *bRise1Array, double *aTopArray, double "
                 "*bTopArray, double *aFallArray, double *bFallArray, double *aBtmArray, double *bBtmArray, double "
                 "*aRise2Array, double *bRise2Array)"),
    PULSE_METHOD("pulseGetXPoints", PulseNotBuilt,
                 "int pulseGetXPoints(double *xRise1TopArray, double *xTopFallArray, double *xFallBtmArray, double "
                 "*xBtmRise2Array)"),
    PULSE_METHOD("pulseGetResults", PulseNotBuilt,
                 "int pulseGetResults(double *onMaxPowerArray, double *onMinPowerArray, int *onMaxPosArray, double "
                 "*onPowerArray, double *offPowerArray, double *phaseForPPPhaseArray, double *pwThresholdArray, int "
                 "*pwStartArray, int *pwEndArray)"),
    PULSE_METHOD("pulseGetFResults", PulseNotBuilt,
                 "int pulseGetFResults(double *chanPowerArray, double *obwLeftArray, double *obwRightArray, double "
                 "*ebwLeftArray, double *ebwRightArray, double *carrierFreqArray)"),
    PULSE_METHOD("pulseGetRefPoints", PulseNotBuilt,
                 "int pulseGetRefPoints(int *rise1Array, int *fallArray, int *rise2Array, int *onStartArray, int "
                 "*onEndArray, int *offStartArray, int *offEndArray)"),
    PULSE_METHOD("pulseOverlapFFT", PulseNotBuilt,
                 "long pulseOverlapFFT(double *iData, double *qData, double *fdbmData, int onStart, int onEnd)"),
    PULSE_METHOD("pulseGetFreqDeviation", PulseNotBuilt,
                 "long pulseGetFreqDeviation(double *iData, double *qData, double *fData, int onStart, int onEnd, "
                 "double phaseError, int mode, int diff1stPulse)"),
    PULSE_METHOD("pulseAnalyze", PulseNotBuilt,
                 "long pulseAnalyze(double *iData, double *qData, double *wData, long nData, long mode, long "
                 "sampleOffset, long firstPulseOffset)"),
    PULSE_METHOD("pulseSearchMaxAmp", PulseNotBuilt,
                 "long pulseSearchMaxAmp(double *iData, double *qData, long nData, double *maxAmp)"),
    {nullptr, nullptr, 0, nullptr},
};
static_assert(sizeof kMethods / sizeof kMethods[0] == 17 + 1, "17 methods and the closing row");

#undef PULSE_METHOD

}  // namespace

TAVIK_FRAME_MODULE(qvFspPulseMeasPy, kMethods, kSpec)
