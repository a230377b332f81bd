// Error measures of a timeslot against its ideal reference: the error
// vector magnitude, the magnitude and phase errors with their peaks, and the
// code-domain error of the despread error vector.

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cmath>
#include <cstdio>

namespace Sorrel {

namespace {

constexpr int kSF16 = tds::kMaxSpreadingFactor;
constexpr double kPi = 3.14159265358979;

// Into (-pi, pi] by one step of 2 pi.
float WrapOnce(float d) {
  // One step is enough because the difference of two atan2 values lies within -2 pi to 2 pi.
  // Angles 3.0 and -3.0 differ by 6.0, which becomes -0.283.
  if (d > kPi) return static_cast<float>(d - 2 * kPi);
  if (d <= -kPi) return static_cast<float>(d + 2 * kPi);
  return d;
}

// First index of the largest |v[i]|.
int PeakIndex(const VecReal32& v) {
  // The strict comparison keeps the first of equal peaks. An empty vector also gives 0, so callers
  // must not index with it unless v has elements.
  int index = 0;
  for (int i = 1; i < v.GetSize(); ++i)
    if (std::fabs(v[i]) > std::fabs(v[index])) index = i;
  return index;
}

}  // namespace

// The result is a ratio to the RMS of the reference, not a percentage; callers scale it by 100.
// The reference must therefore have power. Vectors of unequal length throw, and err is resized to
// fit.
void TDSCDMA_Analysis::EVM(float& evm, VecCplx32& err, const VecCplx32& meas, const VecCplx32& ref) {
  if (meas.GetSize() != ref.GetSize()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  err.Resize(ref.GetSize());
  for (int i = 0; i < ref.GetSize(); ++i) err[i] = {meas[i].re - ref[i].re, meas[i].im - ref[i].im};
  evm = ComputeRMS(err) / ComputeRMS(ref);
}

void TDSCDMA_Analysis::EVM(float& evm, VecReal32& err, const VecReal32& meas, const VecReal32& ref) {
  if (meas.GetSize() != ref.GetSize()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  err.Resize(ref.GetSize());
  for (int i = 0; i < ref.GetSize(); ++i) err[i] = meas[i] - ref[i];
  evm = ComputeRMS(err) / ComputeRMS(ref);
}

// Compares chip magnitudes only, so a pure phase rotation does not show here. Both vectors must
// have the same length, or EVM throws.
void TDSCDMA_Analysis::ComputeEVM_MagError(const VecCplx32& meas, const VecCplx32& ref) {
  VecReal32 a(meas.GetSize()), b(ref.GetSize()), diff;
  for (int i = 0; i < a.GetSize(); ++i) a[i] = std::hypot(meas[i].re, meas[i].im);
  for (int i = 0; i < b.GetSize(); ++i) b[i] = std::hypot(ref[i].re, ref[i].im);
  float e = 0.0f;
  EVM(e, diff, a, b);
  const int index = PeakIndex(diff);
  SymbolQualityRecord& q = codeDomain().quality;
  const int slot = user.timeslot;
  q.magErrorRms = m_results.magErrorRms[slot] = 100.0f * e;
  // The peak is taken without its sign and related to the RMS of the reference: 1.1 against 1.0 at
  // an RMS of 1 gives 10 %.
  q.magErrorPeak = m_results.magErrorPeak[slot] = 100.0f * std::fabs(diff[index]) / ComputeRMS(ref);
  q.magErrorPeakIndex = index;
}

void TDSCDMA_Analysis::ComputeEVM_PhaseError(const VecCplx32& meas, const VecCplx32& ref) {
  // A longer measured vector is accepted; only its first ref.GetSize() chips are used.
  if (meas.GetSize() < ref.GetSize()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecReal32 d(ref.GetSize());
  for (int i = 0; i < d.GetSize(); ++i)
    d[i] = WrapOnce(std::atan2(meas[i].im, meas[i].re) - std::atan2(ref[i].im, ref[i].re));
  const int index = PeakIndex(d);
  SymbolQualityRecord& q = codeDomain().quality;
  const int slot = user.timeslot;
  q.phaseErrorRms = m_results.phaseErrorRms[slot] = Radians2Degrees(ComputeRMS(d));
  // The peak keeps its sign, unlike the magnitude peak: positive means the measured chip leads the
  // reference.
  q.phaseErrorPeak = m_results.phaseErrorPeak[slot] = Radians2Degrees(d[index]);
  q.phaseErrorPeakIndex = index;
}

// Treats the error vector like a received signal: the midamble is removed, the data descrambled
// and despread with all 16 codes of spreading factor 16. Powers are related to the total power in
// the channel table, so that table must be filled for this slot beforehand.
void TDSCDMA_Analysis::ComputePCDE(VecCplx32& err) {
  TdsCodeDomainState& state = codeDomain();
  SymbolQualityRecord& q = state.quality;
  StructCDP& cde = state.codeDomainError;
  VecCplx32 data, descrambled;
  TakeoutMidamble(data, err);
  Scramble(descrambled, data, autoP.detectedScramblingCode, false);
  computeCDP(cde, descrambled, kSF16);
  const float total = state.channels.totalPower;

  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
    char command[160];
    std::snprintf(command, sizeof command, "figure(%d);hold on", 60);
    graph->Say(command);
    graph->Send("cCDE_abs", cde.absPower, kSF16);
    std::snprintf(command, sizeof command,
                  "for iX=1:%d, plot([iX iX], [-60 10*log10(abs(cCDE_abs(iX)/%1.5f))],'b','LineWidth',12); end",
                  kSF16, total);
    graph->Say(command);
    graph->Say("title('Code Domain Error')");
  }

  // This first maximum covers all 16 codes, used or not; the one at the end looks only at codes of
  // active channels.
  float largest = -1e10f;
  for (int k = 0; k < kSF16; ++k) {
    cde.relPower[k] = cde.absPower[k] / total;
    if (cde.relPower[k] > largest) {
      largest = cde.relPower[k];
      q.cdePeakCodeAll = k;
    }
  }
  q.cdePeakAllDb = 10.0f * std::log10(largest);

  for (int k = 0; k < kSF16; ++k) {
    double sum = 0.0;
    const int n = cde.symbolCount[k];
    for (int j = 0; j < n; ++j) sum += double(cde.re[k][j]) * cde.re[k][j] + double(cde.im[k][j]) * cde.im[k][j];
    // RMS error a symbol on this code. Its square over the total is the relative error power: 0.1
    // with a total of 1 gives 0.01, or -20 dB.
    q.errorRmsPerCode[k] = static_cast<float>(std::sqrt(sum / n));
    q.cdeRelPerCode[k] = q.errorRmsPerCode[k] * q.errorRmsPerCode[k] / total;
  }

  const StructCDP& table = state.channels;
  float peak = 0.0f;
  int peakPosition = -1;
  for (int a = 0; a < table.activeChannelCount; ++a) {
    const int c = table.activeChannels[a];
    // A channel with a smaller spreading factor covers several neighbouring SF16 codes in the code
    // tree. Code 2 of factor 4 has span 16 / 4 = 4 and covers codes 8 to 11.
    const int span = kSF16 / table.spreadingFactor[c];
    for (int p = span * table.codeNumber[c]; p < span * (table.codeNumber[c] + 1); ++p)
      if (peakPosition < 0 || q.cdeRelPerCode[p] > peak) {
        peak = q.cdeRelPerCode[p];
        peakPosition = p;
      }
  }
  // Without an active channel there is no peak code, and the PCDE fields keep their earlier
  // values.
  if (peakPosition < 0) return;
  q.pcdeCode = q.pcdeCodeNumber = peakPosition;
  q.pcdeSpreadingFactor = kSF16;
  q.pcdeDb = 10.0f * std::log10(peak);
}

}  // namespace Sorrel

namespace Sorrel {

// Despreads the refined signal again and compares each symbol with its ideal one. The channel
// table is read after AutoSFDetect has run on this signal.
void TDSCDMA_Analysis::ComputeEVM_vs_Symbol(const VecCplx32& meas, const MatReal32& iRef, const MatReal32& qRef) {
  VecCplx32 data, descrambled;
  TakeoutMidamble(data, meas);
  Scramble(descrambled, data, autoP.detectedScramblingCode, false);
  AutoSFDetect(descrambled, user.timeslot);
  TdsCodeDomainState& state = codeDomain();
  const StructCDP& t = state.channels;
  SymbolQualityRecord& q = state.quality;
  MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr;

  for (int p = 0; p < t.activeChannelCount; ++p) {
    // p is the position in the active list and c the channel entry. The reference rows and the
    // per-symbol results go by p, the table by c; mixing them up compares different channels.
    const int c = t.activeChannels[p], n = t.symbolCount[c];
    if (graph != nullptr) {
      const float a = q.channelAmplitude[p];
      VecCplx32 symbols(n);
      for (int s = 0; s < n; ++s) symbols[s] = {t.re[c][s] / a, t.im[c][s] / a};
      char title[64];
      std::snprintf(title, sizeof title, "Active Channel Number %d", p);
      graph->Say("figure(106)");
      graph->Say("axis([-2.237 2.237 -1.5 1.5])");
      graph->Say("hold on");
      graph->Say("plot([1+0*j 0+1*j -1+0*j 0-1*j],'m+','MarkerSize',15)");
      graph->Say("grid on");
      graph->Plot(symbols, 106, title, "I Channel", "Q Channel", "b.");
    }
    for (int s = 0; s < n; ++s) {
      const float x = t.re[c][s], y = t.im[c][s], I = iRef[p][s], Q = qRef[p][s];
      const float mm = std::hypot(x, y), mr = std::hypot(I, Q), e = std::hypot(x - I, y - Q);
      // Relative to the magnitude of this symbol's own reference, not to the slot RMS, so the
      // reference must not be zero. The small term keeps a perfect symbol just above 0.
      q.symbolEvm[p][s] = 100.0f * e / mr + 1e-6f;
      q.symbolMagError[p][s] = 100.0f * std::fabs(mm - mr) / mr + 1e-6f;
      double d = std::atan2(y, x) - std::atan2(Q, I);
      while (d > kPi) d -= 2 * kPi;
      while (d <= -kPi) d += 2 * kPi;
      q.symbolPhaseError[p][s] = Radians2Degrees(static_cast<float>(d));
    }
  }
}

}  // namespace Sorrel
