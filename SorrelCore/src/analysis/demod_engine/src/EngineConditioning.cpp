// The engine's correction and interpolation stage: its own argument rules
// and its own correction spectrum in front of the library's signal-
// conditioning framework, which runs the block loop in double precision.
// The spectrum is the engine's, so every engine of a process corrects with
// the table it was given.

#include "GPDemodEngine.h"
#include "conditioning/conditioning.h"
#include "conditioning/fft_radix2.h"

using fsp::fspFftSlotCopy;
using fsp::fspFftSlotInPlace;

namespace Sorrel {

namespace {

// The engine's tables and blocks go through the double-precision slot
// transform; the framework's default is the single-precision platform FFT.
void UseEngineTransform() { fsp::fspUseTransform(fspFftSlotInPlace, fspFftSlotCopy); }

}  // namespace

int GPDemodEngine::BuildCorrection(const double* magnitudeDb, const double* phaseDegrees, int n) {
  // Both arrays are needed here; the framework would take a missing one as
  // 0 dB or 0 degrees.
  if (magnitudeDb == nullptr || phaseDegrees == nullptr) return -1;
  UseEngineTransform();
  if (fsp::fspBuildCorrectionSpectrum(magnitudeDb, phaseDegrees, n, m_correctionRe, m_correctionIm) != 0) return -1;
  m_correctionValid = true;
  return 0;
}

int GPDemodEngine::CorrectAndResample(double* inI, double* inQ, int flags, int factor, int n, double* outI,
                                      double* outQ) {
  flags &= kFspApplyCorrection | kFspWriteBack;
  if ((flags & kFspWriteBack) == 0 && factor <= 0) return 0;
  if (inI == nullptr || n <= 0) return 0;
  UseEngineTransform();
  const fsp::FspCorrectionSpectrum correction{m_correctionRe, m_correctionIm, m_correctionValid};
  fsp::fspOverlapProcessBlocks(inI, inQ, flags, factor, correction, nullptr, n, outI, outQ);
  return 0;
}

void GPDemodEngine::SetConditioningInterval(double seconds) { fsp::fspStoreSamplingInterval(seconds); }

void GPDemodEngine::ScaleConditioningInterval(double ratio) {
  fsp::fspStoreSamplingInterval(fsp::fspSamplingInterval() / ratio);
}

}  // namespace Sorrel
