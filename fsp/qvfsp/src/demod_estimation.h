#pragma once

// The estimation steps behind the hand-over points: burst detection, the
// symbol samplers, the timing search with its metrics, the carrier
// frequency search and the carrier phase, and the measures they share.
// All of them read the current signal's magnitude and phase between
// samples through the splines of the symbol count step.

#include <cstdint>

#include "demod_state.h"
#include "fsp/demod_measures.h"

namespace fsp {

// Metrics that no candidate can win with (too few values).
constexpr double kFspNoMetric = 1e30;

// --- Burst ---

// The burst of the current signal: burst start/end, first/last sample and
// the peak amplitude; the first sample, 0 when there is no burst.
int32_t fspDetectBurst(FspDemodState& state, int32_t n);

// --- Samplers (t and step in record samples from the first sample) ---

// The phase (magnitude: clamped at 0) at t + k step for k = 0 .. until the
// position leaves the analysed samples or maxCount values are written: the
// number written.
int32_t fspSamplePhases(const FspDemodState& state, double t, double step, double* out, int32_t maxCount);
int32_t fspSampleMagnitudes(const FspDemodState& state, double t, double step, double* out, int32_t maxCount);
// The phases at the symbol instants t + k samples per symbol.
int32_t fspSampleSymbolPhases(const FspDemodState& state, double t, double* out, int32_t maxCount);

// --- Searches ---

struct FspSearchWindow {
  double centre;
  double width;
  int32_t count;
};

using FspTimingMetric = double (*)(FspDemodState& state, double t, int32_t symbols);
// The coarse-to-fine timing search of one window with smoothing over K
// neighbours: the smallest (smoothed) metric; centre = its position, width =
// the step. A check point follows every evaluation.
double fspTimingSearch(FspDemodState& state, FspSearchWindow& window, FspTimingMetric metric, int32_t symbols,
                       int32_t K);

// Timing metrics (smaller is better).
double fspMagnitudeClusterMetric(FspDemodState& state, double t, int32_t symbols);
double fspPhaseStepSpreadMetric(FspDemodState& state, double t, int32_t symbols);
double fspPeakMinusMeanMetric(FspDemodState& state, double t, int32_t symbols);
// FSK: the instantaneous frequency just before, at and after the symbol
// instants compared (flatness), or its level histogram (with a Nyquist
// reference filter); ASK: the squared steps of the magnitude half a symbol
// after t.
double fspFskFlatnessMetric(FspDemodState& state, double t, int32_t symbols);
double fspFskLevelsMetric(FspDemodState& state, double t, int32_t symbols);
double fspAskTransitionMetric(FspDemodState& state, double t, int32_t symbols);
// Whether the phase steps at t stay within one unit angle.
bool fspSteadyPhase(FspDemodState& state, double t, int32_t symbols);

// Frequency metrics of the carrier search.
enum class FspFrequencyMetric { kPsk, kGmsk, kQam };
// The frequency search around window.centre over window.width radians of
// drift: the best metric; centre = its frequency (radians per symbol).
double fspFrequencySearch(FspDemodState& state, FspSearchWindow& window, double t, FspFrequencyMetric metric,
                          int32_t symbols);
// The metrics of count candidate frequencies over the symbols the search
// at t would sample, each computed in full: the number of those symbols
// (below 2: none, and metrics untouched).
int32_t fspFrequencyMetrics(FspDemodState& state, double t, FspFrequencyMetric metric, int32_t symbols,
                            const double* frequencies, int32_t count, double* metrics);
// Initial estimates, radians per symbol.
double fspPskInitialFrequency(FspDemodState& state, double t, int32_t symbols);
double fspGmskInitialFrequency(FspDemodState& state, double t, int32_t symbols);
// The carrier phase at the record start (radians).
double fspPhaseOffsetPsk(FspDemodState& state);
double fspPhaseOffsetQam(FspDemodState& state);

// --- FSK ---

// The FSK symbol-rate search over +-range around the symbol period, from
// the symbol offset on: the symbol period found, in seconds (the set one
// for range <= 0). A check point follows every candidate rate.
double fspFskSymbolRate(FspDemodState& state, double range, int32_t symbols);
// The FSK frequency estimate at timing t: the level statistics and the
// symbol frequency (state), the frequency error in radians per symbol.
double fspFskFrequencyEstimate(FspDemodState& state, double t, double scale, int32_t symbols);
// Minimum, maximum and mean (each / scale) of the values in [lower, upper)
// into `entry` (all 0 when none): how many there are.
int32_t fspLevelStatistics(const double* values, double scale, double lower, double upper, int32_t n,
                           FspFskLevel* entry);

// --- ASK ---

// The level v moved to the densest point of the values within +-d of it;
// v itself when fewer than 10 values lie strictly inside.
double fspRefineLevel(const double* values, double level, double halfWidth, int32_t n);

// --- Reference ---

// The burst's symbols at the symbol instants moved by `shift` samples, from
// the first instant at or after the burst start: the count sampled (at most
// maxCount) from the current I and Q splines.
int32_t fspSampleBurstSymbols(const FspDemodState& state, double shift, double* outI, double* outQ,
                              int32_t maxCount);
// The phase p and frequency f (radians per symbol) that best turn the
// measured symbols onto the reference (m e^{-j(p + k f)} ~ r): the mean
// squared error, kFspNoMetric when fewer than 8 symbols after the leading
// zero symbols remain (p and f not written). With turnedI/Q (n values each,
// apart from the inputs), the measured symbols turned by p and f go there
// as derotateIQ(measured, p, f) gives them (not written without a fit).
double fspFitPhaseFrequency(const double* measuredI, const double* measuredQ, const double* referenceI,
                            const double* referenceQ, int32_t n, double* phase, double* frequency,
                            double* turnedI = nullptr, double* turnedQ = nullptr);

// --- Measures ---

// The distribution sort of fsp/demod_measures.h.
void fspSortAscending(double* values, int32_t n);
// Mean squared deviation from the mean; kFspNoMetric below 2 values.
double fspVariance(const double* values, int32_t n);
// How tightly values of period T cluster: sorted, the gaps (with the wrap
// gap) sorted, the sum of their running sums / n. Sorts the values in place.
double fspCircularClusterMetric(double* values, int32_t n, double period);
// How well n values gather into M levels: a 1024-bin histogram of Gaussian
// bumps over the values' range, its bins sorted ascending, the sum of their
// running sums / count (kFspNoMetric when all values are equal).
double fspLevelHistogramMetric(const double* values, int32_t n, int32_t levels, int32_t count);
// The centre between the low and high levels of phase steps (GMSK), 0
// when they lie less than 0.9 pi apart. Sorts the steps in place.
double fspPhaseStepCentre(double* steps, int32_t n);

// A block of doubles from the work arena, released when it goes out of
// scope; data is null when the arena refused it.
struct FspArenaDoubles {
  explicit FspArenaDoubles(int64_t count);
  ~FspArenaDoubles();
  FspArenaDoubles(const FspArenaDoubles&) = delete;
  FspArenaDoubles& operator=(const FspArenaDoubles&) = delete;
  double* data;
};

// The knots of the current signal's splines (fspSplineCurrentSignal) around
// the instants of `count` symbols, laid out symbol by symbol (in the work
// arena): kKnots knots from the one below each instant at offset `low`. For
// offsets a little above low (by at most a sample over P), the symbols come
// from a few cache lines each instead of the current signal's four arrays at
// distant places.
class FspSymbolKnots {
 public:
  static constexpr int32_t kKnots = 4;
  static constexpr int32_t kValues = 4 * kKnots;  // I values, I sigmas, Q values, Q sigmas

  FspSymbolKnots(const FspDemodState& state, const FspDemodWork& work, double low, int32_t count);
  // The symbols from offset as fspExtractSymbols gives them, to the bit (the
  // same instants, knots and pieces). False when an instant lies outside its
  // symbol's knots or outside the splines, or no knots were kept: the
  // outputs are then not all the symbols.
  bool Extract(double offset, double* outI, double* outQ) const;

 private:
  int32_t Base(int32_t k) const;  // symbol k's first knot

  int32_t P_;
  double sps_;
  double low_;
  int32_t n_;
  int32_t count_;
  // Knots were kept: at least one symbol on splines of at least kKnots
  // values, and the arena gave the block.
  bool kept_;
  FspArenaDoubles knots_;
};

}  // namespace fsp
