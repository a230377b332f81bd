// Frequency and phase of the record from the SYNC-DL of five consecutive
// subframes (DwPTS phase reference): a frequency per subframe from the phase
// slope along its SYNC-DL, the phase quadruple from the subframes' phases,
// the residual frequency from the phase steps between subframes, and the
// carrier phase; the record is corrected by each estimate in turn.

#include "sorrel/DSPUtils.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_CodeTables.h"
#include "TDSCDMA_SyncDlPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sorrel {
namespace {

using tds::kChipRate;
using tds::kSubframeChips;
constexpr float kSubframeRate = kChipRate / kSubframeChips;  // 200 subframes a second
constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

tdsErr TDSCDMA_Analysis::GetDataSamplesSYNCDL(const VecCplx32& source, VecCplx32& out, int subframe) {
  const int spc = misc.samplesPerChip;
  const long offset = long(subframe) * kSubframeChips * spc;
  const long start = autoP.syncDlSpanStart + offset, end = autoP.syncDlSpanEnd + offset;
  const long size = source.GetSize();
  if (start < 0 || start >= size || end < 0 || end >= size || end < start) return TDS_ERR_GET_DATA_SYNCDL;
  extract(source, static_cast<int>(start), static_cast<int>((end - start) / spc + 1), spc, out);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::SyncDlSubframeLines(const VecCplx32& source, const VecCplx32& reference, float* freq,
                                             float* phase) {
  VecCplx32 y;
  VecReal32 angle;
  for (int k = 0; k < tds::kSyncDlSubframes; ++k) {
    const tdsErr status = GetDataSamplesSYNCDL(source, y, k);
    if (status != TDS_OK) return status;
    const int n = std::min(y.GetSize(), reference.GetSize());
    y.Resize(n);
    for (int i = 0; i < n; ++i)
      y[i] = {y[i].re * reference[i].re - y[i].im * reference[i].im,
              y[i].re * reference[i].im + y[i].im * reference[i].re};
    DSPUtils::Phase(angle, y);
    DSPUtils::Unwrap(angle, angle, static_cast<float>(kTwoPi));
    float f = 0.0f, p = 0.0f;
    tds::FitFreqPhase(angle, kChipRate, f, p);
    freq[k] = f;
    phase[k] = p;
  }
  Trace("estFreqAll SF 0-4: %7.3f %7.3f %7.3f %7.3f %7.3f", freq[0], freq[1], freq[2], freq[3], freq[4]);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::estimateFreq_Phase_SYNCDL(VecCplx32& source) {
  if (autoP.detectedSyncDl < 0 || autoP.detectedSyncDl >= tds::kSyncDlCodes)
    return TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF;
  const float sampleRate = static_cast<float>(misc.samplesPerChip) * kChipRate;

  // The SYNC-DL chips less the trimmed ones, conjugated.
  VecCplx32 code(tds::kSyncDlChips), reference;
  tds::GenSyncDLCode(autoP.detectedSyncDl, code);
  const int count = tds::kSyncDlChips - misc.syncDlTrimStart - misc.syncDlTrimEnd;
  if (count < 2) return TDS_ERR_GET_DATA_SYNCDL;
  extract(code, misc.syncDlTrimStart, count, 1, reference);
  for (int i = 0; i < count; ++i) reference[i].im = -reference[i].im;

  float f[tds::kSyncDlSubframes], p[tds::kSyncDlSubframes];
  tdsErr status = SyncDlSubframeLines(source, reference, f, p);
  if (status != TDS_OK) return status;
  float spread = 0.0f;
  autoP.estFreqOffset = tds::CombineSubframeFrequencies(f, spread);
  for (int k = 0; k < tds::kSyncDlSubframes; ++k) autoP.subframeFreqOffset[k] = f[k];
  Trace("stdFreq = %7.3f", spread);
  Trace("AutoP.estF = %7.3f", autoP.estFreqOffset);
  if (std::fabs(autoP.estFreqOffset) > 1e-6f) ShiftFreqComplex(source, -autoP.estFreqOffset, sampleRate, 0.0f);

  status = SyncDlSubframeLines(source, reference, f, p);
  if (status != TDS_OK) return status;
  const tds::PhaseQuadruple q = tds::DetectPhaseQuadruple(p, traceDebug);
  autoP.phaseQuadrupleType = q.type;
  autoP.phaseQuadrupleOffset = q.offset;
  const auto removePattern = [&q](float* phases) {
    if (q.row < 0) return;
    for (int k = 0; k < tds::kSyncDlSubframes; ++k) phases[k] -= tds::QuadruplePatternPhase(q.row, k + q.offset);
  };
  removePattern(p);
  m_results.phaseQuadrupleSequence = q.row >= 0 ? q.type : 0;
  m_results.phaseQuadruplePosition = q.row >= 0 ? q.offset + 1 : -1000;

  // The residual frequency from the phase steps of 5 ms.
  VecReal32 phases(tds::kSyncDlSubframes);
  for (int k = 0; k < tds::kSyncDlSubframes; ++k) phases[k] = p[k];
  DSPUtils::Unwrap(phases, phases, static_cast<float>(kTwoPi));
  float residual = 0.0f, unused = 0.0f;
  tds::FitFreqPhase(phases, kSubframeRate, residual, unused);
  autoP.estFreqOffset += residual;
  ShiftFreqComplex(source, -residual, sampleRate, 0.0f);

  status = SyncDlSubframeLines(source, reference, f, p);
  if (status != TDS_OK) return status;
  removePattern(p);
  // The mean of the phases taken around the first one, so that phases on
  // both sides of 0 do not average to the opposite side of the circle.
  double sum = 0;
  for (int k = 0; k < tds::kSyncDlSubframes; ++k) sum += p[0] + std::remainder(double(p[k]) - p[0], kTwoPi);
  double mean = std::fmod(sum / tds::kSyncDlSubframes, kTwoPi);
  if (mean < 0) mean += kTwoPi;
  autoP.estPhase = static_cast<float>(mean);
  Trace("AutoP.estPh: %7.3f", autoP.estPhase);
  ShiftPhaseComplex(source, -autoP.estPhase);
  return TDS_OK;
}

}  // namespace Sorrel
