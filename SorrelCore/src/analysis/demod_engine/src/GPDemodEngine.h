#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "DemodState.h"
#include "NaturalSpline.h"
#include "OqpskBuffers.h"
#include "ScratchArena.h"
#include "conditioning/conditioning.h"
#include "sorrel/FIRBaseFilter.h"
#include "sorrel/FIRFilterFactory.h"
#include "sorrel/GPModulationType.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

class ArbRateResampler;
class PhaseResampler;

// The general-purpose digital demodulation engine: demodulates one block of
// at most 81920 complex baseband samples of a single-carrier signal. One
// large record of fixed arrays (about 105 MB with its scratch arena): create
// it on the heap, once per owner. Setters do not check whether an analysis
// runs; only RequestAbort may be called from another thread during Analyze.
class GPDemodEngine {
 public:
  GPDemodEngine();
  virtual ~GPDemodEngine();
  GPDemodEngine(const GPDemodEngine&) = delete;
  GPDemodEngine& operator=(const GPDemodEngine&) = delete;

  // Parameters; 0 on success, -1 (nothing changed) for a rejected value.
  int SetModulationType(const char* name);
  int SetSamplingInterval(double seconds);
  int SetSymbolRate(double rate);
  int SetFrequencyError(double hz);  // needs the symbol rate
  int SetMaximumFrequencyError(double hz);
  int SetAnalysisWindow(int start, int length);
  int SetAnalyzeLength(int n);
  int SetMeasurementFilter(FIRFilterTypeTag type, float parameter);
  int SetReferenceFilter(FIRFilterTypeTag type, float parameter);
  int SetChannelFilter(FIRFilterTypeTag type, float parameter1, float parameter2);
  int SetCorrectionTable(const double* magnitudeDb, const double* phaseDegrees, int n);

  // One analysis: i and q (n values) are replaced by the demodulated measured
  // waveform, refI and refQ receive the reference waveform. The block is
  // brought to 16 samples per symbol in place: all four arrays must hold
  // trunc(16 / (samples per symbol) × n) values. 1000 when
  // aborted; busy is cleared and the arena emptied on every exit, also when
  // a SorrelException leaves it.
  int Analyze(double* i, double* q, double* refI, double* refQ, int n);
  // -1 when no analysis runs; otherwise the analysis ends at its next check.
  int RequestAbort();
  bool IsBusy() const { return m_busy.load(std::memory_order_relaxed) != 0; }

  // Results of the last analysis.
  int GetSymbolOffset(double* out) const;
  int GetFrequencyError(double* out) const;
  int GetPhaseOffset(double* out) const;
  int GetSymbolAmplitude(double* out) const;
  int GetFrequencyDeviation(double* out) const;
  int GetDataLength() const;
  int GetOriginOffset(double* i, double* q) const;
  // Copies min(n, symbols) values (offset QPSK: n values), never more than
  // 81920, into the arrays that are not null; returns the count.
  int GetSymbolIQ(double* measI, double* measQ, double* refI, double* refQ, int n) const;
  int GetFractionalTiming(float* out) const;

  static float GetRecommendedBandwidth(GPModulationTypeTag type, float rate,
                                       FIRFilterTypeTag filter, float alpha);
  static double GetMaxSymbolRate(GPModulationTypeTag type, double interval,
                                 FIRFilterTypeTag filter, float alpha);
  static int GetDefaultAnalysisSize(GPModulationTypeTag type);
  // Samples of settling the filters need ahead of the analysis window; at
  // least 256.
  int EstimateFilterPrecharge() const;

  // Burst search and the owner's resolution settings.
  int burstDetectionMode = 0;
  int burstDetectionResult = 0;
  float detectionThreshold = 0.1f;
  int internalSamplesPerSymbol = 0;
  int outputSamplesPerSymbol = 0;
  float resampleRatio = 0.0f;
  float fractionalTiming = 0.0f;

  // Read access for the owner and tests.
  const DemodState& State() const { return m_state; }
  const DemodSettings& Settings() const { return m_settings; }
  const ScratchArena& Arena() const { return m_arena; }
  double GetMaximumFrequencyError() const { return m_maximumFrequencyError; }
  double GetAnalyzeLength() const { return m_analyzeLength; }
  bool CorrectionActive() const { return m_correctionActive; }

  // Spectrum bins 0 .. n/2 of n real values through one complex FFT of n/2
  // points, scaled like the forward transform (divided by n); n a power of
  // two from 4 to 131072, else -1. values may not be re or im.
  int RealFft(int n, const double* values, double* re, double* im);

  // The correction and interpolation stage, on the library's signal-
  // conditioning framework with the engine's own correction spectrum.
  // BuildCorrection: -1 (nothing changed) for a null table or a length the
  // framework refuses, else 0. CorrectAndResample:
  // flags kFspApplyCorrection and kFspWriteBack (other bits ignored), factor
  // L >= 1 writes the L-fold interpolation to outI/outQ; always 0.
  int BuildCorrection(const double* magnitudeDb, const double* phaseDegrees, int n);
  int CorrectAndResample(double* inI, double* inQ, int flags, int factor, int n, double* outI,
                         double* outQ);

 protected:
  // The pipeline body of Analyze: the checks and the preparation of the
  // input, then the estimation and decision stages (DemodulatePrepared).
  int Demodulate(DemodState& state, double* i, double* q, double* refI, double* refQ, int n);
  // Everything after the input preparation: timing and carrier passes, the
  // symbol grid and the path of the modulation class. The running total of
  // the removed carrier frequency comes in state.frequency.
  virtual int DemodulatePrepared(DemodState& state, double* i, double* q, double* refI,
                                 double* refQ, int n);

  // The parts of DemodulatePrepared after the second pass: the symbol grid
  // over the range, the ASK and FSK path, the PSK, QAM and MSK path.
  void PlaceSymbolGrid(DemodState& state, int n);
  void AnalyzeLevelsOrFrequency(DemodState& state, double* i, double* q, int n, double removed);
  void AnalyzeSymbols(DemodState& state, double* i, double* q, double* refI, double* refQ, int n,
                      double removed, double passPhase);

  // Preparation stages (DemodPreparation.cpp). i/q arrays hold n samples
  // unless said otherwise.
  // Resamples i/q by ratio into outI/outQ (may be i/q), which must hold
  // trunc(ratio × n) values: zero-filled, the resampled block written so that
  // output index k stands for input position k / ratio. Returns trunc(ratio × n).
  int ResampleToWorkingRate(double* i, double* q, double* outI, double* outQ, float ratio, int n);
  // Scales the window, interval and samples per symbol of the state to a
  // signal resampled by r; the upsample factor becomes 1.
  static void ScaleState(DemodState& state, double r);
  // target = ShapeSymbols of source (factor × n values; target may be the
  // source). 0, or -1 for a negative count, a factor below 1 or a result
  // beyond the working capacity.
  int FilterSignal(double* targetI, double* targetQ, FIRBaseFilter* filter, int factor, int n,
                   const double* sourceI, const double* sourceQ);
  // factor ≠ 1: zero-stuffed and filtered (or repeated without a filter) and
  // multiplied by factor; factor 1: filtered unless the filter is absent or
  // a raised cosine (which leaves the signal as it is).
  static void ShapeSymbols(VecCplx32& out, FIRBaseFilter* filter, int factor, const VecCplx32& in);
  // Multiplies sample k by e^(-j(phase + k step)); in place.
  static void RotateSignal(double* i, double* q, int n, double phase, double step);
  // measuredI/Q[k] = signal at trunc(timing) + internal × k, for k below the
  // symbol count while inside n samples; returns the count taken.
  int SampleSymbols(DemodState& state, const double* i, const double* q, int n);
  // out[k] = in[trunc(timing) + stride × k], at most count values inside n.
  static int DecimateComplex(double* outI, double* outQ, const double* i, const double* q, int n,
                             int stride, double timing, int count);
  // out[k] = in(k + delay) by the fractional-delay filter; out keeps n
  // samples, the vacated end (or start) zero. out may be the input.
  void ApplyFractionalDelay(double* outI, double* outQ, const double* i, const double* q, int n,
                            double delay);
  // SampleSymbols of ApplyFractionalDelay's output for signal (the same
  // values), the filter taken at the symbol instants alone.
  int SampleSymbolsDelayed(DemodState& state, const VecCplx32& signal, double delay);
  // out[k] = in[phase + k × decimation] with phase = trunc(timing) mod
  // decimation, n / decimation values (out may be in); returns
  // trunc(timing) / decimation.
  static int DecimateOutput(double* outI, double* outQ, const double* i, const double* q, int n,
                            int decimation, double timing);
  double FractionalTimingOf(double samplesPerSymbol, double timing, int start) const;

  // Analysis range and tracks (DemodRange.cpp), on the current working
  // signal of n samples.
  void DetectBurst(DemodState& state, int n);
  void SetRangeFromWindow(DemodState& state, int n);
  // Both: the burst (searched, or the window with a margin), then the range
  // inside it; an empty range for a silent block or no burst in the window.
  void FindRange(DemodState& state, int n, bool searchBurst);
  // power[k] = |signal k|² for n samples; sets and returns peakAmplitude.
  double PeakPower(DemodState& state, int n, double* power) const;
  // The run above the threshold that overlaps the window [start, end) most
  // becomes the burst; false when none does or the block is silent.
  bool SearchBurst(DemodState& state, int n, int windowStart, int windowEnd, double* power);
  // Tracks and their splines over the range; the symbols the estimation may
  // use, or -1 ("Too few symbols.").
  int PrepareTracks(DemodState& state, int n);
  void ComputeTracks(const double* i, const double* q, int n);
  // Natural-spline coefficients of y[0 .. m-1] into c (false when the arena
  // has no room for the work array).
  bool SplineCoefficients(const double* y, int m, double* c);
  // Both at once for two sets of values (the amplitude and phase tracks).
  bool SplineCoefficients(const double* y1, const double* y2, int m, double* c1, double* c2);
  static double SplineValue(const double* y, const double* c, double x, int m) {
    return NaturalSplineValue(y, c, x, m);
  }
  // A timing and carrier pass: the range (burst search or window), the
  // tracks, then the searches of SearchTimingAndCarrier. 0 or -1.
  int EstimateTimingAndCarrier(DemodState& state, int n, int pass);

  // Symbol amplitude, origin offset and decisions (SymbolDecisions.cpp).
  static double RmsAmplitude(const double* i, const double* q, int n);
  // √2 × the mean outer coordinate level of QAM symbols.
  static double QamPeakAmplitude(const DemodState& state, const double* i, const double* q, int n);
  // Half the mean, over the levels seen on both sides of 0, of the gap
  // between the positive and negative level means.
  static double QamOriginOffset(const double* v, int n, int levels, double spacing);
  // The mean of x over mirrored pairs of sectors of x / |y|.
  static double PskOriginOffset(const double* x, const double* y, int n, int sectors);
  // The ideal symbol nearest to each value (out may be the input).
  static void DecidePsk(const DemodState& state, const double* i, const double* q, double* outI,
                        double* outQ, int n);
  static void DecideQam(const DemodState& state, const double* i, const double* q, double* outI,
                        double* outQ, int n);
  // Shapes n symbols with the reference filter into a waveform of factor × n
  // samples and takes every factor-th of them back as the filtered symbol
  // values; returns the waveform length.
  int FilterReference(double* symbolI, double* symbolQ, double* waveI, double* waveQ, int factor,
                      const double* inI, const double* inQ, int n);

  // The fine fit of measured symbols to the reference (SymbolFit.cpp).
  struct SymbolFitResult {
    double phase = 0.0;
    double frequency = 0.0;  // radians per symbol
    double originI = 0.0;
    double originQ = 0.0;
    double error = 1e30;
  };
  // out = in × e^(-j(phase + k step)); out may be the input.
  static void RotateByRamp(const double* i, const double* q, double phase, double step, int n,
                           double* outI, double* outQ);
  // out = r scaled by RMS(m) / target (unscaled for a target of 0); returns RMS(m).
  static double ScaleToAmplitude(const double* mI, const double* mQ, const double* rI,
                                 const double* rQ, double target, int n, double* outI, double* outQ);
  // Weighted straight-line fit of the phase difference of measured and
  // reference symbols (slope 0 without a frequency search); the mean
  // squared error left, 1e30 with fewer than 8 usable symbols.
  double FitPhaseAndFrequency(const double* mI, const double* mQ, const double* rI, const double* rQ,
                              int n, double* phase, double* slope) const;
  // The phase fit, then up to three rounds of origin removal and refit;
  // rescales the reference r to the corrected symbols.
  SymbolFitResult IterateFit(const double* mI, const double* mQ, double* rI, double* rQ, int n,
                             double threshold);
  // Stores the fit in the state and corrects the measured symbols by it;
  // returns their RMS over referenceRms (0 when that is 0).
  double ApplyFit(DemodState& state, const SymbolFitResult& fit, int n, double referenceRms);

  // The timing and carrier searches (TimingSearch.cpp, CarrierSearch.cpp,
  // PhaseEstimation.cpp, ClusterStatistics.cpp). A timing search runs over
  // {centre, span} working samples from rangeStart in `steps` steps; a
  // carrier search over {frequency (radians per symbol), span (total drift
  // over the symbols)}.
  struct TimingSearch {
    double centre = 0.0;
    double span = 0.0;
    int steps = 0;
    double step = 0.0;  // of the last search
  };
  struct CarrierSearch {
    double frequency = 0.0;
    double span = 0.0;
    int steps = 0;
  };
  // A track by its spline at the symbol instants t + k × samplesPerSymbol
  // (from rangeStart) inside the range, k < c; returns the count.
  int SampleTrackAtSymbols(const DemodState& state, const double* track, const double* spline,
                           double t, double* out, int c) const;
  int SamplePhaseAtSymbols(const DemodState& state, double t, double* out, int c) const;
  // The same for several instants: row j of out (c values from j × c)
  // takes the track at instants[j], counts[j] its count.
  void SampleTrackAtInstants(const DemodState& state, const double* track, const double* spline,
                             const double* instants, int candidates, double* out, int* counts, int c) const;
  int SampleAmplitudeAtSymbols(const DemodState& state, double t, double* out, int c) const;
  // The c - 1 steps between the phases of c symbols (out holds c values).
  int PhaseStepsAtSymbols(const DemodState& state, double t, double* out, int c) const;
  // Timing criteria 100 .. 104 and carrier criteria 0 .. 2 (smaller is
  // better); another type logs its line and fails the pass.
  double EvaluateTimingCriterion(int sd, DemodState& state, double t, int c);
  // The symbol values timing criterion sd reads at each candidate instant,
  // in rows of c values: amplitudes (100, 101, 104) or phases (102, 103)
  // into values, for 102 also the phases one working sample later into
  // later; counts and laterCounts receive their counts.
  void SampleTimingCandidates(int sd, const DemodState& state, const double* instants, int candidates, int c,
                              double* values, double* later, int* counts, int* laterCounts) const;
  // Timing criterion 103 of the phases of Lanes candidates (1, or 2 side by
  // side with each as alone), count values per row; the rows are
  // overwritten.
  template <int Lanes>
  std::array<double, Lanes> PhaseStepSpreads(DemodState& state, double* const (&rows)[Lanes], int count, double grid,
                                             bool gaussian);
  // Timing criterion sd of one candidate's samples (values are overwritten).
  double TimingCriterionOfSamples(int sd, DemodState& state, double* values, int count, double* more,
                                  int moreCount);
  double EvaluateCarrierCriterion(int ed, DemodState& state, const double* phases, const int* ringOf,
                                  int rings, int c, double frequency);
  // Centre of the smallest criterion (summed over `smoothing` neighbours).
  double SearchTiming(DemodState& state, TimingSearch& search, int sd, int c, int smoothing);
  double SearchFrequency(DemodState& state, CarrierSearch& search, double t, int ed, int c);
  // Carrier criterion 2 of the symbols 0, stride, 2 × stride, ... of the c
  // phases at `frequency`; -1 when the arena has no room.
  double PhaseGridSpread(const DemodState& state, const double* phases, int c, double frequency, int stride);
  // The carrier schedule of a pass: a coarse search, then finer ones.
  double SearchCarrier(DemodState& state, int symbols);
  bool HasPhaseSteps(DemodState& state, double t, int c);
  // QAM amplitude rings of the symbols at t; returns the ring count.
  int ClusterByAmplitude(DemodState& state, double t, int* ringOf, int c);
  double CoarsePskFrequency(DemodState& state, double t, int c);
  double CoarseGmskFrequency(DemodState& state, double t, int c);
  // FSK carrier (radians per symbol) from the frequency over lag working
  // samples; sets the deviation (Hz).
  double EstimateFskFrequency(DemodState& state, double t, double lag, int c);
  double EstimateDriftFromPhase(DemodState& state, const double* steps, int n);
  // Carrier phase at working sample 0; throws 8038 for silent symbols.
  double EstimatePhaseOffset(DemodState& state, int c);
  double EstimateQamPhaseOffset(DemodState& state, int c);
  // Bucket sorts in arena memory (false when it has no room); index, when
  // not null, is permuted with the values. The integer sort buckets by
  // digits of the distance from the smallest value.
  bool SortAscending(double* values, int* index, int n, double lower, double upper);
  bool SortDescending(double* values, int* index, int n, double lower, double upper);
  bool SortIntegers(long long* values, int n);
  // The same for values known to lie in [lowest, highest].
  bool SortIntegersWithin(long long* values, int n, long long lowest, long long highest);
  // Means of the values at or above and below the middle of their range.
  static void TwoLevelMeans(const double* values, int n, double* lower, double* upper);
  // The peak of a circular, triangle-smoothed 64-bin histogram over
  // [0, period), in (-period / 2, period / 2].
  static double PhaseHistogramPeak(const double* values, int n, double period);
  // Small when the values sit in tight clusters on the circle of `period`.
  double ClusterSpread(const double* values, int n, double period);
  // A value of the cluster spread as a whole number of steps (2^18 per unit,
  // truncated toward zero).
  static constexpr double kSpreadScale = 262144.0;
  static long long SpreadStep(double value) { return static_cast<long long>(value * kSpreadScale); }
  // ClusterSpread of values already in steps (lowest and highest among
  // them); sorts the steps in place.
  double SpreadOfSteps(long long* steps, int n, long long lowest, long long highest, double period);

  // The MSK-family reference (CpmReference.cpp).
  struct CpmReferenceRequest {
    int workingSamplesPerSymbol = kDemodWorkingResolution;
    int outputSamplesPerSymbol = 1;
    int sampleCount = 0;  // working samples
    double symbolPeriod = 0.0;
    const double* decisions = nullptr;  // +-1, or 0 for no rotation
    int decisionCount = 0;
    double timing = 0.0;  // first symbol instant, working samples
    int start = 0;        // working sample of the first decision's pulse centre
    double amplitude = 0.0;
    double bt = 0.0;      // of the Gaussian pulse; 0 or less: plain MSK
    int symbolCount = 0;  // reference symbol values wanted
  };
  // The reference waveform (sampleCount / decimation output samples) into
  // refI/refQ and its symbol values into symbolI/Q; returns the waveform
  // length.
  int SynthesizeCpmReference(const CpmReferenceRequest& request, double* symbolI, double* symbolQ,
                             double* refI, double* refQ);
  // The phase pulse q(t) (0 before, 1 after the symbol) of a one-symbol
  // rectangular frequency pulse smoothed by a Gaussian of σT; σ of 0 or
  // less gives the unsmoothed pulse.
  static void GaussianPhasePulse(float* out, const double* times, int n, double T, double sigma);
  // σ of the Gaussian of a BT product (0 for BT of 0 or less).
  static double PulseSigma(double bt);
  // out[k] = π h Σ decisions[i] q(outputTimes[k] − decisionTimes[i]), the
  // decision times ascending.
  static void AccumulatePhase(double* out, const double* decisions, const double* decisionTimes,
                              int decisionCount, double T, double bt, double h,
                              const double* outputTimes, int outputCount);
  // re + j im = Σ M × conj(R).
  static void CorrelateWithReference(double* re, double* im, const double* mI, const double* mQ,
                                     const double* rI, const double* rQ, int n);
  // atan2 with the axes and the origin settled: 0 for (0, 0).
  static double SafeAtan2(double y, double x);

  // The offset-QPSK analyzer's stages (OqpskEstimation.cpp,
  // OqpskAnalyzer.cpp), at 8 working samples per symbol.
  // out_k = in_k × e^(j(frequency / sps × k + phase)) for k in [from, to);
  // out may be the input.
  static void MixFrequency(const double* i, const double* q, double* outI, double* outQ, int from, int to,
                           double sps, double frequency, double phase);
  // The longest stretch (inclusive ends) where the power summed over
  // 2 ceil(sps / 2) + 1 samples stays above its detection level, with gaps
  // of at most ceil(sps) samples and at least ceil(16 sps) samples long;
  // power receives |x|². 0, or 4 without such a stretch.
  int DetectOqpskBurst(const double* i, const double* q, int n, double sps, int* start, int* end,
                       double* power);
  // The correction that removes the carrier: out = in × e^(j(frequency /
  // sps × k − phase)) with frequency in radians per symbol.
  struct OqpskCarrier {
    double frequency = 0.0;
    double phase = 0.0;
  };
  // The strongest bin (1 .. n/2 − 1) of the spectrum of Im((I + jQ)⁴) / 8
  // with the block turned by w radians per sample, its power over the mean
  // bin power and its value.
  struct FourthPowerLine {
    int bin = 1;
    double ratio = 0.0;
    double re = 0.0;
    double im = 0.0;
  };
  FourthPowerLine FindFourthPowerLine(const double* i, const double* q, int n, double w);
  // The carrier of the burst [start, end]: the burst mixed down into
  // outI/outQ (same indices). 0, or 4 for a burst under 1024 samples.
  int EstimateOqpskFrequency(const double* i, const double* q, int start, int end, double sps,
                             double maximumError, double* outI, double* outQ, OqpskCarrier* carrier);
  // The first half-symbol instant (half-symbol samples of the 2-samples-
  // per-symbol block) and the count of half-symbol values stored in the
  // analyzer's arrays (even; I at even, Q at odd positions).
  struct OqpskTiming {
    double timing = 0.0;
    int halfSymbols = 0;
  };
  // Searches the block [from, to) of two samples per symbol; 0, or 1 with
  // fewer than 32 symbols.
  int SearchOqpskTiming(const double* i, const double* q, int from, int to, OqpskTiming* timing);
  // The half-symbol decisions; a burst whose first half-symbol is Q has its
  // half-symbol values turned by j first. 0.
  int ChooseIqOrder(int halfSymbols);
  // Least-squares line intercept + slope × k through arg(M_k conj R_k)
  // (unwrapped); the mean squared residual, or the largest double when a
  // product is 0.
  static double FitLinearPhase(const double* mI, const double* mQ, const double* rI, const double* rQ,
                               int n, double* intercept, double* slope);
  // Scales r (and the waveform) to the RMS of m, both taken without the
  // first 4 and last 3 values; returns that RMS.
  static double NormalizeToReference(const double* mI, const double* mQ, double* rI, double* rQ, int n,
                                     double* waveI, double* waveQ, int waveLength);
  // RMS of the half-symbol values without 2 symbols at the start and 6 at
  // the end.
  static double MeasureOqpskAmplitude(const double* i, const double* q, int halfSymbols);
  struct OqpskFit {
    double timing = 0.0;  // working samples
    double phase = 0.0;   // of M conj R at the first half-symbol
    double slope = 0.0;   // radians per half-symbol
    double gain = 1.0;
    double originI = 0.0;
    double originQ = 0.0;
    double error = 0.0;   // residual phase variance
  };
  // The timing candidate around `timing` whose half-symbol values of the
  // block [from, to) fit the reference best.
  OqpskFit RefineOqpsk(const double* i, const double* q, int from, int to, double timing, int halfSymbols);
  // Advances the timing by whole symbols to the window and counts the
  // symbols up to the window or burst end; 0, or 1 below 16 symbols.
  static int TrimToWindow(int windowStart, int windowEnd, int burstEnd, double* timing, int* firstHalf,
                          int* symbols);

  // The estimation and decision stages the pipeline calls; an engine can
  // replace each.
  // Coarse carrier of the input-rate block, radians per symbol.
  virtual double EstimateCoarseFrequency(DemodState& state, const double* i, const double* q, int n);
  // The timing and carrier searches of a pass over `symbols` symbols of the
  // prepared tracks: timing (from rangeStart), frequency, phase. 0 or -1.
  virtual int SearchTimingAndCarrier(DemodState& state, int symbols, int pass);
  // state.amplitude: QAM the outer level, other rows the RMS.
  virtual void EstimateAmplitude(DemodState& state, const double* i, const double* q, int n);
  // originI/originQ of QAM and PSK symbols; other rows unchanged.
  virtual void EstimateOriginOffset(DemodState& state, const double* i, const double* q, int n);
  // Decides the symbols of the burst on the working signal, shapes them into
  // the reference waveform refI/refQ (output rate) and the reference symbols
  // of the state; frequency and phase become 0. Returns symbolCount.
  virtual int DecideAndReference(DemodState& state, double* refI, double* refQ);
  virtual int MskReference(DemodState& state, double* refI, double* refQ);
  // Fits phase, frequency and origin of the measured symbols to the
  // reference and corrects them; returns the gain.
  virtual double FitSymbols(DemodState& state);
  // i/q: the carrier-removed signal before its fractional delay; the
  // candidates shift it by their offset plus fractionalTiming into the
  // working arrays and sample the symbols there.
  virtual double FitSymbolsWithTiming(float* timingCorrection, DemodState& state, double* i,
                                      double* q, int n, float fractionalTiming);
  // Multiplies the reference waveform around the analysed range by gain.
  virtual void ScaleReference(DemodState& state, double* refI, double* refQ, double gain);
  virtual void AnalyzeFsk(DemodState& state, double* i, double* q, int n);
  virtual void AnalyzeAsk(DemodState& state, double* i, double* q, int n);
  // The offset-QPSK analyzer: 0 or its negative codes.
  virtual int AnalyzeOqpsk(double* i, double* q, double* refI, double* refQ, int n);

  // Throws the text "Interrupt" (caught only by Analyze) once an abort has
  // been requested.
  void CheckAbort() const;
  static void WriteError(const char* message);
  // The conditioning framework's copy of the sampling interval: set to the
  // caller's at each analysis start, divided by the resampling ratio when
  // the signal is brought to the working rate.
  static void SetConditioningInterval(double seconds);
  static void ScaleConditioningInterval(double ratio);

  // Parameters the stages read back and results they write.
  double GetSamplingInterval() const { return m_state.samplingInterval; }
  double GetSymbolPeriod() const { return m_state.symbolPeriod; }
  void GetAnalysisWindow(int* start, int* end) const;
  void SetSymbolOffset(double symbols);
  void SetSymbolAmplitude(double amplitude) { m_state.amplitude = amplitude; }
  void SetOriginOffset(double i, double q);
  void SetDataLength(int symbols) { m_state.symbolCount = symbols; }
  // Copies min(symbolCount, 81920) values of the four arrays into the state
  // (a null source zero-fills); returns the count, 0 when there are no
  // symbols.
  int SetSymbolIQ(const double* measI, const double* measQ, const double* refI,
                  const double* refQ);
  // Copies n doubles, or zero-fills when the source is null.
  static void CopyOrClear(double* to, const double* from, int n);

  ScratchArena& ScratchMemory() { return m_arena; }
  // The current working signal the stages read: the caller's arrays or
  // workI/workQ.
  double* WorkingI() const { return m_signalI; }
  double* WorkingQ() const { return m_signalQ; }
  void SetWorkingSignal(double* i, double* q) {
    m_signalI = i;
    m_signalQ = q;
  }
  DemodState& MutableState() { return m_state; }

  double m_maximumFrequencyError = 30000.0;
  double m_analyzeLength = 0.0;
  DemodState m_state;
  double m_workI[kDemodUpsampledCapacity] = {};
  double m_workQ[kDemodUpsampledCapacity] = {};
  double m_amplitudeTrack[kDemodUpsampledCapacity] = {};
  double m_phaseTrack[kDemodUpsampledCapacity] = {};
  double m_amplitudeSpline[kDemodUpsampledCapacity] = {};
  double m_phaseSpline[kDemodUpsampledCapacity] = {};
  std::unique_ptr<FIRBaseFilter> m_measurementFilter;
  std::unique_ptr<FIRBaseFilter> m_referenceFilter;
  std::unique_ptr<FIRBaseFilter> m_channelFilter;
  float m_measurementParameter = 0.0f;
  float m_referenceParameter = 0.0f;
  float m_channelParameter1 = 0.0f;
  float m_channelParameter2 = 0.0f;
  FIRFilterFactory m_filterFactory;
  std::unique_ptr<PhaseResampler> m_resampler;
  // The working-rate resampler, kept from one analysis to the next while its
  // ratio stays: its filter table is built once per ratio.
  std::unique_ptr<ArbRateResampler> m_workingResampler;
  float m_workingResamplerRatio = 0.0f;
  double* m_signalI = nullptr;
  double* m_signalQ = nullptr;
  OqpskBuffers m_oqpsk;
  bool m_correctionActive = false;
  // The correction spectrum of BuildCorrection on the framework's grid, and
  // whether one was built.
  double m_correctionRe[kFspGridSize] = {};
  double m_correctionIm[kFspGridSize] = {};
  bool m_correctionValid = false;
  int m_decimation = 0;
  int m_outputLength = 0;  // samples of the output waveforms
  bool m_searchFailed = false;  // a criterion or scratch request failed the pass
  float m_inputSamplesPerSymbol = 0.0f;
  double m_symbolTimingOut = 0.0;
  DemodSettings m_settings;
  std::atomic<int> m_busy{0};
  ScratchArena m_arena;
  // Work arrays of RealFft: the packed half-length sequence.
  static constexpr int kRealFftHalfLargest = 65536;
  double m_realFftRe[kRealFftHalfLargest] = {};
  double m_realFftIm[kRealFftHalfLargest] = {};
};

}  // namespace Sorrel
