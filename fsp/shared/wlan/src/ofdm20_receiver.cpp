// The 20 MHz OFDM receiver: tables, preamble searches and their candidates,
// the symbol chain of a packet, the symbols with their decisions, the
// SIGNAL field and the flatness equaliser.

#include "fsp/shared/wlan/ofdm20_receiver.h"

#include <algorithm>
#include <cmath>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

namespace {

using Complex = Ofdm20Receiver::Complex;

// Locates the training sequences of 20 MHz OFDM packets in a signal, fits their timing and
// frequency, and turns the symbols after them into measured and ideal spectra with bit decisions.
// Init builds the reference tables and must run before any search. PreambleSearch passes metric
// minima to ShortTraining or LongTraining; SetPacket then names the long-training segment that
// serves as timing, frequency and flatness reference, and Chain walks the symbols through Symbol,
// Decide and DecodeSignal. Spectra stay in natural bin order while they are fitted, then have
// their halves swapped so that subcarrier k lies at k + 32 of 64.
constexpr double kPi = 3.14159265358979323846;

// The legacy long-training sequence on subcarriers -26 .. 26.
constexpr int8_t kLongSigns[53] = {1, 1,  -1, -1, 1,  1,  -1, 1, -1, 1,  1,  1,  1,  1,  1, -1, -1, 1,
                                   1, -1, 1,  -1, 1,  1,  1,  1, 0,  1,  -1, -1, 1,  1,  -1, 1, -1, 1,
                                   -1, -1, -1, -1, -1, 1, 1,  -1, -1, 1, -1, 1,  -1, 1,  1,  1, 1};
// The short-training signs on subcarriers 4e, e = -6 .. 6 (0 at e = 0).
constexpr int8_t kShortSigns[13] = {1, -1, 1, -1, -1, 1, 0, -1, -1, 1, 1, 1, 1};
constexpr int32_t kPilots[4] = {-21, -7, 7, 21};
constexpr double kPilotValues[4] = {1, 1, 1, -1};

// Coded bit j of the SIGNAL symbol sits at this bin (subcarrier + 32).
constexpr int32_t kSignalBits[48] = {6,  9,  13, 16, 19, 22, 26, 29, 33, 36, 40, 43, 46, 49, 52, 56,
                                     7,  10, 14, 17, 20, 23, 27, 30, 34, 37, 41, 44, 47, 50, 54, 57,
                                     8,  12, 15, 18, 21, 24, 28, 31, 35, 38, 42, 45, 48, 51, 55, 58};
// K = 7, generators 171 and 133 octal with their taps in reversed order.
constexpr int32_t kGenerators[2] = {79, 109};

struct RateRow {
  int32_t rate;  // R1 .. R4, R1 most significant
  int32_t type;
  int32_t dataBits;  // per symbol
};
// Every rate code here is odd, so an even code matches no row and DecodeSignal reports no data
// type.
constexpr RateRow kRates[8] = {{13, 16, 24}, {15, 17, 36}, {5, 18, 48},   {7, 19, 72},
                               {9, 20, 96},  {11, 21, 144}, {1, 22, 192}, {3, 23, 216}};

// Real decisions run from 0 to 63, so -1 marks the bins without one: pilots, subcarrier 0 and the
// unused edges.
constexpr int32_t kNoDecision = -1;  // byte 255
constexpr double kQpsk = 0.7071067811865476;
constexpr double kInvRoot10 = 0.3162277660168379;
constexpr double kInvRoot42 = 0.1543033499620919;
// Gray labels by level index: neighbouring levels differ in one bit, so a slip to the next level
// costs a single bit. Level 2 of 4, for example, has label 3.
constexpr int32_t kGray2[4] = {0, 1, 3, 2};
constexpr int32_t kGray3[8] = {0, 1, 3, 2, 6, 7, 5, 4};

// Natural FFT order: negative subcarriers wrap to the top, so -26 goes to bin 38.
int32_t Bin64(int32_t subcarrier) { return (subcarrier + 64) % 64; }
constexpr bool IsDataType(int32_t t) { return t >= kOfdmData6M && t <= kOfdmData54M; }

// The 16 bins of the short-training arrays onto every fourth of 64.
void SpreadFour(double* a) {
  // Runs downwards so that each source is read before a smaller e overwrites it: a[4] must move to
  // a[16] before a[1] moves to a[4]. The input has to be in shifted order already, which takes the
  // centre from index 8 to 32.
  for (int32_t e = 15; e >= 1; --e) {
    a[4 * e] = a[e];
    a[e] = 0;
  }
  // Clears what the 16-bin stage left between the multiples of four.
  for (int32_t k = 1; k < 64; ++k)
    if (k % 4 != 0) a[k] = 0;
}

// The even bins of 128 onto 64 (shifted order both).
void KeepEven(double* a) {
  // Safe in place going upwards, because the source index 2j is never behind the target j. The
  // centre moves from 64 to 32.
  for (int32_t j = 0; j < 64; ++j) a[j] = a[2 * j];
}

}  // namespace

void Ofdm20Receiver::Init() {
  // 52 tones of this amplitude give the sequence a total power of 1.
  const double l = 1 / std::sqrt(52.0);
  longSequence_.fill(0);
  longSpectrum_.fill(0);
  for (int32_t k = -26; k <= 26; ++k) {
    longSequence_[size_t(Bin64(k))] = kLongSigns[k + 26] * l;
    // The 128-sample window spans two identical 64-sample periods, so subcarrier k falls on bin 2k
    // and the odd bins stay empty.
    longSpectrum_[size_t((2 * k + 128) % 128)] = kLongSigns[k + 26] * l;
  }
  double re[128], im[128];
  for (int32_t k = 0; k < 128; ++k) {
    re[k] = longSpectrum_[size_t(k)].real();
    im[k] = 0;
  }
  fspFftSlotInPlace(-128, re, im);
  for (int32_t j = 0; j < 160; ++j) {
    // The 32 guard samples are the last 32 of the 128-sample body, so j = 0 reads sample 96 and j
    // = 32 reads sample 0.
    const int32_t k = j < 32 ? 96 + j : j - 32;
    longTime_[size_t(j)] = Complex(re[k], im[k]);
  }
  // Twelve tones of value (a, a) have power 2/24 each, again 1 in total.
  const double a = 1 / std::sqrt(24.0);
  shortSequence_.fill(0);
  for (int32_t e = -6; e <= 6; ++e) shortSequence_[size_t((e + 16) % 16)] = Complex(a, a) * double(kShortSigns[e + 6]);
  for (int32_t k = 0; k < 16; ++k) {
    re[k] = shortSequence_[size_t(k)].real();
    im[k] = shortSequence_[size_t(k)].imag();
  }
  fspFftSlotInPlace(-16, re, im);
  for (int32_t j = 0; j < 160; ++j) shortTime_[size_t(j)] = Complex(re[j % 16], im[j % 16]);
  for (int32_t j = 0; j < 160; ++j) {
    longTimeI_[size_t(j)] = longTime_[size_t(j)].real();
    longTimeQ_[size_t(j)] = longTime_[size_t(j)].imag();
    shortTimeI_[size_t(j)] = shortTime_[size_t(j)].real();
    shortTimeQ_[size_t(j)] = shortTime_[size_t(j)].imag();
  }
  // Scrambler x^7 + x^4 + 1 from all ones; output bit 0 is +1.
  uint32_t state = 0x7f;
  for (size_t n = 0; n < polarity_.size(); ++n) {
    const uint32_t bit = ((state >> 6) ^ (state >> 3)) & 1u;
    state = ((state << 1) | bit) & 0x7f;
    polarity_[n] = bit != 0 ? -1 : 1;
  }
  BuildStepTables();
  // Unity until BuildFlatness has a usable long training, so applying the equaliser changes
  // nothing before then.
  equaliser_.fill(1.0);
  normalisedChannel_.fill(1.0);
  SetFftPosition(fftPosition_);
}

// Accepts 0 to 16 samples; anything else returns -1 and keeps the old position and ramp. The ramp
// holds the phase that a shift of p samples gives each of 128 bins, the upper half counted as
// negative subcarriers. With p = 8, bin 4 gets +90 degrees and bin 124 gets -90.
int32_t Ofdm20Receiver::SetFftPosition(int32_t p) {
  if (p < 0 || p > 16) return -1;
  fftPosition_ = p;
  for (int32_t k = 0; k < 128; ++k) {
    const int32_t sub = k < 64 ? k : k - 128;
    fftRamp_[size_t(k)] = std::polar(1.0, 2 * kPi * p * sub / 128);
  }
  return 0;
}

// Keeps the pointer, not a copy, so the segment must outlive its use as reference. The pilot
// polarity restarts here, hence one call per packet before its symbols are made. Null puts Symbol
// back to fitting each symbol on its own with polarity 1.
void Ofdm20Receiver::SetPacket(const WlanSegment* longTraining) {
  polarityIndex_ = 0;
  packet_ = longTraining;
  if (longTraining != nullptr && flatness_) BuildFlatness(*longTraining);
}

// Derives a per-subcarrier correction from the measured long training, which must already be in
// the 64-bin shifted layout that LongTraining leaves. Each value is divided by the rms over the 52
// tones, so the correction evens out the shape and not the overall level.
void Ofdm20Receiver::BuildFlatness(const WlanSegment& lt) {
  double sum = 0;
  for (int32_t k = -26; k <= 26; ++k)
    if (k != 0) sum += lt.measuredI[k + 32] * lt.measuredI[k + 32] + lt.measuredQ[k + 32] * lt.measuredQ[k + 32];
  const double r = std::sqrt(sum * 0.019230769230769232);
  equaliser_.fill(1.0);
  normalisedChannel_.fill(1.0);
  // The negated test also catches NaN, leaving the unity equaliser in place.
  if (!(r > 0)) return;
  for (int32_t k = -26; k <= 26; ++k) {
    if (k == 0) continue;
    const Complex h(lt.measuredI[k + 32], lt.measuredQ[k + 32]);
    // Flipping values with a negative real part removes the training sign without looking it up,
    // leaving the phase within 90 degrees of zero. A tone at -0.8 r becomes 0.8 and gets a
    // correction of 1.25.
    const Complex n = (h.real() < 0 ? -1.0 : 1.0) * h / r;
    normalisedChannel_[size_t(Bin64(k))] = n;
    equaliser_[size_t(Bin64(k))] = n != 0.0 ? 1.0 / n : Complex(1.0);
  }
}

// Training segments are excluded, so the correction never acts on the sequence it was derived
// from.
bool Ofdm20Receiver::FlatnessActive(const WlanSegment& s) const {
  return flatness_ && packet_ != nullptr && (s.signalType == kOfdmSignal || IsDataType(s.signalType));
}

// The table is in natural bin order, so this must run before the halves are swapped. Sizes other
// than 64 are left untouched.
void Ofdm20Receiver::ApplyFlatness(Complex* X, int32_t N) const {
  if (packet_ == nullptr || N != 64) return;
  for (int32_t k = 0; k < 64; ++k) X[k] *= equaliser_[size_t(k)];
}

// Resamples each span to 20 MHz, where s20_ is the input spacing of one sample, and scores how
// well the signal repeats. Non-negative metric values form runs of plausible positions, smaller
// being better, and the minimum of each run becomes one candidate. Returns the number of
// candidates processed, or -1 as soon as one fails.
int32_t Ofdm20Receiver::PreambleSearch(WlanBlockSearch& search, int32_t type, int32_t W, int32_t D) {
  int32_t processed = 0;
  int32_t a = 0, b = 0;
  search.Rewind();
  while (search.NextSpan(a, b, false, nullptr) == 0) {
    if (b - a < int32_t((W + D) * s20_)) continue;
    const int32_t n = int32_t((b - a) / s20_);
    const double origin = a - 0.5 * s20_;
    spanI_.resize(size_t(n));
    spanQ_.resize(size_t(n));
    metric_.resize(size_t(n));
    resampler_.ResampleChannel0(origin, s20_, spanI_.data(), spanQ_.data(), n);
    if (RepetitionMetric(spanI_.data(), spanQ_.data(), metric_.data(), W, D, kMetricThreshold, n) == 0) continue;
    double spanStart = a;
    double minimum = 1e30, best = 0;
    bool have = false;
    auto process = [&]() {
      // The candidate reports how far it reached, and spanStart moves there. The loop below skips
      // positions up to that point, so one preamble is not found twice.
      const int32_t advance = Candidate(spanStart, b, type, best);
      if (advance < 0) return false;
      spanStart += advance;
      ++processed;
      minimum = 1e30;
      have = false;
      return true;
    };
    for (int32_t k = 0; k < n - W - D; ++k) {
      const double t = origin + k * s20_;
      if (t <= spanStart) continue;
      const double v = metric_[size_t(k)];
      if (v >= 0 && v < minimum) {
        minimum = v;
        best = t;
        have = true;
      } else if (v < 0 && have && !process()) {
        return -1;
      }
    }
    // A run that lasts to the end of the span has no negative value to close it, so its minimum is
    // handled here.
    if (have && !process()) return -1;
  }
  return processed;
}

int32_t Ofdm20Receiver::Candidate(double spanStart, double spanEnd, int32_t type, double t) {
  return type == kOfdmShortTraining ? ShortTraining(spanStart, spanEnd, t) : LongTraining(spanStart, spanEnd, t);
}

// Fits one common timing and frequency over the preamble, finds how many 16-sample periods are
// present (5 to 10), and creates a segment for each. Returns the distance from spanStart to the
// end of the last period, or -1 if a segment cannot be created.
int32_t Ofdm20Receiver::ShortTraining(double spanStart, double spanEnd, double t) {
  const double P = 16 * s20_;
  // A scratch segment that carries the shared fit; only the per-period segments below enter list_.
  WlanSegment context{};
  context.signalType = kOfdmShortTraining;
  context.start = t;
  context.secondCount = 160;
  FineFrequency(context, kShortSearch);
  RepetitionFrequency(context, kShortSearch);
  // Eight samples either way is half a period; looking further would only meet the neighbouring
  // repetition. The upper bound keeps five periods inside the span.
  RefineTiming(context, std::max(t - 8 * s20_, spanStart), std::min(t + 8 * s20_, spanEnd - 5 * P), 4,
               shortTimeI_.data(), shortTimeQ_.data());
  for (int32_t r = 0; r < 3; ++r) {
    FineFrequency(context, kShortSearch);
    RepetitionFrequency(context, kShortSearch);
    GridSearch(context, kShortSearch, r);
  }

  // How many periods: the error of one period against the ideal grows
  // beyond a tenth of the way to a three-sample misalignment.
  auto err = [&](double at) { return FitError(at, 0, shortTimeI_.data(), shortTimeQ_.data(), 16, nullptr, nullptr); };
  const double start = context.start;
  const double e0 = err(start), e3 = err(start + 3 * s20_);
  // With e0 = 0.02 and e3 = 0.52 the limit is 0.07.
  const double limit = e0 + 0.1 * (e3 - e0);
  // Five periods from start are taken as given; left and right are the next ones to try on either
  // side.
  double left = start - P, right = start + 5 * P;
  double errLeft = err(left), errRight = err(right);
  int32_t periods = 5;
  for (; periods < 10; ++periods) {
    // Takes the side with the smaller error among those that fit the span. If that one exceeds the
    // limit the other cannot qualify either, so the search stops.
    if (left > spanStart && (right > spanEnd - P || errRight > errLeft)) {
      if (errLeft > limit) break;
      left -= P;
      errLeft = err(left);
    } else {
      if (right > spanEnd - P || errRight > limit) break;
      right += P;
      errRight = err(right);
    }
  }

  double end = start;
  for (int32_t m = 0; m < periods; ++m) {
    // left is the period before the first accepted one, hence m + 1. With start 100, P 16 and no
    // growth to the left, left is 84 and the first segment starts at 100.
    const double at = left + (m + 1) * P;
    WlanSegment* s = list_.Create(at, kOfdmShortTraining, 64, 16, 0);
    if (s == nullptr) return -1;
    s->length = P;
    s->timeBase = s20_;
    s->phaseIncrement = context.phaseIncrement;
    // Advances the shared phase to this period, by 16 increments per period.
    s->phase = context.phase + (at - context.start) / s20_ * context.phaseIncrement;
    for (int32_t k = 0; k < 16; ++k) {
      s->idealI[k] = shortSequence_[size_t(k)].real();
      s->idealQ[k] = shortSequence_[size_t(k)].imag();
      s->chipIdealI[k] = shortTime_[size_t(k)].real();
      s->chipIdealQ[k] = shortTime_[size_t(k)].imag();
    }
    CommonPhase(*s, kShortSegment);
    Spectrum(*s, kShortSegment);
    ScaleSegment(*s);
    // Scaling comes first, while both spectra are still in natural order; SpreadFour needs the
    // swapped order.
    OfdmSwapHalves(s->measuredI, s->measuredQ, 16);
    OfdmSwapHalves(s->idealI, s->idealQ, 16);
    for (double* a : {s->measuredI, s->measuredQ, s->idealI, s->idealQ}) SpreadFour(a);
    end = at + P;
  }
  return int32_t(end) - int32_t(spanStart);
}

// Fits a single segment of 160 samples, the guard and both long periods, searching only two
// samples around t. Returns the distance from spanStart to its end, or -1 if it cannot be created.
int32_t Ofdm20Receiver::LongTraining(double spanStart, double spanEnd, double t) {
  WlanSegment* s = list_.Create(t, kOfdmLongTraining, 128, 160, 0);
  if (s == nullptr) return -1;
  s->length = 160 * s20_;
  s->timeBase = s20_;
  for (int32_t k = 0; k < 128; ++k) {
    s->idealI[k] = longSpectrum_[size_t(k)].real();
    s->idealQ[k] = longSpectrum_[size_t(k)].imag();
  }
  for (int32_t k = 0; k < 160; ++k) {
    s->chipIdealI[k] = longTimeI_[size_t(k)];
    s->chipIdealQ[k] = longTimeQ_[size_t(k)];
  }
  FineFrequency(*s, kLongTraining);
  RepetitionFrequency(*s, kLongTraining);
  RefineTiming(*s, std::max(t - 2 * s20_, spanStart), std::min(t + 2 * s20_, spanEnd), 4, longTimeI_.data(),
               longTimeQ_.data());
  for (int32_t r = 0; r < 3; ++r) {
    FineFrequency(*s, kLongTraining);
    RepetitionFrequency(*s, kLongTraining);
    GridSearch(*s, kLongTraining, r);
  }
  CommonPhase(*s, kLongTraining);
  Spectrum(*s, kLongTraining);
  ScaleSegment(*s);
  OfdmSwapHalves(s->measuredI, s->measuredQ, 128);
  OfdmSwapHalves(s->idealI, s->idealQ, 128);
  // Only even bins carry tones, so both spectra shrink to the 64-bin layout that BuildFlatness
  // reads, and firstCount follows.
  for (double* a : {s->measuredI, s->measuredQ, s->idealI, s->idealQ}) KeepEven(a);
  s->firstCount = 64;
  return int32_t(s->start + s->length) - int32_t(spanStart);
}

// Makes the symbols of a packet within the span, using state to know what comes next. A packet
// that has not ended keeps its state, so a later call can continue it. Returns the end of the last
// symbol, spanEnd if none was made, or -1 on failure.
int32_t Ofdm20Receiver::Chain(int32_t spanStart, int32_t spanEnd, WlanPacketState& state) {
  const double L = 80 * s20_;
  double lastEnd = -1;
  bool ended = false;
  // Makes the symbol at t; false when the packet ends with it or fails.
  auto make = [&](double t, bool& failed) {
    const WlanSegment* current = state.currentSegment;
    const bool afterTraining = current != nullptr && current->signalType == kOfdmLongTraining;
    // The symbol right after long training is taken as SIGNAL whatever expectedType says.
    const int32_t type = afterTraining ? kOfdmSignal : state.expectedType;
    if (type != kOfdmSignal && !IsDataType(type)) {
      ended = true;
      return false;
    }
    WlanSegment* s = Symbol(spanStart, spanEnd, type, t);
    if (s == nullptr) {
      failed = true;
      return false;
    }
    state.currentSegment = s;
    lastEnd = s->start + s->length;
    if (type == kOfdmSignal) {
      const int32_t data = state.autoDetect != 0 ? DecodeSignal(*s, state) : state.fallbackType;
      state.expectedType = data;
      // Only a positive count runs down; the -1 that DecodeSignal sets when it fails never ends a
      // packet here.
      if (!IsDataType(data)) ended = true;
    } else if (state.remainingSymbols > 0 && --state.remainingSymbols == 0) {
      ended = true;
    }
    return !ended;
  };

  bool failed = false;
  if (sync_ && packet_ != nullptr) {
    // With a reference packet the symbols lie back to back, so each starts where the last one
    // ended and no search is needed.
    double t = spanStart;
    while (t + L <= spanEnd && make(t, failed)) t = lastEnd;
  } else {
    const int32_t n = int32_t((spanEnd - spanStart) / s20_);
    if (n >= 80) {
      spanI_.resize(size_t(n));
      spanQ_.resize(size_t(n));
      metric_.resize(size_t(n));
      resampler_.ResampleChannel0(spanStart, s20_, spanI_.data(), spanQ_.data(), n);
      const int32_t positions = n - 80 + 1;
      // Compares the 16 guard samples with the symbol's tail 64 samples later.
      if (RepetitionMetric(spanI_.data(), spanQ_.data(), metric_.data(), 16, 64, kMetricThreshold, n) == 0)
        return spanEnd;
      auto score = [&](int32_t c) {
        double sum = 0;
        // Adds the metric at every 80th position from c, so one start is judged by all the symbols
        // that would follow it. Positions without a match count as the threshold, which penalises
        // a start whose later symbols do not line up.
        for (int32_t k = c; k < positions; k += 80) sum += metric_[size_t(k)] >= 0 ? metric_[size_t(k)] : kMetricThreshold;
        return sum;
      };
      int32_t k = 0;
      while (k < positions) {
        if (metric_[size_t(k)] < 0) {
          ++k;
          continue;
        }
        int32_t best = k;
        double bestScore = score(k);
        for (int32_t j = k + 1; j < positions && metric_[size_t(j)] >= 0; ++j) {
          const double sj = score(j);
          if (sj < bestScore) {
            bestScore = sj;
            best = j;
          }
        }
        if (!make(spanStart + best * s20_, failed)) break;
        // Skips the whole symbol just made, so its guard is not picked again.
        k = best + 80;
      }
    }
  }
  if (failed) return -1;
  if (ended) {
    // Clears the state so that the next call cannot carry on a finished packet.
    state.expectedType = 0;
    state.currentSegment = nullptr;
  }
  return lastEnd < 0 ? spanEnd : int32_t(lastEnd);
}

// Creates and fits one 80-sample symbol, then decides its bits and rebuilds the ideal signal from
// them. With a reference packet it must be called once per symbol in order, because each call
// advances the pilot polarity.
WlanSegment* Ofdm20Receiver::Symbol(double, double, int32_t type, double t) {
  WlanSegment* s = list_.Create(t, type, 64, 80, 64);
  if (s == nullptr) return nullptr;
  s->length = 80 * s20_;
  s->timeBase = s20_;
  symbolPolarity_ = 1;
  if (packet_ != nullptr) {
    // SIGNAL uses entry 0 and data symbols use 1, 2 and so on; the 127th data symbol wraps to 0.
    polarityIndex_ = type == kOfdmSignal ? 0 : (polarityIndex_ >= 126 ? 0 : polarityIndex_ + 1);
    symbolPolarity_ = polarity_[size_t(polarityIndex_)];
  }
  if (sync_ && packet_ != nullptr) {
    const double g0 = packet_->start + 160 * s20_;
    const double L = 80 * s20_;
    // Snaps t to the nearest symbol slot after the long training, so timing errors do not add up.
    // With L = 160, an offset of 325 becomes 320.
    s->start = g0 + L * std::trunc((t - g0) / L + 0.5);
    s->phase = 0;
    s->phaseIncrement = packet_->phaseIncrement;
  } else {
    CoarseFrequency(*s, kSymbols);
    for (int32_t r = 0; r < 3; ++r) {
      FineFrequency(*s, kSymbols, r == 0);
      RepetitionFrequency(*s, kSymbols);
      GridSearch(*s, kSymbols, r);
    }
  }
  CommonPhase(*s, kSymbols);
  Spectrum(*s, kSymbols);
  const double total = Decide(*s, type);
  if (total > 0) {
    // Brings the ideal spectrum to unit power like the training tables. For BPSK the total is 48 +
    // 4 = 52.
    const double scale = 1 / std::sqrt(total);
    for (int32_t k = 0; k < 64; ++k) {
      s->idealI[k] *= scale;
      s->idealQ[k] *= scale;
    }
  }
  // Needs the ideal spectrum in natural order, so it precedes the swap. The 64-sample body goes to
  // 16 .. 79, and its last 16 samples are then copied to the front as guard.
  fspFftSlotCopy(-64, s->idealI, s->idealQ, s->chipIdealI + 16, s->chipIdealQ + 16);
  for (int32_t k = 0; k < 16; ++k) {
    s->chipIdealI[k] = s->chipIdealI[64 + k];
    s->chipIdealQ[k] = s->chipIdealQ[64 + k];
  }
  ScaleSegment(*s);
  OfdmSwapHalves(s->measuredI, s->measuredQ, 64);
  OfdmSwapHalves(s->idealI, s->idealQ, 64);
  // The codes move with the spectra, since kSignalBits indexes them in shifted order.
  OfdmSwapHalvesBytes(s->codes, 64);
  return s;
}

// Picks the nearest constellation point for each data subcarrier from the measured spectrum in
// natural order, filling idealI, idealQ and codes. Returns the summed power of the ideal points,
// pilots included, which Symbol uses for scaling.
double Ofdm20Receiver::Decide(WlanSegment& s, int32_t type) {
  std::fill(s.codes, s.codes + 64, int8_t(kNoDecision));
  std::fill(s.idealI, s.idealI + 64, 0.0);
  std::fill(s.idealQ, s.idealQ + 64, 0.0);
  double pilotPower = 0, total = 0;
  for (int32_t j = 0; j < 4; ++j) {
    const int32_t b = Bin64(kPilots[j]);
    pilotPower += s.measuredI[b] * s.measuredI[b] + s.measuredQ[b] * s.measuredQ[b];
    s.idealI[b] = kPilotValues[j] * symbolPolarity_;
    total += 1;
  }
  const bool qam16 = type == 20 || type == 21, qam64 = type == 22 || type == 23;
  // QAM levels need an amplitude reference, and the pilots supply it since their ideal magnitude
  // is 1. BPSK and QPSK use signs only.
  const double pilotRms = std::sqrt(pilotPower / 4);
  for (int32_t k = -26; k <= 26; ++k) {
    if (k == 0 || k == -21 || k == -7 || k == 7 || k == 21) continue;
    const int32_t b = Bin64(k);
    const double x = s.measuredI[b], y = s.measuredQ[b];
    double a = 0, q = 0;
    int32_t byte = 0;
    if (qam16 || qam64) {
      const int32_t levels = qam64 ? 8 : 4;
      const double scale = qam64 ? kInvRoot42 : kInvRoot10;
      const double unit = scale * pilotRms;
      const int32_t li = OfdmDecideQamAxis(x, unit, levels), lq = OfdmDecideQamAxis(y, unit, levels);
      // Level indices map to odd multiples of scale: for 64-QAM, li = 5 gives 3 * 0.1543 = 0.463.
      // With lq = 0 the code is 8 * 7 + 0 = 56.
      a = (2 * li - (levels - 1)) * scale;
      q = (2 * lq - (levels - 1)) * scale;
      byte = qam64 ? 8 * kGray3[li] + kGray3[lq] : 4 * kGray2[li] + kGray2[lq];
    } else if (type == 18 || type == 19) {
      a = x >= 0 ? kQpsk : -kQpsk;
      q = y >= 0 ? kQpsk : -kQpsk;
      byte = 2 * (x >= 0) + (y >= 0);
    } else {
      a = x >= 0 ? 1 : -1;
      byte = x >= 0;
    }
    s.idealI[b] = a;
    s.idealQ[b] = q;
    s.codes[b] = int8_t(byte);
    total += a * a + q * q;
  }
  return total;
}

// Decodes the 24 SIGNAL bits from the BPSK decisions and returns the data type, or 0 if decoding
// fails or the rate is unknown. Both counts are set to -1 first, so they stay so on those paths.
int32_t Ofdm20Receiver::DecodeSignal(const WlanSegment& s, WlanPacketState& state) {
  state.remainingSymbols = state.lengthField = -1;
  if (decoder_ == nullptr) {
    decoder_ = ConvDecoder::Create(7, 1, 2, kGenerators, 24);
    if (decoder_ == nullptr) return 0;
  }
  uint8_t words[24], bits[24];
  for (int32_t j = 0; j < 24; ++j)
    words[j] = uint8_t(2 * (s.codes[kSignalBits[2 * j]] & 1) + (s.codes[kSignalBits[2 * j + 1]] & 1));
  // The encoder starts each SIGNAL field from zero, and the decoder is reused between packets, so
  // its state is reset first.
  decoder_->SetState(0);
  if (decoder_->Decode(words, bits, 24) != 0) return 0;
  const int32_t rate = (bits[0] << 3) | (bits[1] << 2) | (bits[2] << 1) | bits[3];
  int32_t length = 0;
  // The length has its lowest bit first, unlike the rate code above.
  for (int32_t i = 0; i < 12; ++i) length |= int32_t(bits[5 + i] & 1) << i;
  for (const RateRow& r : kRates) {
    if (r.rate != rate) continue;
    // SERVICE (16 bits), the PSDU and the six tail bits, in whole symbols.
    const int32_t count = (16 + 8 * length + 6 + r.dataBits - 1) / r.dataBits;
    state.ofdmDataType = r.type;
    state.lengthField = state.remainingSymbols = count;
    return r.type;
  }
  return 0;
}

}  // namespace fsp::wlan
