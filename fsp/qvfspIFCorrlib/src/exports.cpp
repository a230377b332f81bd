// The exports of qvfspIFCorrlib.so: each runs its step on the library's one
// state through the guarded entry (an exception gives -1, or 1 for the
// analysis).

#include <cmath>

#include "calibration_waveforms.h"
#include "fsp/shared/cdma/conditioning.h"
#include "if_analysis.h"
#include "ifcorr_state.h"
#include "impairment_estimation.h"
#include "qpsk_reference.h"
#include "qvfspifcorrlib/qvfspifcorrlib_interface.h"
#include "tavik/c_export.h"
#include "waveform_files.h"

using namespace fsp::ifcorr;

namespace {

constexpr int32_t kFailed = -1;
constexpr int32_t kWritten = 1;  // the multitone writers' success

// The multitone waveform for the stored bandwidth, pre-distorted for the
// stored impairments; false when the bandwidth gives no valid carrier count.
bool predistortedMultitone(Waveform& waveform) {
  const IfCorrState& state = ifCorrState();
  const int32_t carriers = multitoneCarrierCount(state.settings.bandwidth);
  if (carriers < 0 || !makeMultitoneWaveform(carriers, waveform)) return false;
  predistortWaveform(state.calibration, waveform);
  return true;
}

bool writeCodes(const char* fileName, const Waveform& waveform) {
  std::vector<int32_t> codesI;
  std::vector<int32_t> codesQ;
  scaleToDacCodes(waveform, codesI, codesQ);
  return writeCodeFile(fileName, codesI, codesQ);
}

}  // namespace

TAVIK_C_EXPORT int32_t calpWriteQPSKFile(const char* fileName) {
  return tavik::Guarded(kFailed, [&] {
    Waveform waveform;
    return makeQpskReference(waveform) && writeCodes(fileName, waveform) ? 0 : kFailed;
  });
}

TAVIK_C_EXPORT int32_t calpWriteQPSKFileIQ(const char* fileNameI, const char* fileNameQ) {
  return tavik::Guarded(kFailed, [&] {
    Waveform waveform;
    return makeQpskReference(waveform) && writeIqFiles(fileNameI, fileNameQ, waveform) ? 0 : kFailed;
  });
}

TAVIK_C_EXPORT int32_t calpCalculateParameters(double* dataI, double* dataQ, double interval, int32_t n) {
  return tavik::Guarded(kFailed, [&] { return calculateParameters(dataI, dataQ, interval, n, ifCorrState().calibration); });
}

TAVIK_C_EXPORT int32_t calpGenWriteCalibrationFile(const char* fileName) {
  return tavik::Guarded(kFailed, [&] {
    Waveform waveform;
    return predistortedMultitone(waveform) && writeCodes(fileName, waveform) ? kWritten : kFailed;
  });
}

TAVIK_C_EXPORT int32_t calpGenWriteCalibrationFileIQ(const char* fileNameI, const char* fileNameQ) {
  return tavik::Guarded(kFailed, [&] {
    Waveform waveform;
    return predistortedMultitone(waveform) && writeIqFiles(fileNameI, fileNameQ, waveform) ? kWritten : kFailed;
  });
}

TAVIK_C_EXPORT int32_t fspSetOfdmBandWidth(double bandwidth) {
  return tavik::Guarded(kFailed, [&] {
    ifCorrState().settings.bandwidth = bandwidth;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::Guarded(kFailed, [&] { return fsp::cdma::SetSamplingInterval(interval); });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::Guarded(kFailed, [&] { return fsp::cdma::SetSymbolRate(rate); });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(double* amplitude, double* phase, int32_t n) {
  return tavik::Guarded(kFailed, [&] { return fsp::cdma::fspBuildCorrectionTable(amplitude, phase, n); });
}

TAVIK_C_EXPORT int32_t fspGetSymbolOffset(double* offset) {
  return tavik::Guarded(kFailed, [&] {
    if (offset == nullptr) return kFailed;
    *offset = 0.0;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyError(double* error) {
  return tavik::Guarded(kFailed, [&] {
    if (error == nullptr) return kFailed;
    *error = 0.0;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspIFanalyze(double* dataI, double* dataQ, double* amplitude, double* phase, double* spare1,
                                    double* spare2, int32_t n) {
  return tavik::Guarded(int32_t{kAnalysisRefused}, [&] {
    if (!dataI || !dataQ || !amplitude || !phase || !spare1 || !spare2) return int32_t{kAnalysisRefused};
    const FlatnessSettings settings{fsp::cdma::SamplingInterval(), fsp::cdma::SymbolPeriod(),
                                    ifCorrState().settings.bandwidth};
    return analyzeFlatness(settings, dataI, dataQ, n, amplitude, phase);
  });
}

TAVIK_CHECK_C_EXPORTS(QVFSPIFCORRLIB_INTERFACE)
