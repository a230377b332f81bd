#include "oqpsk_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "conditioning/filter_layer.h"
#include "oqpsk_spline.h"
#include "oqpsk_symbols.h"

namespace fsp {

namespace {

constexpr int32_t kMostSamples = 81920;

// The chip streams of the two components: the leading one's S chips, the
// lagging one's 0 and its chips (S + 1 values), and the routines' outputs.
struct Streams {
  double leading[kMostSamples / 2 + 2];  // a 0 after the S chips when both pass at once
  double lagging[kMostSamples / 2 + 2];
  double leadingOut[kMostSamples + 4];  // the streams at half-symbol spacing
  double laggingOut[kMostSamples + 4];
  double wideI[2 * kMostSamples];  // both components of the record, the lagging one late
  double wideQ[2 * kMostSamples];
  int32_t S = 0;
};

Streams& Split(const double* decisionI, const double* decisionQ, int32_t M, int32_t order) {
  static Streams streams;
  const double* leading = order == 1 ? decisionI : decisionQ;
  const double* lagging = order == 1 ? decisionQ : decisionI;
  const int32_t S = (M + 1) / 2;
  streams.S = S;
  for (int32_t k = 0; k < S; ++k) streams.leading[k] = leading[2 * k];
  streams.lagging[0] = 0.0;
  for (int32_t k = 0; k < S; ++k) streams.lagging[k + 1] = 2 * k + 1 < M ? lagging[2 * k + 1] : 0.0;
  return streams;
}

// Whether the reference filter's impulse response is real, so that one pass
// filters I and Q without mixing them: every shape but the user-defined one
// (whose taps may be complex).
bool RealReferenceFilter() {
  const char* filter = fspReferenceFilterName();
  return filter == nullptr || std::strcmp(filter, "user") != 0;
}

bool Fits(int32_t M) { return M >= 1 && M <= kMostSamples; }

}  // namespace

int32_t oqpskReferenceWaveform(const double* decisionI, const double* decisionQ, int32_t M, int32_t order, double t0,
                               double s, double* referenceI, double* referenceQ, int32_t n) {
  if (!Fits(M) || n < 1 || n > kMostSamples) return -1;
  Streams& streams = Split(decisionI, decisionQ, M, order);
  const int32_t S = streams.S;
  double* leadingOut = order == 1 ? referenceI : referenceQ;
  double* laggingOut = order == 1 ? referenceQ : referenceI;
  const double h = s / 2.0;
  // A whole number of samples in half a symbol puts both components'
  // instants on one output grid: one pass builds both, the lagging one h
  // samples late.
  if (RealReferenceFilter() && h == std::trunc(h) && h < kMostSamples) {
    const int32_t late = static_cast<int32_t>(h);
    streams.leading[S] = 0.0;
    const int32_t m = n + late;
    if (fspSymbolsToWaveform(streams.leading, streams.lagging, -t0, 1, S + 1, streams.wideI, streams.wideQ, m) != m)
      return -1;
    std::copy(streams.wideI, streams.wideI + n, leadingOut);
    std::copy(streams.wideQ + late, streams.wideQ + late + n, laggingOut);
    return 0;
  }
  if (fspSymbolsToWaveform(streams.leading, nullptr, -t0, 1, S, leadingOut, nullptr, n) != n) return -1;
  if (fspSymbolsToWaveform(streams.lagging, nullptr, -t0 + h, 1, S + 1, laggingOut, nullptr, n) != n) return -1;
  return 0;
}

int32_t oqpskReferenceHalfSymbol(const double* decisionI, const double* decisionQ, int32_t M, int32_t order,
                                 double* outI, double* outQ) {
  if (!Fits(M)) return -1;
  Streams& streams = Split(decisionI, decisionQ, M, order);
  const int32_t S = streams.S;
  if (RealReferenceFilter()) {
    // Both streams on one symbol grid in one pass.
    streams.leading[S] = 0.0;
    if (fspShapeSymbols(streams.leading, streams.lagging, 2, S + 1, streams.leadingOut, streams.laggingOut) !=
        2 * S + 2)
      return -1;
  } else if (fspShapeSymbols(streams.leading, nullptr, 2, S, streams.leadingOut, nullptr) != 2 * S ||
             fspShapeSymbols(streams.lagging, nullptr, 2, S + 1, streams.laggingOut, nullptr) != 2 * S + 2) {
    return -1;
  }
  double* leading = order == 1 ? outI : outQ;
  double* lagging = order == 1 ? outQ : outI;
  // The lagging stream starts half a symbol early: its first output is
  // before the series.
  std::copy(streams.leadingOut, streams.leadingOut + M, leading);
  std::copy(streams.laggingOut + 1, streams.laggingOut + 1 + M, lagging);
  return 0;
}

int32_t oqpskRebuildReference(const double* decisionI, const double* decisionQ, int32_t M, int32_t order, double t0,
                              double s, const double* halfI, const double* halfQ, double* referenceI,
                              double* referenceQ, int32_t n, double* amplitude) {
  if (oqpskReferenceWaveform(decisionI, decisionQ, M, order, t0, s, referenceI, referenceQ, n) != 0) return -1;
  OqpskSpline& spline = oqpskSpline();
  if (spline.Setup(referenceI, referenceQ, n) != 0) return -1;
  static double sampledI[kMostSamples], sampledQ[kMostSamples];
  spline.Sample(std::max(t0, 0.0), s / 2.0, M, sampledI, sampledQ);
  const int32_t margin = kOqpskMarginSymbols;
  const int32_t pairs = (M - 4 * margin) / 2;
  const double wanted = oqpskSymbolRms(halfI, halfQ, 2 * margin, pairs, order);
  const double built = oqpskSymbolRms(sampledI, sampledQ, 2 * margin, pairs, order);
  if (!(built > 0.0)) return -1;
  const double factor = wanted / built;
  for (int32_t k = 0; k < n; ++k) {
    referenceI[k] *= factor;
    referenceQ[k] *= factor;
  }
  *amplitude = wanted;
  return 0;
}

}  // namespace fsp
