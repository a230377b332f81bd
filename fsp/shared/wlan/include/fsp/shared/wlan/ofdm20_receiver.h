#pragma once

// The 20 MHz OFDM receiver of the 802.11a/b/g build: one receive channel,
// legacy preambles and rates (6 .. 54 Mbit/s), a 64-point FFT at a working
// rate of 20 MHz. It finds short and long trainings by a repetition metric,
// settles the start, phase and frequency of every training field and symbol
// with its own estimators (coarse and fine frequency searches, the
// frequency of a repeating stretch, a grid search on the known tones and a
// timing refinement by a phase-line fit against the ideal time signal),
// makes the segments (short-training periods, long training, SIGNAL and
// data symbols with their decisions) and decodes the SIGNAL field.
//
// Times are in input samples; s20 input samples make one working sample. A
// segment's phaseIncrement is its frequency in radians per working sample.

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/conv_decoder.h"
#include "fsp/shared/wlan/segment.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

class WlanBlockSearch;

class Ofdm20Receiver {
 public:
  using Complex = std::complex<double>;

  // How a kind of segment is processed: the FFT window starts G working
  // samples after the segment start, N-point FFT, M samples, U used bins
  // (U / 2 on either side of DC), known tones every S bins.
  struct Record {
    int32_t G, N, M, U, S;
  };
  static constexpr Record kShortSearch{16, 64, 80, 53, 4};
  static constexpr Record kShortSegment{0, 16, 16, 13, 1};
  static constexpr Record kLongTraining{32, 128, 160, 105, 2};
  static constexpr Record kSymbols{16, 64, 80, 53, 1};

  static constexpr double kMetricThreshold = 0.5;
  static constexpr double kFailedFit = 1e30;

  Ofdm20Receiver(WlanSegmentList& list, const WlanChannelResampler& resampler) : list_(list), resampler_(resampler) {}

  // The reference tables (once).
  void Init();
  // Whether the fine frequency and grid searches may work four doubles to a
  // register where the processor has them (the default): their results are
  // the same to the bit either way, which the tests compare.
  static void UseWideRegisters(bool on);
  // --- Settings at each analysis start ---
  void SetRate(double s20) {
    s20_ = s20;
    packet_ = nullptr;
  }
  void SetFlatness(bool on) { flatness_ = on; }
  void SetSync(bool on) { sync_ = on; }
  // 0, or -1 (nothing changed) for p outside 0..16.
  int32_t SetFftPosition(int32_t p);
  // The packet reference: a long-training segment (restarts the pilot
  // polarity; builds the flatness equaliser when the switch is on), or
  // none (the equaliser keeps its values).
  void SetPacket(const WlanSegment* longTraining);
  const WlanSegment* Packet() const { return packet_; }

  // --- Preamble searches and the segment chain ---
  // The candidates of the spans of the search range: how many were
  // processed, or -1 when a segment could not be made.
  int32_t ShortTrainingSearch(WlanBlockSearch& search) { return PreambleSearch(search, kOfdmShortTraining, 32, 48); }
  int32_t LongTrainingSearch(WlanBlockSearch& search) { return PreambleSearch(search, kOfdmLongTraining, 32, 128); }
  int32_t PreambleSearch(WlanBlockSearch& search, int32_t type, int32_t W, int32_t D);
  // The candidate at time t of a span: the advance of the span start, or -1.
  int32_t Candidate(double spanStart, double spanEnd, int32_t type, double t);
  // The symbols of [spanStart, spanEnd) after a long training: the new
  // position, or -1.
  int32_t Chain(int32_t spanStart, int32_t spanEnd, WlanPacketState& state);
  // One symbol of the expected type at t, or null when it cannot be made.
  WlanSegment* Symbol(double spanStart, double spanEnd, int32_t type, double t);
  // The data signal type of a SIGNAL segment (16..23) with the symbol
  // count into the state, or 0 for a RATE outside the table (count -1).
  int32_t DecodeSignal(const WlanSegment& s, WlanPacketState& state);

  // --- Estimators ---
  // r(k) of the positions k with k + W + D <= n: the normalised error of
  // the stretch W against the one D later after the best common phase, or
  // -1 where it is not below the threshold; the positions below it.
  static int32_t RepetitionMetric(const double* I, const double* Q, double* out, int32_t W, int32_t D,
                                  double threshold, int32_t n);
  void CoarseFrequency(WlanSegment& s, const Record& r);
  // afterCoarse: the coarse search has just run on this segment (its
  // start unchanged since), and its spectra serve the first stage.
  void FineFrequency(WlanSegment& s, const Record& r, bool afterCoarse = false);
  void RepetitionFrequency(WlanSegment& s, const Record& r);
  void GridSearch(WlanSegment& s, const Record& r, int32_t repetition);
  // Error of K = M - 2E samples from t + E s20 against the ideal samples
  // E .. E + K - 1 scaled to their RMS, after the phase line; phase and
  // frequency (when given) are removed first and then receive the fit's
  // corrections.
  // angle[k] = arg ideal[k], step[k] = arg ideal[k] conj(ideal[k - 1]) of
  // the ideal samples a fit compares with (k from 0, as the fit counts).
  struct IdealAngles {
    const double* angle;
    const double* step;
  };
  // angles (of the ideal samples E ..) when given spare working them out
  // again for every call.
  double FitError(double t, int32_t E, const double* idealI, const double* idealQ, int32_t M, double* phase,
                  double* frequency, const IdealAngles* angles = nullptr);
  // The phase line of measured against ideal samples: the weighted error,
  // or kFailedFit (nothing written) with fewer than 8 samples after the
  // leading exact zeros.
  static double PhaseLineFit(const Complex* measured, const Complex* ideal, int32_t count, double* phase,
                             double* frequency, const IdealAngles* angles = nullptr);
  double RefineTiming(WlanSegment& s, double tLo, double tHi, int32_t E, const double* idealI, const double* idealQ);
  void CommonPhase(WlanSegment& s, const Record& r);
  void Spectrum(WlanSegment& s, const Record& r);
  void ScaleSegment(WlanSegment& s);
  // The flatness equaliser from a long-training segment (64 bins, shifted order).
  void BuildFlatness(const WlanSegment& longTraining);

  // The tables (natural order).
  const std::array<Complex, 64>& LongSequence() const { return longSequence_; }
  const std::array<Complex, 160>& LongTimeSignal() const { return longTime_; }
  const std::array<Complex, 16>& ShortSequence() const { return shortSequence_; }
  const std::array<Complex, 160>& ShortTimeSignal() const { return shortTime_; }
  int32_t Polarity(int32_t index) const { return polarity_[size_t(index % 127)]; }
  double SamplesPer20MHz() const { return s20_; }

 private:
  // count working samples from t.
  void Resample(double t, int32_t count, Complex* out) const;
  // The N-point spectrum of N working samples from t with the frequency f
  // removed, for the grid search: the nb bins listed, or all of them when
  // nb is 0 (its spectra at whole positions kept from ResetGridSpectra on,
  // which names the frequency and the bins of the search).
  void GridSpectrum(double t, int32_t N, double f, const int32_t* bins, int32_t nb, Complex* X);
  // The same for bins asked for (nb > 0), their values in their order.
  void GridValues(double t, int32_t N, double f, const int32_t* bins, int32_t nb, Complex* values);
  // The kept whole position below t (slot) and t's fraction a of the way to
  // the next, or false when t is outside them.
  bool GridSlotAt(double t, int32_t nb, size_t& slot, double& a) const;
  // The spectrum kept for slot k, worked out when it is first asked for.
  const Complex* GridSlot(size_t k, int32_t N, double f) {
    const size_t width = size_t(gridBins_ > 0 ? gridBins_ : N);
    const Complex* spectrum = gridSpectra_.data() + k * width;
    return gridFilled_[k] != 0 ? spectrum : FillGridSlot(k, N, f);
  }
  const Complex* FillGridSlot(size_t k, int32_t N, double f);
  // At most kMostCollectedBins bins (those CollectedBins lists).
  void ResetGridSpectra(double centre, int32_t N, double f, const int32_t* bins, int32_t nb);
  // The bins asked for of N samples at one whole position (N even).
  void GridBins(const double* re, const double* im, int32_t N, Complex* out) const;
  static void RemoveFrequency(Complex* x, int32_t n, double f);
  // The forward transform (scaled by 1 / N, N a power of two up to 128)
  // of the searches, on the receiver's own tables: the same spectrum as
  // the library's transform up to rounding.
  void SearchTransform(const Complex* x, int32_t N, double* re, double* im) const;
  void SearchTransform(const Complex* x, int32_t N, Complex* X) const;
  // The powers of the search transform's bins.
  void SearchPowers(const Complex* x, int32_t N, double* P) const;
  // The same of samples given in the transform's bit-reversed order.
  void ReversedSearchPowers(const Complex* x, int32_t N, double* P) const;
  // Its butterfly passes on data in bit-reversed order.
  void SearchButterflies(int32_t N, double* re, double* im) const;
  // Sample k times exp(-j (phase + f k)).
  static void Turn(Complex* x, int32_t n, double phase, double f);
  // The same through a table of the rotations, kept for the next call.
  void TurnFromTable(Complex* x, int32_t n, double phase, double f);
  // Known values of a spectrum by signal type (natural order).
  int32_t Collect(const WlanSegment& s, const Complex* X, int32_t N, Complex* out) const;
  // Collect for a symbol from the values of its CollectedBins, in their order.
  static int32_t CollectSymbol(const WlanSegment& s, const Complex* values, Complex* out);
  // The bins Collect reads for a symbol (its four pilots, and two data
  // tones at 6 Mbit/s), or 0 for the trainings, which read most of the
  // spectrum.
  static constexpr int32_t kMostCollectedBins = 6;
  int32_t CollectedBins(const WlanSegment& s, int32_t N, int32_t* bins) const;
  // Energy where the signal should have none (from the bin powers, bin k
  // read at k + shift round the N of them), and the bins it sums.
  static double EmptyEnergy(const double* P, const Record& r, int32_t shift = 0);
  static int32_t EmptyBins(const Record& r, int32_t* bins);
  // The fine frequency search's Taylor terms: from the stage where they
  // first reach, the empty bins' spectrum of the samples at a frequency
  // offset d from that stage's middle is, up to a common phase, the sum
  // over m < terms of d^m (re[m] + j im[m]) (bins run to an even count).
  static constexpr int32_t kMaxMoments = 16;
  struct FineMoments {
    int32_t terms = 0, bins = 0;
    double re[kMaxMoments][128], im[kMaxMoments][128];
  };
  // The terms from a stage's first frequency (x with it removed), or false
  // when its steps are too wide for them.
  bool BuildFineMoments(const Complex* x, int32_t N, double step, const Record& r, FineMoments& moments) const;
  // The best step of a stage (k + 16) whose middle lies offset from that of
  // the terms; c is the middle of the window.
  static int32_t FineStageFromMoments(const FineMoments& moments, double offset, double step, double c);
  // The first stage of the fine search from the coarse search's powers:
  // the best step + 16.
  int32_t FineStageFromCoarse(const Record& r) const;
  void ApplyFlatness(Complex* X, int32_t N) const;
  bool FlatnessActive(const WlanSegment& s) const;
  double Decide(WlanSegment& s, int32_t type);
  int32_t SymbolPolarity(const WlanSegment& s) const;
  int32_t ShortTraining(double spanStart, double spanEnd, double t);
  int32_t LongTraining(double spanStart, double spanEnd, double t);
  void BuildStepTables();

  WlanSegmentList& list_;
  const WlanChannelResampler& resampler_;
  double s20_ = 1.0;
  bool flatness_ = false, sync_ = false;
  int32_t fftPosition_ = 0;
  const WlanSegment* packet_ = nullptr;
  int32_t polarityIndex_ = 0;
  double symbolPolarity_ = 1;  // the pilot polarity of the symbol being made
  std::array<Complex, 64> longSequence_{};
  std::array<Complex, 128> longSpectrum_{};
  std::array<Complex, 160> longTime_{};
  std::array<Complex, 16> shortSequence_{};
  std::array<Complex, 160> shortTime_{};
  std::array<double, 160> longTimeI_{}, longTimeQ_{}, shortTimeI_{}, shortTimeQ_{};
  std::array<int8_t, 127> polarity_{};
  std::array<Complex, 128> fftRamp_{};
  std::array<Complex, 64> equaliser_{}, normalisedChannel_{};
  std::array<std::array<Complex, 128>, 6> stepTable_{};
  std::unique_ptr<ConvDecoder> decoder_;
  // The grid search's spectra at whole positions of the working arrays:
  // slot k holds position gridBase_ + k when gridFilled_[k]: the gridBins_
  // bins asked for (through the taps of each), or all N when that is 0.
  int64_t gridBase_ = 0;
  int32_t gridBins_ = 0;
  bool gridWhole_ = false;  // a whole number of positions per working sample
  // y's turn exp(-j f n) / N; per bin or pair of bins +-b (the first of a
  // pair is b) the cos and sin of 2 pi b n / N, N each.
  std::vector<double> gridTurnRe_, gridTurnIm_, gridCos_, gridSin_;
  struct GridPair {
    int32_t bin, partner;  // indices into the bins asked for; partner -1: none
  };
  std::vector<GridPair> gridPairs_;
  // The bins and N the pairs and their cos and sin were made for (count -1: none).
  std::array<int32_t, kMostCollectedBins> gridTableBins_{};
  int32_t gridTableN_ = 0, gridTableCount_ = -1;
  // Per bin: its first and last taps and the turn back along the taps.
  struct GridSlide {
    Complex first, last, back;
  };
  std::vector<GridSlide> gridSlide_;
  // exp(-j 2 pi m / 128).
  std::array<Complex, 128> binTurn_{};
  // exp(-j 2 pi n / (32 x 128)): a 32nd of a bin at 128 points (every
  // second one at 64).
  std::array<Complex, 128> coarseTurn_{};
  // The search transforms' bit reversal of 128 points (that of fewer is it
  // shifted down).
  std::array<int32_t, 128> searchBitReverse_{};
  // Where sample n of an N-point search transform stands in its bit-reversed
  // order: N is a power of two up to 128, and the reversal of fewer bits is
  // that of 128 shifted down.
  int32_t ReversedIndex(int32_t n, int32_t N) const {
    return searchBitReverse_[size_t(n)] >> (7 - __builtin_ctz(uint32_t(N)));
  }
  std::vector<Complex> gridSpectra_;
  std::vector<uint8_t> gridFilled_;
  // The coarse search's powers (32 per bin fraction, N each) and its best
  // 32nd of a bin (32 bin + fraction).
  std::vector<double> coarsePowers_;
  int32_t coarseN_ = 0, coarseBest_ = 0;
  // The first fine-search stage's powers of k = -15 .. -1 (128 each).
  std::vector<double> finePowers_;
  std::vector<Complex> work_, span_;
  std::vector<double> idealAngle_, idealStep_;  // RefineTiming's IdealAngles
  // TurnFromTable's rotations and what they were made for.
  std::vector<Complex> turnTable_;
  int32_t turnCount_ = -1;
  double turnPhase_ = 0, turnFrequency_ = 0;
  std::vector<double> metric_, spanI_, spanQ_;
  mutable std::vector<double> workI_, workQ_;
};

}  // namespace fsp::wlan
