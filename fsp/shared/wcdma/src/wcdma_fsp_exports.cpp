// The fsp exports the W-CDMA libraries carry in the same form: each
// forwards to the shared settings (wcdma_fsp.h) through the guarded entry.
// Compiled into each library with its own interface list
// (WCDMA_FSP_EXPORTS_HEADER, WCDMA_FSP_EXPORTS_LIST; fsp_add_wcdma_fsp_exports),
// so every definition is checked against that library's rows.

#include <utility>

#include "tavik/c_export.h"
#include "fsp/shared/wcdma/wcdma_fsp.h"
#include WCDMA_FSP_EXPORTS_HEADER

TAVIK_DECLARE_C_EXPORTS(WCDMA_FSP_EXPORTS_LIST)

using namespace fsp::wcdma;

namespace {


}  // namespace

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::GuardedStatus([&] { return setSamplingInterval(interval); });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::GuardedStatus([&] { return setSymbolRate(rate); });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return tavik::GuardedStatus([&] { return setCorrectionTable(amplitudeDb, phaseDeg, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] { return setMeasurementFilter(name, parameter); });
}

TAVIK_C_EXPORT int32_t fspSetReferenceFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] { return setReferenceFilter(name, parameter); });
}

TAVIK_C_EXPORT int32_t fspSetModulationType(const char* name) {
  return tavik::GuardedStatus([&] { return setModulationType(name); });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyError(double error) {
  return tavik::GuardedStatus([&] { return setFrequencyError(error); });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double error) {
  return tavik::GuardedStatus([&] { return setMaximumFrequencyError(error); });
}

// These libraries set none of these fsp results: each gives 0.0.
TAVIK_C_EXPORT int32_t fspGetSymbolOffset(double* offset) {
  return tavik::GuardedStatus([&] { return deliverZero(offset); });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyError(double* error) {
  return tavik::GuardedStatus([&] { return deliverZero(error); });
}

TAVIK_C_EXPORT int32_t fspGetPhaseOffset(double* phase) {
  return tavik::GuardedStatus([&] { return deliverZero(phase); });
}

TAVIK_C_EXPORT int32_t fspGetOriginOffset(double* offsetI, double* offsetQ) {
  return tavik::GuardedStatus([&] { return deliverOriginOffset(offsetI, offsetQ); });
}

TAVIK_C_EXPORT int32_t fspGetSymbolAmplitude(double* amplitude) {
  return tavik::GuardedStatus([&] { return deliverZero(amplitude); });
}
