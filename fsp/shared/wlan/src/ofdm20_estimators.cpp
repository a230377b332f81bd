// The estimators of the 20 MHz OFDM receiver: the repetition metric, the
// frequency searches, the grid search on the known tones, the phase-line
// fit with the timing refinement built on it, the common phase, the
// spectrum and the scaling of a segment.

#include <algorithm>
#include <bit>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>

#include "conditioning/fft_radix2.h"
#include "conditioning/radix2.h"
#include "conditioning/radix2_vectors.h"
#include "cpu/features.h"
#include "fsp/atan2_batch.h"
#include "fsp/shared/wlan/ofdm20_receiver.h"

namespace fsp::wlan {

namespace {

using Complex = Ofdm20Receiver::Complex;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFirstStep = kPi / 1024;  // stage 0 of the fine search at N = 128
constexpr int32_t kPilots[4] = {-21, -7, 7, 21};
constexpr double kPilotSigns[4] = {1, 1, 1, -1};
constexpr int32_t kMaxFit = 160;

// Two doubles in one register (the baseline processor's vector), and four
// (AVX's, for the code built for it and chosen at run time).
typedef double Pair __attribute__((vector_size(16)));
using fsp::radix2::LoadQuad;
using fsp::radix2::Quad;
using fsp::radix2::StoreQuad;

Complex Product(Complex a, Complex b);

// The search transforms' sine tables (64 and 128 points) and the twiddles of
// every size up to 128 copied out of them once per process: the tables are
// the same for every receiver, and a transform of a few dozen points spent
// a tenth of its instructions copying its twiddles.
class SearchTwiddles {
 public:
  SearchTwiddles() {
    fspMakeSinTable(64, sine64_.data());
    fspMakeSinTable(128, sine128_.data());
    for (int32_t log = 1; log <= 7; ++log)
      prepared_[size_t(log)] = fspMakeButterflyTwiddles(1 << log, Sine(log), Shift(log));
  }
  ~SearchTwiddles() {
    for (FspButterflyTwiddles* t : prepared_) fspFreeButterflyTwiddles(t);
  }
  SearchTwiddles(const SearchTwiddles&) = delete;
  SearchTwiddles& operator=(const SearchTwiddles&) = delete;

  // The forward butterflies of N = 2 .. 128 points (a power of two).
  void Butterflies(int32_t N, double* re, double* im) const {
    const int32_t log = __builtin_ctz(uint32_t(N));
    if (const FspButterflyTwiddles* t = prepared_[size_t(log)]; t != nullptr)
      fspFftSlotButterfliesWith(*t, re, im, false);
    else  // no memory for them: the same transform from the table
      fspFftSlotButterflies(N, re, im, false, Sine(log), Shift(log));
  }

 private:
  // 64 points have a sine table of their own, the others read the one of
  // 128 points with a stride.
  const double* Sine(int32_t log) const { return log == 6 ? sine64_.data() : sine128_.data(); }
  static int32_t Shift(int32_t log) { return log == 6 ? 0 : 7 - log; }

  std::array<double, 80> sine64_{};
  std::array<double, 160> sine128_{};
  std::array<FspButterflyTwiddles*, 8> prepared_{};
};

const SearchTwiddles& SharedSearchTwiddles() {
  static const SearchTwiddles twiddles;
  return twiddles;
}

// Room for n complex values that the code writes before it reads them:
// an array of std::complex sets every element to zero first, a store
// per element that a search running per candidate pays for nothing.
template <size_t n>
struct ComplexScratch {
  alignas(Complex) unsigned char bytes[n * sizeof(Complex)];
  Complex* data() { return reinterpret_cast<Complex*>(bytes); }
};

// Whether the searches use four-double registers: where the processor has
// them, unless switched off. Read by every receiver on any thread, written
// only by the switch: an atomic, read without ordering.
std::atomic<bool>& WideRegisterSwitch() {
  static std::atomic<bool> on{cpu::HasAvx()};
  return on;
}

bool WideRegisters() { return WideRegisterSwitch().load(std::memory_order_relaxed); }

double Wrap(double d, double about) {
  while (d - about > kPi) d -= 2 * kPi;
  while (d - about <= -kPi) d += 2 * kPi;
  return d;
}

}  // namespace

void Ofdm20Receiver::UseWideRegisters(bool on) {
  WideRegisterSwitch().store(on && cpu::HasAvx(), std::memory_order_relaxed);
}

void Ofdm20Receiver::Resample(double t, int32_t count, Complex* out) const {
  workI_.resize(size_t(std::max(count, 1)));
  workQ_.resize(size_t(std::max(count, 1)));
  resampler_.ResampleChannel0(t, s20_, workI_.data(), workQ_.data(), count);
  for (int32_t k = 0; k < count; ++k) out[k] = Complex(workI_[size_t(k)], workQ_[size_t(k)]);
}

void Ofdm20Receiver::RemoveFrequency(Complex* x, int32_t n, double f) {
  if (f == 0) return;
  Turn(x, n, 0.0, f);
}

void Ofdm20Receiver::Turn(Complex* x, int32_t n, double phase, double f) {
  // The rotation carried from sample to sample (n is at most a few hundred).
  const Complex step = std::polar(1.0, -f);
  Complex r = std::polar(1.0, -phase);
  for (int32_t k = 0; k < n; ++k) {
    x[k] = Product(x[k], r);
    r = Product(r, step);
  }
}

namespace {

// a b as written out: the product the library's complex multiply gives for
// finite values, without its checks for infinities.
Complex Product(Complex a, Complex b) {
  return Complex(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// x[k] = Product(x[k], t[k]) for k < n, two products to a register with
// AVX: the same products (the real part a - b as a + (-b), the imaginary
// part's two terms added the other way round), so the same values.

__attribute__((target("avx"))) void MultiplyEachAvx(Complex* x, const Complex* t, int32_t n) {
  int32_t k = 0;
  for (; k + 1 < n; k += 2) {
    Quad a, b;
    LoadQuad(a, reinterpret_cast<const double*>(x + k));
    LoadQuad(b, reinterpret_cast<const double*>(t + k));
    const Quad real = __builtin_shufflevector(b, b, 0, 0, 2, 2), imag = __builtin_shufflevector(b, b, 1, 1, 3, 3);
    const Quad swapped = __builtin_shufflevector(a, a, 1, 0, 3, 2);
    const Quad sign = {-1.0, 1.0, -1.0, 1.0};
    const Quad y = a * real + sign * (swapped * imag);
    StoreQuad(reinterpret_cast<double*>(x + k), y);
  }
  for (; k < n; ++k) x[k] = Product(x[k], t[k]);
}

void MultiplyEach(Complex* x, const Complex* t, int32_t n, bool wide) {
  if (wide) return MultiplyEachAvx(x, t, n);
  for (int32_t k = 0; k < n; ++k) x[k] = Product(x[k], t[k]);
}

// Forward N-point transform (scaled by 1/N) of x into X.
void Transform(const Complex* x, int32_t N, Complex* X) {
  double re[128], im[128];
  for (int32_t k = 0; k < N; ++k) {
    re[k] = x[k].real();
    im[k] = x[k].imag();
  }
  fspFftSlotInPlace(N, re, im);
  for (int32_t k = 0; k < N; ++k) X[k] = Complex(re[k], im[k]);
}

// The squared deviations of the values from their mean.
[[gnu::always_inline]] inline double Spread(const Complex* v, int32_t n) {
  if (n < 1) return 0;
  Complex mean = 0;
  for (int32_t j = 0; j < n; ++j) mean += v[j];
  // A power of two divides exactly as its reciprocal multiplies (the four
  // pilots: no division per candidate of the grid search).
  if ((n & (n - 1)) == 0)
    mean *= 1.0 / double(n);
  else
    mean /= double(n);
  double s = 0;
  for (int32_t j = 0; j < n; ++j) s += std::norm(v[j] - mean);
  return s;
}

// The bin of a subcarrier in an N-point spectrum (N a power of two: the
// mask is the remainder, also below zero, with no division).
int32_t Bin(int32_t subcarrier, int32_t N) { return (subcarrier * N / 64) & (N - 1); }

}  // namespace

void Ofdm20Receiver::TurnFromTable(Complex* x, int32_t n, double phase, double f) {
  // The fits of a timing search turn their samples alike: the rotations
  // Turn carries from sample to sample, kept while phase, frequency and
  // count stay the same (bit for bit).
  const bool same = n == turnCount_ && std::bit_cast<uint64_t>(phase) == std::bit_cast<uint64_t>(turnPhase_) &&
                    std::bit_cast<uint64_t>(f) == std::bit_cast<uint64_t>(turnFrequency_);
  if (!same) {
    turnTable_.resize(size_t(std::max(n, 0)));
    const Complex step = std::polar(1.0, -f);
    Complex r = std::polar(1.0, -phase);
    for (int32_t k = 0; k < n; ++k) {
      turnTable_[size_t(k)] = r;
      r = Product(r, step);
    }
    turnCount_ = n;
    turnPhase_ = phase;
    turnFrequency_ = f;
  }
  MultiplyEach(x, turnTable_.data(), n, WideRegisters());
}

void Ofdm20Receiver::SearchTransform(const Complex* x, int32_t N, double* re, double* im) const {
  // The searches compare energies and spreads between candidates, so their
  // transforms need not be those of the measured spectrum to the last bit:
  // the receiver's own tables (no lookup, no twiddles copied per call) and
  // the bit reversal folded into the copy in.
#pragma GCC unroll 8
  for (int32_t n = 0; n < N; ++n) {
    const int32_t at = ReversedIndex(n, N);
    re[at] = x[n].real();
    im[at] = x[n].imag();
  }
  SearchButterflies(N, re, im);
}

void Ofdm20Receiver::SearchTransform(const Complex* x, int32_t N, Complex* X) const {
  double re[128], im[128];
  SearchTransform(x, N, re, im);
  for (int32_t k = 0; k < N; ++k) X[k] = Complex(re[k], im[k]);
}

namespace {

// The powers of N bins given as real and imaginary parts.
void BinPowers(const double* re, const double* im, int32_t N, double* P) {
  for (int32_t k = 0; k + 1 < N; k += 2) {
    Pair vr, vi;
    __builtin_memcpy(&vr, re + k, sizeof vr);
    __builtin_memcpy(&vi, im + k, sizeof vi);
    const Pair p = vr * vr + vi * vi;
    __builtin_memcpy(P + k, &p, sizeof p);
  }
  if (N % 2 != 0) P[N - 1] = re[N - 1] * re[N - 1] + im[N - 1] * im[N - 1];
}

}  // namespace

void Ofdm20Receiver::SearchPowers(const Complex* x, int32_t N, double* P) const {
  double re[128], im[128];
  SearchTransform(x, N, re, im);
  BinPowers(re, im, N, P);
}

void Ofdm20Receiver::ReversedSearchPowers(const Complex* x, int32_t N, double* P) const {
  double re[128], im[128];
  for (int32_t n = 0; n < N; ++n) {
    re[n] = x[n].real();
    im[n] = x[n].imag();
  }
  SearchButterflies(N, re, im);
  BinPowers(re, im, N, P);
}

void Ofdm20Receiver::SearchButterflies(int32_t N, double* re, double* im) const {
  SharedSearchTwiddles().Butterflies(N, re, im);
}

namespace {

// Whether r = max(Y + E - 2 Re(conj(u) P), 0) / E with |u| = 1, as the
// repetition metric works it out, is sure to come out at or above the
// threshold (E > 0): Re(conj(u) P) <= |P|, so r >= (Y + E - 2 |P|) / E,
// and with A = Y + E - threshold E the margins below (a ten-thousandth in
// A^2 against 4 |P|^2, a millionth of Y + E in A) exceed the rounding of
// either side many times over. Most positions outside a repetition are
// settled by it without the magnitude of C and its divisions; NaNs and
// infinities never are.
[[gnu::always_inline]] inline bool SurelyNotBelow(Complex P, double E, double Y, double threshold) {
  const double A = Y + E - threshold * E;
  const double p2 = P.real() * P.real() + P.imag() * P.imag();
  return A > 1e-6 * (Y + E) && A * A > 4.0004 * p2;
}

}  // namespace

int32_t Ofdm20Receiver::RepetitionMetric(const double* I, const double* Q, double* out, int32_t W, int32_t D,
                                         double threshold, int32_t n) {
  const int32_t positions = n - W - D + 1;
  if (positions < 1) return 0;
  if (W < 1) {  // an empty stretch: no energy anywhere
    std::fill(out, out + positions, -1.0);
    return 0;
  }
  auto x = [&](int32_t k) { return Complex(I[k], Q[k]); };
  Complex C = 0, P = 0;
  double E = 0, Y = 0;
  // Each position's terms are worked out as it enters the stretch and kept
  // (W of them, round) until it leaves: taking away the same values adds
  // their negatives, as working them out again would.
  struct Terms {
    Complex c, p;
    double e, y;
  };
  std::vector<Terms> kept(size_t(std::max(W, 1)));
  // Position k's stretch starts in slot k % W: the slot the position
  // leaving it frees is the one the position entering it takes.
  auto add = [&](int32_t k, size_t slot) {
    const Complex a = x(k), b = x(k + D);
    const double p = std::max(std::norm(a), 1e-30);
    Terms& t = kept[slot];
    t = Terms{b * std::conj(a) / std::sqrt(p), b * std::conj(a), std::norm(a), std::norm(b)};
    C += t.c;
    P += t.p;
    E += t.e;
    Y += t.y;
  };
  auto remove = [&](size_t slot) {
    const Terms& t = kept[slot];
    C -= t.c;
    P -= t.p;
    E -= t.e;
    Y -= t.y;
  };
  for (int32_t i = 0; i < W; ++i) add(i, size_t(i));
  int32_t below = 0;
  size_t slot = 0;  // (k - 1) % W
  for (int32_t k = 0; k < positions; ++k) {
    if (k > 0) {
      remove(slot);
      add(k + W - 1, slot);
      if (++slot == size_t(W)) slot = 0;
    }
    double r = -1;
    if (E > 0 && !SurelyNotBelow(P, E, Y, threshold)) {
      const double c = std::abs(C);
      const Complex u = c > 0 ? C / c : Complex(1, 0);
      r = std::max(Y + E - 2 * (std::conj(u) * P).real(), 0.0) / E;
    }
    out[k] = r >= 0 && r < threshold ? r : -1;
    if (out[k] >= 0) ++below;
  }
  return below;
}

namespace {

// EmptyEnergy with bin k's power read as p(k).
template <typename Read>
[[gnu::always_inline]] inline double EmptyEnergyOf(const Ofdm20Receiver::Record& r, Read p) {
  const int32_t N = r.N, h = r.U / 2;
  double e = 0;
  for (int32_t k = h + 1; k <= N / 2 - 1; ++k) e += p(k) + p(N - k);
  if (r.S >= 2) {
    e += p(0);
    for (int32_t k = 1; k <= h - 1; ++k)
      if (k % r.S != 0) e += p(k) + p(N - k);
  }
  return e;
}

}  // namespace

double Ofdm20Receiver::EmptyEnergy(const double* P, const Record& r, int32_t shift) {
  if (shift == 0) return EmptyEnergyOf(r, [&](int32_t k) { return P[k]; });
  const int32_t wrap = r.N - 1;
  return EmptyEnergyOf(r, [&](int32_t k) { return P[(k + shift) & wrap]; });
}

void Ofdm20Receiver::CoarseFrequency(WlanSegment& s, const Record& r) {
  const int32_t N = r.N;
  ComplexScratch<128> xRoom;
  Complex* const x = xRoom.data();
  Resample(s.start + (r.G / 2) * s20_, N, x);
  const int32_t b = (r.U - 1) / 2;
  const int32_t first = b + 1, last = N - b - 1;
  double best = 1e30;
  const double fraction = 2 * kPi / (32.0 * N);
  // The powers are kept for the first stage of the fine search after it.
  // (only once a best has been found: with no number below 1e30 the
  // frequency stays where it was, off the 32nds).
  coarsePowers_.resize(size_t(32) * size_t(N));
  coarseN_ = 0;
  // The samples and their turns in the transform's bit-reversed order (the
  // turn is per sample): each transform starts from a plain copy.
  ComplexScratch<128> reversedRoom, turnRoom;
  Complex* const reversed = reversedRoom.data();
  Complex* const turn = turnRoom.data();
  for (int32_t n = 0; n < N; ++n) {
    const int32_t at = ReversedIndex(n, N);
    reversed[at] = x[n];
    turn[at] = coarseTurn_[size_t(n * (128 / N))];
  }
  for (int32_t q = 0; q < 32; ++q) {
    // Each q turns the samples on by another 32nd of a bin (a table, not a
    // rotation carried from sample to sample).
    if (q > 0) MultiplyEach(reversed, turn, N, WideRegisters());
    double* P = coarsePowers_.data() + size_t(q) * size_t(N);
    ReversedSearchPowers(reversed, N, P);
    // The window of empty bins slides round the spectrum: its bins are
    // read modulo N, a power of two (no division per step).
    const int32_t wrap = N - 1;
    double e = 0;
    for (int32_t k = first; k <= last; ++k) e += P[k & wrap];
    for (int32_t i = 0; i < N; ++i) {
      if (i > 0) e += P[(last + i) & wrap] - P[(first + i - 1) & wrap];
      if (e < best) {
        best = e;
        const int32_t signedBin = i < N / 2 ? i : i - N;
        s.phaseIncrement = signedBin * 2 * kPi / N + q * fraction;
        coarseBest_ = 32 * i + q;
        coarseN_ = N;
      }
    }
  }
}

int32_t Ofdm20Receiver::FineStageFromCoarse(const Record& r) const {
  // The first stage's steps are two 32nds of a bin from the coarse result
  // (bin i and 32nd q): step k turns the samples by 32 i + q + 2 k 32nds of
  // a bin, that is w whole bins and a 32nd q', whose spectrum is that of
  // q' moved down by w bins. The best k + 16.
  const int32_t N = r.N;
  int32_t bins[128];
  const int32_t nb = EmptyBins(r, bins);
  double best = 1e30;
  int32_t kBest = 0;
  for (int32_t k = -15; k <= 15; ++k) {
    const int32_t u = coarseBest_ + 2 * k + 32 * N;  // made positive: whole turns change nothing
    const int32_t w = u / 32 % N;
    const double* P = coarsePowers_.data() + size_t(u % 32) * size_t(N);
    double e = 0;
    for (int32_t j = 0; j < nb; ++j) e += P[(bins[j] + w) & (N - 1)];  // N a power of two
    if (e < best) {
      best = e;
      kBest = k;
    }
  }
  return kBest + 16;
}

int32_t Ofdm20Receiver::EmptyBins(const Record& r, int32_t* bins) {
  const int32_t N = r.N, h = r.U / 2;
  int32_t n = 0;
  for (int32_t k = h + 1; k <= N / 2 - 1; ++k) bins[n++] = k, bins[n++] = N - k;
  if (r.S >= 2) {
    bins[n++] = 0;
    for (int32_t k = 1; k <= h - 1; ++k)
      if (k % r.S != 0) bins[n++] = k, bins[n++] = N - k;
  }
  return n;
}

namespace {

// Taylor terms of exp(-j d (n - c)) that a reach |d| (N - 1) / 2 needs
// before the next falls below 1e-17 of the first (at most kMost).
int32_t TermsFor(double reach, int32_t most) {
  int32_t terms = 1;
  for (double term = 1; term > 1e-17 && terms < most; ++terms) term *= reach / terms;
  return terms;
}

}  // namespace

bool Ofdm20Receiver::BuildFineMoments(const Complex* x, int32_t N, double step, const Record& r,
                                      FineMoments& moments) const {
  // The spectra of the stages from this one on are those of x_n exp(-j d
  // n), with x at this stage's middle frequency and d within 16 of its
  // steps of it (the later stages, each 16 times finer, stay inside). About
  // the middle c of the window, exp(-j d (n - c)) = sum over m of (-j d)^m /
  // m! (n - c)^m: with A_m the spectrum of (n - c)^m x_n, the spectrum at d
  // is exp(-j d c) times sum over m of d^m (-j)^m / m! A_m, and the common
  // factor leaves the bin powers alone. The terms fall below 1e-17 of the
  // first within a few m once the steps are small, and then a few
  // transforms serve all of the stages. False when more terms than
  // kMaxMoments would be needed.
  const double c = (N - 1) / 2.0;
  const int32_t terms = TermsFor(16 * step * c, kMaxMoments);
  if (terms >= kMaxMoments) return false;
  int32_t bins[128];
  const int32_t nb = EmptyBins(r, bins);
  // The weighted samples (x at the middle frequency, times (n - c)^m) and
  // the empty bins of their spectra times (-j)^m / m!, per m; the bins run
  // to an even count, the last one empty when nb is odd. The samples and
  // their weights are kept in the transform's bit-reversed order (the
  // weighting is per sample), so each transform starts from a plain copy.
  double wr[128], wi[128], re[128], im[128];
  double weight[128];  // n - c
  const Complex middle = std::polar(1.0, -15 * step);
  Complex turn = 1;
  for (int32_t n = 0; n < N; ++n, turn *= middle) {
    const Complex y = x[n] * turn;
    const int32_t at = ReversedIndex(n, N);
    wr[at] = y.real();
    wi[at] = y.imag();
    weight[at] = n - c;
  }
  moments.terms = terms;
  moments.bins = nb + nb % 2;
  double factor = 1;  // 1 / m!
  for (int32_t m = 0; m < terms; ++m) {
    if (m > 0) {
      for (int32_t n = 0; n + 1 < N; n += 2) {
        Pair vr, vi, w;
        __builtin_memcpy(&vr, wr + n, sizeof vr);
        __builtin_memcpy(&vi, wi + n, sizeof vi);
        __builtin_memcpy(&w, weight + n, sizeof w);
        vr *= w;
        vi *= w;
        __builtin_memcpy(wr + n, &vr, sizeof vr);
        __builtin_memcpy(wi + n, &vi, sizeof vi);
      }
      if (N % 2 != 0) wr[N - 1] *= weight[N - 1], wi[N - 1] *= weight[N - 1];
      factor /= m;
    }
    std::copy(wr, wr + N, re);
    std::copy(wi, wi + N, im);
    SearchButterflies(N, re, im);
    // (-j)^m: 1, -j, -1, j.
    const double pr = m % 2 == 0 ? (m % 4 == 0 ? factor : -factor) : 0.0;
    const double pi = m % 2 == 1 ? (m % 4 == 1 ? -factor : factor) : 0.0;
    for (int32_t b = 0; b < nb; ++b) {
      const double vr = re[bins[b]], vi = im[bins[b]];
      moments.re[m][b] = vr * pr - vi * pi;
      moments.im[m][b] = vr * pi + vi * pr;
    }
    if (nb % 2 != 0) moments.re[m][nb] = moments.im[m][nb] = 0;
  }
  return true;
}

namespace {

constexpr int32_t kMostTerms = 16;  // Ofdm20Receiver::kMaxMoments

// The polynomial of kTerms coefficients (per lane of V) at +d and -d,
// p(+-d) = even(d^2) +- d odd(d^2) by Horner's rule: the real and imaginary
// parts at +d into pr, pi and at -d into mr, mi.
template <typename V, int32_t kTerms>
[[gnu::always_inline]] inline void HornerPlusMinus(const V* cr, const V* ci, double d, V& pr, V& pi, V& mr, V& mi) {
  constexpr int32_t lastEven = (kTerms - 1) & ~1, lastOdd = kTerms >= 2 ? ((kTerms - 2) | 1) : -1;
  const double d2 = d * d;
  V er = cr[lastEven], ei = ci[lastEven];
#pragma GCC unroll 16
  for (int32_t m = lastEven - 2; m >= 0; m -= 2) {
    er = cr[m] + d2 * er;
    ei = ci[m] + d2 * ei;
  }
  V orr = {}, oi = {};
  if constexpr (lastOdd > 0) {
    orr = cr[lastOdd], oi = ci[lastOdd];
#pragma GCC unroll 16
    for (int32_t m = lastOdd - 2; m >= 1; m -= 2) {
      orr = cr[m] + d2 * orr;
      oi = ci[m] + d2 * oi;
    }
  }
  pr = er + d * orr, pi = ei + d * oi, mr = er - d * orr, mi = ei - d * oi;
}

// The Taylor shift of the coefficients 0 .. all - 1 by offset: pass i
// settles the coefficient of d^i, and only the first `terms` are wanted.
template <typename V>
[[gnu::always_inline]] inline void TaylorShift(V* cr, V* ci, int32_t all, int32_t terms, double offset) {
  for (int32_t i = 0; i < terms && i + 1 < all; ++i)
    for (int32_t m = all - 2; m >= i; --m) {
      cr[m] += offset * cr[m + 1];
      ci[m] += offset * ci[m + 1];
    }
}

// The energies of the pair of bins in each lane pair of v onto acc, pair
// after pair.
[[gnu::always_inline]] inline void AddPairs(Pair& acc, Pair v) { acc += v; }
[[gnu::always_inline]] inline void AddPairs(Pair& acc, const Quad& v) {
  acc += Pair{v[0], v[1]};
  acc += Pair{v[2], v[3]};
}

// The energies of the steps +-k step (k = 0 .. 15) of the moments' pairs
// of bins first .. first + count - 1, as many to a register as V holds
// pairs (count a multiple of that): the polynomials in d moved by offset
// (a Taylor shift) and cut to their first kTerms coefficients, then
// p(+-d) = even(d^2) +- d odd(d^2) by Horner's rule, added pair of bins
// after pair of bins into plus[k] and minus[k]. Each lane's operations are
// the same in either width. The number of terms is fixed per instance, so
// the rule runs with no loop of its own.
template <typename V, int32_t kTerms>
[[gnu::always_inline]] inline void StepEnergiesOf(const double (*re)[128], const double (*im)[128], int32_t all,
                                                  double offset, int32_t first, int32_t count, double step,
                                                  Pair* plus, Pair* minus) {
  constexpr int32_t kPairs = int32_t(sizeof(V) / sizeof(Pair));
  for (int32_t b = first; b < first + count; b += kPairs) {
    V cr[kMostTerms], ci[kMostTerms];
    for (int32_t m = 0; m < all; ++m) {
      __builtin_memcpy(&cr[m], &re[m][2 * b], sizeof(V));
      __builtin_memcpy(&ci[m], &im[m][2 * b], sizeof(V));
    }
    if (offset != 0) TaylorShift(cr, ci, all, kTerms, offset);
    for (int32_t k = 0; k <= 15; ++k) {
      V pr, pi, mr, mi;
      HornerPlusMinus<V, kTerms>(cr, ci, k * step, pr, pi, mr, mi);
      AddPairs(plus[k], pr * pr + pi * pi);
      AddPairs(minus[k], mr * mr + mi * mi);
    }
  }
}

using StepEnergyKernel = void (*)(const double (*)[128], const double (*)[128], int32_t, double, int32_t, int32_t,
                                  double, Pair*, Pair*);

// StepEnergiesOf a pair of bins to a register (the baseline) and two (AVX).
struct PairSteps {
  template <int32_t kTerms>
  static void Run(const double (*re)[128], const double (*im)[128], int32_t all, double offset, int32_t first,
                  int32_t count, double step, Pair* plus, Pair* minus) {
    StepEnergiesOf<Pair, kTerms>(re, im, all, offset, first, count, step, plus, minus);
  }
};
struct QuadSteps {
  template <int32_t kTerms>
  __attribute__((target("avx"))) static void Run(const double (*re)[128], const double (*im)[128], int32_t all,
                                                 double offset, int32_t first, int32_t count, double step,
                                                 Pair* plus, Pair* minus) {
    StepEnergiesOf<Quad, kTerms>(re, im, all, offset, first, count, step, plus, minus);
  }
};

// A width's kernels for 1 .. kMaxMoments terms, at index terms - 1.
template <typename Width, int32_t... kTerms>
constexpr std::array<StepEnergyKernel, sizeof...(kTerms)> StepEnergyTable(std::integer_sequence<int32_t, kTerms...>) {
  return {&Width::template Run<kTerms + 1>...};
}
constexpr auto kPairStepEnergies = StepEnergyTable<PairSteps>(std::make_integer_sequence<int32_t, kMostTerms>{});
constexpr auto kQuadStepEnergies = StepEnergyTable<QuadSteps>(std::make_integer_sequence<int32_t, kMostTerms>{});

}  // namespace

int32_t Ofdm20Receiver::FineStageFromMoments(const FineMoments& moments, double offset, double step, double c) {
  // The stage's 31 steps k step from its middle, offset from the middle of
  // the moments: the polynomials in d moved to the stage's middle (a
  // Taylor shift) and cut to the terms the stage's own reach needs; the
  // energies by Horner's rule, all bins at once. The best k + 16.
  static_assert(kMaxMoments == kMostTerms);
  const int32_t all = moments.terms, nb = moments.bins;
  const int32_t terms = std::min(TermsFor(15 * step * c, kMaxMoments), all);
  const int32_t pairs = nb / 2;
  if (all < 1 || all > kMaxMoments || pairs > 64) return 16;
  Pair plus[16] = {}, minus[16] = {};
  // With four doubles to a register, two pairs of bins at a time; the pair
  // left over (if any) last, as it comes last with one pair at a time.
  const int32_t wide = WideRegisters() ? pairs / 2 * 2 : 0;
  if (wide > 0)
    kQuadStepEnergies[size_t(terms - 1)](moments.re, moments.im, all, offset, 0, wide, step, plus, minus);
  kPairStepEnergies[size_t(terms - 1)](moments.re, moments.im, all, offset, wide, pairs - wide, step, plus, minus);
  double energy[31];
  for (int32_t k = 0; k <= 15; ++k) {
    energy[15 + k] = plus[k][0] + plus[k][1];
    energy[15 - k] = minus[k][0] + minus[k][1];
  }
  double best = 1e30;
  int32_t kBest = 0;
  for (int32_t k = -15; k <= 15; ++k) {
    if (energy[15 + k] < best) {
      best = energy[15 + k];
      kBest = k;
    }
  }
  return kBest + 16;
}

void Ofdm20Receiver::FineFrequency(WlanSegment& s, const Record& r, bool afterCoarse) {
  const int32_t N = r.N;
  const int32_t stride = 128 / N;
  ComplexScratch<128> xRoom;
  Complex* const x = xRoom.data();
  double P[128];
  Resample(s.start + (r.G / 2) * s20_, N, x);
  double step = kPi / (8.0 * N);
  double f0 = s.phaseIncrement;
  double removed = f0 - 15 * step;
  RemoveFrequency(x, N, removed);
  // Once a stage's steps are small enough, the Taylor terms of the
  // rotation serve it and every later stage (x is not turned further).
  FineMoments moments;
  bool expanded = false;
  double middle = 0;
  for (int32_t g = 0; g < 6; ++g) {
    if (!expanded && BuildFineMoments(x, N, step, r, moments)) {
      expanded = true;
      middle = f0;
    }
    int32_t sBest = 0;
    if (expanded) {
      sBest = FineStageFromMoments(moments, f0 - middle, step, (N - 1) / 2.0) - 16;
    } else if (g == 0 && afterCoarse && coarseN_ == N) {
      sBest = FineStageFromCoarse(r) - 16;
    } else {
      double best = 1e30;
      // The turn of one step, per sample.
      const auto& table = stepTable_[size_t(g)];
      ComplexScratch<128> turnRoom;
      Complex* const turn = turnRoom.data();
      for (int32_t j = 0; j < N; ++j) turn[j] = std::conj(table[size_t(j * stride)]);
      // In the first stage sixteen steps turn the samples by one whole
      // bin: the powers of k > 0 are those of k - 16 moved down by one bin.
      const bool binSteps = g == 0;
      finePowers_.resize(size_t(15 * 128));
      for (int32_t k = -15; k <= 15; ++k) {
        double e = 0;
        if (binSteps && k > 0) {
          // Bin j of these powers is bin j + 1 of the earlier ones (round).
          e = EmptyEnergy(finePowers_.data() + size_t(k - 1) * 128, r, 1);
        } else {
          double* powers = binSteps && k < 0 ? finePowers_.data() + size_t(k + 15) * 128 : P;
          SearchPowers(x, N, powers);
          e = EmptyEnergy(powers, r);
        }
        if (e < best) {
          best = e;
          sBest = k;
        }
        if (k < (binSteps ? 0 : 15)) {
          MultiplyEach(x, turn, N, WideRegisters());
          removed += step;
        }
      }
    }
    f0 += sBest * step;
    if (!expanded) {
      const double next = f0 - 15 * (step / 16);
      RemoveFrequency(x, N, next - removed);
      removed = next;
    }
    step /= 16;
  }
  s.phaseIncrement = f0;
}

void Ofdm20Receiver::RepetitionFrequency(WlanSegment& s, const Record& r) {
  if (r.G < 3) return;
  std::vector<Complex>& x = work_;
  x.resize(size_t(r.M));
  Resample(s.start, r.M, x.data());
  RemoveFrequency(x.data(), r.M, s.phaseIncrement);
  Complex C = 0;
  for (int32_t n = 1; n <= r.G - 2 && n + r.N < r.M; ++n) {
    const double m = std::max(std::norm(x[size_t(n)]), std::norm(x[size_t(n + r.N)]));
    if (m > 0) C += x[size_t(n + r.N)] * std::conj(x[size_t(n)]) / m;
  }
  if (C != 0.0) s.phaseIncrement += std::arg(C) / r.N;
}

int32_t Ofdm20Receiver::Collect(const WlanSegment& s, const Complex* X, int32_t N, Complex* out) const {
  int32_t n = 0;
  if (s.signalType == kOfdmLongTraining) {
    for (int32_t k = -26; k <= 26; ++k)
      if (k != 0) out[n++] = X[Bin(k, N)] * (longSequence_[size_t((k + 64) % 64)].real() > 0 ? 1.0 : -1.0);
    return n;
  }
  if (s.signalType == kOfdmShortTraining) {
    for (int32_t e = -6; e <= 6; ++e)
      if (e != 0) out[n++] = X[Bin(4 * e, N)] * (shortSequence_[size_t((e + 16) % 16)].real() > 0 ? 1.0 : -1.0);
    return n;
  }
  int32_t bins[kMostCollectedBins];
  Complex values[kMostCollectedBins];
  const int32_t nb = CollectedBins(s, N, bins);
  for (int32_t j = 0; j < nb; ++j) values[j] = X[bins[j]];
  return CollectSymbol(s, values, out);
}

[[gnu::always_inline]] inline int32_t Ofdm20Receiver::CollectSymbol(const WlanSegment& s, const Complex* values, Complex* out) {
  int32_t n = 0;
  Complex sum = 0;
  for (int32_t j = 0; j < 4; ++j) {
    out[n] = values[n] * kPilotSigns[j];
    sum += out[n++];
  }
  if (s.signalType == kOfdmData6M || s.signalType == kOfdmData6M + 1) {
    for (int32_t j = 0; j < 2; ++j) {
      Complex v = values[n];
      if ((v * std::conj(sum)).real() < 0) v = -v;
      out[n++] = v;
    }
  }
  return n;
}

void Ofdm20Receiver::ResetGridSpectra(double centre, int32_t N, double f, const int32_t* bins, int32_t nb) {
  // Both passes of a grid search stay within 31 steps of two working
  // samples / 32 of the centre: 2 positions per working sample and the
  // two around each time.
  const int32_t reach = int32_t(std::ceil(2 * resampler_.PositionStep(s20_))) + 2;
  const double u = resampler_.Position(0, centre);
  gridBase_ = std::isfinite(u) && std::abs(u) < 1e15 ? int64_t(std::floor(u)) - reach : 0;
  gridBins_ = nb;
  const double D = resampler_.PositionStep(s20_);
  gridWhole_ = D == std::floor(D) && D >= 1 && D < 1e6;
  gridSpectra_.resize(size_t(2 * reach + 1) * size_t(nb > 0 ? nb : N));
  gridFilled_.assign(size_t(2 * reach + 1), 0);
  if (nb < 1) return;
  // Bin b of the spectrum (scaled by 1 / N) of the samples with f removed
  // is the sum over n of y_n exp(-j 2 pi b n / N), y_n = x_n exp(-j f n) / N
  // (the turn carried from sample to sample as the removal carries it):
  // with A and B the sums of y_n times cos and sin (2 pi b n / N), bin b is
  // A - j B and bin -b is A + j B, so a pair of bins costs one pair of real
  // sums. With rho = exp(-j f) exp(-j 2 pi b / N) a bin's taps rho^n / N
  // make a chain: the bins of the position one working sample later follow
  // from those before by one step back along it (drop the first sample,
  // turn by 1 / rho, add the new last one).
  gridTurnRe_.resize(size_t(N));
  gridTurnIm_.resize(size_t(N));
  const Complex frequency = std::polar(1.0, -f);
  Complex r = 1;
  const double scale = 1.0 / N;  // N a power of two: exact
  for (int32_t n = 0; n < N; ++n) {
    gridTurnRe_[size_t(n)] = r.real() * scale;
    gridTurnIm_[size_t(n)] = r.imag() * scale;
    if (f != 0) r = Product(r, frequency);
  }
  const int32_t stride = 128 / N;
  gridSlide_.resize(size_t(nb));
  for (int32_t j = 0; j < nb; ++j) {
    const int32_t bin = (bins[j] % N + N) % N;
    const Complex rho = Product(frequency, binTurn_[size_t(bin * stride)]);
    const Complex last(gridTurnRe_[size_t(N - 1)], gridTurnIm_[size_t(N - 1)]);
    gridSlide_[size_t(j)] =
        GridSlide{Complex(1.0 / N, 0.0), Product(last, binTurn_[size_t(bin * (N - 1) % N * stride)]), std::conj(rho)};
  }
  // The pairs and their cos and sin depend on the bins and N alone: the
  // symbols of a packet ask for the same bins search after search.
  if (N == gridTableN_ && nb == gridTableCount_ && std::equal(bins, bins + nb, gridTableBins_.begin()))
    return;
  gridPairs_.clear();
  gridCos_.clear();
  gridSin_.clear();
  bool paired[kMostCollectedBins] = {};
  for (int32_t j = 0; j < nb; ++j) {
    const int32_t bin = (bins[j] % N + N) % N;
    if (paired[j]) continue;
    int32_t partner = -1;
    for (int32_t k = j + 1; k < nb && partner < 0; ++k)
      if (!paired[k] && (bins[k] % N + N) % N == (N - bin) % N && bin != 0 && 2 * bin != N) partner = k;
    if (partner >= 0) paired[partner] = true;
    gridPairs_.push_back(GridPair{j, partner});
    for (int32_t n = 0; n < N; ++n) {
      const Complex w = binTurn_[size_t(bin * n % N * stride)];  // cos - j sin
      gridCos_.push_back(w.real());
      gridSin_.push_back(-w.imag());
    }
  }
  gridTableN_ = N;
  gridTableCount_ = nb;
  std::copy(bins, bins + nb, gridTableBins_.begin());
}

[[gnu::always_inline]] inline bool Ofdm20Receiver::GridSlotAt(double t, int32_t nb, size_t& slot, double& a) const {
  // With a whole number D of positions per working sample, the samples
  // from t (between positions i and i + 1, fraction a) are those from i and
  // from i + 1 (positions i + kD and i + 1 + kD) mixed as Resample
  // interpolates, (1 - a) and a; the frequency removal and the transform
  // being linear, so is the spectrum: the bins asked for (or the whole
  // spectrum) once per whole position, and mixed.
  const double u = resampler_.Position(0, t);
  // Kept positions lie within 1e15 + a few of zero: beyond 4e15 (and for
  // NaN) t is outside them, and below it the integer part is exact, so i is
  // floor(u) (zero keeps its sign as floor's does).
  if (!gridWhole_ || !(std::abs(u) < 4e15)) return false;
  double i = double(int64_t(u));
  if (i > u) i -= 1;
  if (u == 0) i = u;
  const double k = i - double(gridBase_);
  if (!(k >= 0 && k + 1 < double(gridFilled_.size()) && nb == gridBins_)) return false;
  slot = size_t(k);
  a = u - i;
  return true;
}

const Ofdm20Receiver::Complex* Ofdm20Receiver::FillGridSlot(size_t k, int32_t N, double f) {
  const int32_t nb = gridBins_;
  const size_t width = size_t(nb > 0 ? nb : N);
  Complex* spectrum = gridSpectra_.data() + k * width;
  const double D = resampler_.PositionStep(s20_);
  double re[128], im[128];
  const size_t back = size_t(D);
  if (nb > 0 && k >= back && gridFilled_[k - back] != 0) {
    // One working sample after a filled position: slide.
    resampler_.ReadPositions(0, gridBase_ + int64_t(k - back), int64_t(N) * int64_t(D), re, im, 2);
    const Complex* before = gridSpectra_.data() + (k - back) * width;
    for (int32_t j = 0; j < nb; ++j) {
      const GridSlide& g = gridSlide_[size_t(j)];
      spectrum[j] = Product(before[j] - Product(Complex(re[0], im[0]), g.first), g.back) +
                    Product(Complex(re[1], im[1]), g.last);
    }
  } else if (nb > 0) {
    resampler_.ReadPositions(0, gridBase_ + int64_t(k), int64_t(D), re, im, N);
    GridBins(re, im, N, spectrum);
  } else {
    resampler_.ReadPositions(0, gridBase_ + int64_t(k), int64_t(D), re, im, N);
    Complex x[128];
    for (int32_t n = 0; n < N; ++n) x[n] = Complex(re[n], im[n]);
    RemoveFrequency(x, N, f);
    SearchTransform(x, N, spectrum);
  }
  gridFilled_[k] = 1;
  return spectrum;
}

namespace {

// The value between two whole positions' values, a of the way to the second.
Complex Mix(double a, Complex first, Complex second) {
  const double b = 1 - a;
  return Complex(a * second.real() + b * first.real(), a * second.imag() + b * first.imag());
}

}  // namespace

void Ofdm20Receiver::GridSpectrum(double t, int32_t N, double f, const int32_t* bins, int32_t nb, Complex* X) {
  size_t slot = 0;
  double a = 0;
  if (!GridSlotAt(t, nb, slot, a)) {
    ComplexScratch<128> xRoom;
    Complex* const x = xRoom.data();
    Resample(t, N, x);
    RemoveFrequency(x, N, f);
    SearchTransform(x, N, X);
    return;
  }
  const Complex* first = GridSlot(slot, N, f);
  const Complex* second = GridSlot(slot + 1, N, f);
  if (nb > 0) {
    for (int32_t j = 0; j < nb; ++j) X[bins[j]] = Mix(a, first[j], second[j]);
  } else {
    for (int32_t k = 0; k < N; ++k) X[k] = Mix(a, first[k], second[k]);
  }
}

[[gnu::always_inline]] inline void Ofdm20Receiver::GridValues(double t, int32_t N, double f, const int32_t* bins, int32_t nb, Complex* values) {
  size_t slot = 0;
  double a = 0;
  if (nb > 0 && GridSlotAt(t, nb, slot, a)) {
    const Complex* first = GridSlot(slot, N, f);
    const Complex* second = GridSlot(slot + 1, N, f);
    for (int32_t j = 0; j < nb; ++j) values[j] = Mix(a, first[j], second[j]);
    return;
  }
  ComplexScratch<128> XRoom;
  Complex* const X = XRoom.data();
  GridSpectrum(t, N, f, bins, nb, X);
  for (int32_t j = 0; j < nb; ++j) values[j] = X[bins[j]];
}

namespace {

// The values at p and p + 1 of each of the tables N apart that V holds
// pairs of (one table in a Pair, two in a Quad).
[[gnu::always_inline]] inline void TablePairs(const double* p, int32_t, Pair& v) { __builtin_memcpy(&v, p, sizeof v); }
[[gnu::always_inline]] inline void TablePairs(const double* p, int32_t N, Quad& v) {
  Pair a, b;
  TablePairs(p, N, a);
  TablePairs(p + N, N, b);
  v = __builtin_shufflevector(a, b, 0, 1, 2, 3);
}

// GridBins' sums for as many pairs of bins at once as V holds pairs of
// doubles: each lane sums the samples of its parity in their order, as the
// sums of one pair of bins in a Pair do, so the bins come out the same.
template <typename V, typename GridPairs>
[[gnu::always_inline]] inline void CorrelateGridPairs(const double* yr, const double* yi, int32_t N, const double* c,
                                                      const double* s, const GridPairs* pairs, int32_t count,
                                                      Complex* out) {
  constexpr int32_t kGroup = int32_t(sizeof(V) / sizeof(Pair));
  for (int32_t g = 0; g + kGroup <= count; g += kGroup) {
    V ar = {}, ai = {}, br = {}, bi = {};
    for (int32_t n = 0; n < N; n += 2) {
      V vr, vi, vc, vs;
      TablePairs(yr + n, 0, vr);
      TablePairs(yi + n, 0, vi);
      TablePairs(c + n, N, vc);
      TablePairs(s + n, N, vs);
      ar += vr * vc;
      ai += vi * vc;
      br += vr * vs;
      bi += vi * vs;
    }
    for (int32_t j = 0; j < kGroup; ++j) {
      const double Ar = ar[2 * j] + ar[2 * j + 1], Ai = ai[2 * j] + ai[2 * j + 1];
      const double Br = br[2 * j] + br[2 * j + 1], Bi = bi[2 * j] + bi[2 * j + 1];
      out[pairs[g + j].bin] = Complex(Ar + Bi, Ai - Br);
      if (pairs[g + j].partner >= 0) out[pairs[g + j].partner] = Complex(Ar - Bi, Ai + Br);
    }
    c += kGroup * N;
    s += kGroup * N;
  }
}

template <typename GridPairs>
__attribute__((target("avx"))) void CorrelateGridPairsAvx(const double* yr, const double* yi, int32_t N,
                                                          const double* c, const double* s, const GridPairs* pairs,
                                                          int32_t count, Complex* out) {
  CorrelateGridPairs<Quad>(yr, yi, N, c, s, pairs, count, out);
}

}  // namespace

void Ofdm20Receiver::GridBins(const double* re, const double* im, int32_t N, Complex* out) const {
  // y = x exp(-j f n) / N, then per bin or pair of bins +-b the sums of y
  // times cos and sin, two samples at a time (N even); with AVX two pairs
  // of bins at a time, the one left over (if any) alone.
  double yr[128], yi[128];
  for (int32_t n = 0; n < N; n += 2) {
    Pair xr, xi, tr, ti;
    __builtin_memcpy(&xr, re + n, sizeof xr);
    __builtin_memcpy(&xi, im + n, sizeof xi);
    __builtin_memcpy(&tr, gridTurnRe_.data() + n, sizeof tr);
    __builtin_memcpy(&ti, gridTurnIm_.data() + n, sizeof ti);
    const Pair vr = xr * tr - xi * ti, vi = xr * ti + xi * tr;
    __builtin_memcpy(yr + n, &vr, sizeof vr);
    __builtin_memcpy(yi + n, &vi, sizeof vi);
  }
  const bool avx = WideRegisters();
  const int32_t count = int32_t(gridPairs_.size());
  const int32_t twos = avx ? count / 2 * 2 : 0;
  if (twos > 0) CorrelateGridPairsAvx(yr, yi, N, gridCos_.data(), gridSin_.data(), gridPairs_.data(), twos, out);
  CorrelateGridPairs<Pair>(yr, yi, N, gridCos_.data() + size_t(twos) * size_t(N),
                           gridSin_.data() + size_t(twos) * size_t(N), gridPairs_.data() + twos, count - twos, out);
}

int32_t Ofdm20Receiver::CollectedBins(const WlanSegment& s, int32_t N, int32_t* bins) const {
  if (s.signalType == kOfdmLongTraining || s.signalType == kOfdmShortTraining) return 0;
  int32_t n = 0;
  for (int32_t k : kPilots) bins[n++] = Bin(k, N);
  if (s.signalType == kOfdmData6M || s.signalType == kOfdmData6M + 1)
    for (int32_t k : {-18, 10}) bins[n++] = Bin(k, N);
  return n;
}

namespace {

// The spread of a symbol's four pilots mixed a of the way between two kept
// spectra: GridValues' mix, CollectSymbol's signs and Spread's mean and
// squared deviations, the same operations in the same order, in one pass
// with no loops of a counted length.
[[gnu::always_inline]] inline double PilotSpread(double a, const Complex* first, const Complex* second) {
  const double b = 1 - a;
  double vr[4], vi[4];
  for (int32_t j = 0; j < 4; ++j) {
    vr[j] = (a * second[j].real() + b * first[j].real()) * kPilotSigns[j];
    vi[j] = (a * second[j].imag() + b * first[j].imag()) * kPilotSigns[j];
  }
  double mr = 0, mi = 0;
  for (int32_t j = 0; j < 4; ++j) {
    mr += vr[j];
    mi += vi[j];
  }
  mr *= 0.25;
  mi *= 0.25;
  double spread = 0;
  for (int32_t j = 0; j < 4; ++j) {
    const double dr = vr[j] - mr, di = vi[j] - mi;
    spread += dr * dr + di * di;
  }
  return spread;
}

}  // namespace

void Ofdm20Receiver::GridSearch(WlanSegment& s, const Record& r, int32_t repetition) {
  const int32_t N = r.N;
  double step = 2 * s20_ / (32.0 * double(1 << repetition));
  double c = s.start + r.G * s20_;
  double best = 1e30;
  ComplexScratch<128> XRoom;
  Complex* const X = XRoom.data();
  ComplexScratch<64> vRoom;
  Complex* const v = vRoom.data();
  const bool flat = FlatnessActive(s);
  int32_t bins[kMostCollectedBins];
  const int32_t nb = CollectedBins(s, N, bins);
  // A symbol of four collected bins (its pilots) with no equaliser on them.
  const bool fourPilots = nb == 4 && !(flat && N == 64);
  ResetGridSpectra(c, N, s.phaseIncrement, bins, nb);
  for (int32_t pass = 0; pass < 2; ++pass) {
    const double c0 = c;
    for (int32_t o = -31; o <= 31; ++o) {
      if (pass == 1 && o == 0) continue;
      const double t = c0 + o * step;
      double spread = 0;
      size_t slot = 0;
      double a = 0;
      if (fourPilots && GridSlotAt(t, nb, slot, a)) {
        const Complex* first = GridSlot(slot, N, s.phaseIncrement);
        const Complex* second = GridSlot(slot + 1, N, s.phaseIncrement);
        spread = PilotSpread(a, first, second);
      } else if (nb > 0) {
        // A symbol: only the bins it collects.
        ComplexScratch<kMostCollectedBins> valuesRoom;
        Complex* const values = valuesRoom.data();
        GridValues(t, N, s.phaseIncrement, bins, nb, values);
        if (flat && N == 64)
          for (int32_t j = 0; j < nb; ++j) values[j] *= equaliser_[size_t(bins[j])];
        spread = Spread(v, CollectSymbol(s, values, v));
      } else {
        GridSpectrum(t, N, s.phaseIncrement, bins, nb, X);
        if (flat) ApplyFlatness(X, N);
        spread = Spread(v, Collect(s, X, N, v));
      }
      if (spread < best) {
        best = spread;
        c = t;
      }
    }
    step /= 32;
  }
  s.start = c - r.G * s20_;
}

double Ofdm20Receiver::PhaseLineFit(const Complex* m, const Complex* ideal, int32_t count, double* phase,
                                    double* frequency, const IdealAngles* angles) {
  int32_t k0 = 0;
  while (k0 < count && m[k0] == 0.0) ++k0;
  if (count - k0 < 8) return kFailedFit;
  const int32_t n = std::min(count - k0, kMaxFit);
  // The measured angles: of the first kept sample, then of each sample
  // against the one before (components y, x). A search's candidates take
  // them in one batch, within 2 ulp of std::arg's: only their errors are
  // compared, and the winner is fitted again with std::arg's.
  double y[kMaxFit], x[kMaxFit], b[kMaxFit];
  y[0] = m[k0].imag();
  x[0] = m[k0].real();
  for (int32_t j = 1; j < n; ++j) {
    const Complex p = m[k0 + j] * std::conj(m[k0 + j - 1]);
    y[j] = p.imag();
    x[j] = p.real();
  }
  if (angles != nullptr) {
    fspAtan2Batch(y, x, b, n);
  } else {
    for (int32_t j = 0; j < n; ++j) b[j] = std::atan2(y[j], x[j]);
  }
  double d[kMaxFit], w[kMaxFit];
  d[0] = b[0] - (angles != nullptr ? angles->angle[k0] : std::arg(ideal[k0]));
  w[0] = std::norm(m[k0]);
  for (int32_t j = 1; j < n; ++j) {
    const int32_t k = k0 + j;
    const double a = angles != nullptr ? angles->step[k] : std::arg(ideal[k] * std::conj(ideal[k - 1]));
    // A step from or to an exact zero has no angle: the ideal's, unweighted.
    const bool none = y[j] == 0.0 && x[j] == 0.0;
    w[j] = none ? 0.0 : std::norm(m[k]);
    d[j] = Wrap(d[j - 1] + (none ? a : b[j]) - a, d[j - 1]);
  }
  const double c = (n - 1) / 2.0;
  double W = 0, wd = 0, num = 0, den = 0;
  for (int32_t j = 0; j < n; ++j) {
    W += w[j];
    wd += w[j] * d[j];
    num += w[j] * (j - c) * d[j];
    den += w[j] * (j - c) * (j - c);
  }
  if (!(W > 0) || !(den > 0)) return kFailedFit;
  const double slope = num / den;
  const double p0 = wd / W - slope * (c + k0);
  double e = 0;
  const Complex step = std::polar(1.0, -slope);
  Complex r = std::polar(1.0, -p0);
  for (int32_t k = 0; k < count; ++k, r *= step) e += std::norm(m[k] * r - ideal[k]);
  if (phase != nullptr) *phase = p0;
  if (frequency != nullptr) *frequency = slope;
  return e / (count * W);
}

double Ofdm20Receiver::FitError(double t, int32_t E, const double* idealI, const double* idealQ, int32_t M,
                                double* phase, double* frequency, const IdealAngles* angles) {
  const int32_t K = M - 2 * E;
  if (K < 1) return kFailedFit;
  std::vector<Complex>& x = work_;
  x.resize(size_t(2 * K));
  Complex* m = x.data();
  Complex* ideal = x.data() + K;
  double ri = 0;
  for (int32_t k = 0; k < K; ++k) {
    ideal[k] = Complex(idealI[E + k], idealQ[E + k]);
    ri += std::norm(ideal[k]);
  }
  Resample(t + E * s20_, K, m);
  if (phase != nullptr && frequency != nullptr) TurnFromTable(m, K, *phase, *frequency);
  double rm = 0;
  for (int32_t k = 0; k < K; ++k) rm += std::norm(m[k]);
  if (ri > 0) {
    const double scale = std::sqrt(rm / ri);
    for (int32_t k = 0; k < K; ++k) ideal[k] *= scale;
  }
  double dp = 0, df = 0;
  const double e = PhaseLineFit(m, ideal, K, &dp, &df, angles);
  if (e < kFailedFit && phase != nullptr && frequency != nullptr) {
    *phase += dp;
    *frequency += df;
  }
  return e;
}

double Ofdm20Receiver::RefineTiming(WlanSegment& s, double tLo, double tHi, int32_t E, const double* idealI,
                                    const double* idealQ) {
  const int32_t M = s.secondCount;
  // The candidates compare their errors with the ideal samples' angles
  // worked out once (their scale to the measured power leaves the angles
  // be, up to rounding); the winner of each search is then fitted again as
  // written, which gives its phase, frequency and error.
  const int32_t K = M - 2 * E;
  IdealAngles angles{nullptr, nullptr};
  if (K > 0) {
    idealAngle_.resize(size_t(K));
    idealStep_.resize(size_t(K));
    for (int32_t k = 0; k < K; ++k) {
      const Complex v(idealI[E + k], idealQ[E + k]);
      idealAngle_[size_t(k)] = std::arg(v);
      idealStep_[size_t(k)] = k > 0 ? std::arg(v * std::conj(Complex(idealI[E + k - 1], idealQ[E + k - 1]))) : 0.0;
    }
    angles = IdealAngles{idealAngle_.data(), idealStep_.data()};
  }
  const IdealAngles* cached = K > 0 ? &angles : nullptr;
  const double phase0 = s.phase, frequency0 = s.phaseIncrement;
  double best = 0;
  bool found = false;
  for (double t = tLo; t <= tHi; t += s20_ / 8) {
    double p = phase0, f = frequency0;
    const double e = FitError(t, E, idealI, idealQ, M, &p, &f, cached);
    if (!found || e < best) {
      found = true;
      best = e;
      s.start = t;
    }
  }
  double exact = 0;
  if (found) {
    double p = phase0, f = frequency0;
    exact = FitError(s.start, E, idealI, idealQ, M, &p, &f);
    s.phase = p;
    s.phaseIncrement = f;
  }
  if (!(tLo < tHi)) return exact;
  double step = s20_ / 8;
  bool better = false;
  // The stages fit from the same phase and frequency: a time one of them
  // has already tried (every fourth step of a stage lands on the grid of
  // the one before, and the centre on itself) has the same error, which
  // leaves the best as it is, and is not fitted again.
  std::array<double, 5 * 31> tried;
  int32_t triedCount = 0;
  for (int32_t stage = 0; stage < 5; ++stage) {
    step /= 4;
    const double centre = s.start;
    for (int32_t o = -15; o <= 15; ++o) {
      const double t = centre + o * step;
      if (t < tLo) continue;
      if (t > tHi) break;
      if (std::find(tried.begin(), tried.begin() + triedCount, t) != tried.begin() + triedCount) continue;
      tried[size_t(triedCount++)] = t;
      double p = s.phase, f = s.phaseIncrement;
      const double e = FitError(t, E, idealI, idealQ, M, &p, &f, cached);
      if (e < best) {
        best = e;
        s.start = t;
        better = true;
      }
    }
  }
  if (better) {
    double p = s.phase, f = s.phaseIncrement;
    exact = FitError(s.start, E, idealI, idealQ, M, &p, &f);
    s.phase = p;
    s.phaseIncrement = f;
  }
  return exact;
}

void Ofdm20Receiver::CommonPhase(WlanSegment& s, const Record& r) {
  const int32_t N = r.N;
  ComplexScratch<128> xRoom;
  Complex* const x = xRoom.data();
  ComplexScratch<128> XRoom;
  Complex* const X = XRoom.data();
  ComplexScratch<64> vRoom;
  Complex* const v = vRoom.data();
  Resample(s.start + r.G * s20_, N, x);
  RemoveFrequency(x, N, s.phaseIncrement);
  Transform(x, N, X);
  int32_t n = 0;
  if (s.signalType == kOfdmLongTraining || s.signalType == kOfdmShortTraining) {
    n = Collect(s, X, N, v);
  } else {
    if (FlatnessActive(s)) ApplyFlatness(X, N);
    const double polarity = symbolPolarity_;
    for (int32_t j = 0; j < 4; ++j) v[n++] = X[Bin(kPilots[j], N)] * kPilotSigns[j] * polarity;
  }
  Complex sum = 0;
  for (int32_t j = 0; j < n; ++j) sum += v[j];
  double phase = n > 0 && sum != 0.0 ? std::atan2(sum.imag(), sum.real()) : 0.0;
  if (s.signalType == kOfdmShortTraining)
    phase -= kPi / 4;
  else
    phase -= r.G * s.phaseIncrement;
  s.phase = phase;
}

void Ofdm20Receiver::Spectrum(WlanSegment& s, const Record& r) {
  const int32_t N = r.N;
  int32_t o = r.M - N;
  const bool ramp = (N == 64 || N == 128) && fftPosition_ > 0;
  if (ramp) o -= fftPosition_;
  ComplexScratch<128> xRoom;
  Complex* const x = xRoom.data();
  ComplexScratch<128> XRoom;
  Complex* const X = XRoom.data();
  Resample(s.start + o * s20_, N, x);
  const double f = s.phaseIncrement;
  const Complex turn = std::polar(1.0, -(s.phase + o * f));
  for (int32_t k = 0; k < N; ++k) x[k] *= turn;
  RemoveFrequency(x, N, f);
  Transform(x, N, X);
  if (ramp)
    for (int32_t k = 1; k < N; ++k) X[k] *= fftRamp_[size_t(k * 128 / N)];
  if (FlatnessActive(s)) ApplyFlatness(X, N);
  for (int32_t k = 0; k < N; ++k) {
    s.measuredI[k] = X[k].real();
    s.measuredQ[k] = X[k].imag();
  }
}

void Ofdm20Receiver::ScaleSegment(WlanSegment& s) {
  const int32_t M = s.secondCount;
  std::vector<Complex>& x = work_;
  x.resize(size_t(M));
  Resample(s.start, M, x.data());
  double sum = 0;
  Turn(x.data(), M, s.phase, s.phaseIncrement);
  for (int32_t k = 0; k < M; ++k) {
    s.chipMeasuredI[k] = x[size_t(k)].real();
    s.chipMeasuredQ[k] = x[size_t(k)].imag();
    if (k >= 1 && k <= M - 2) sum += std::norm(x[size_t(k)]);
  }
  const double rt = M > 2 ? std::sqrt(sum / (M - 2)) : 0.0;
  for (int32_t k = 0; k < M; ++k) {
    s.chipIdealI[k] *= rt;
    s.chipIdealQ[k] *= rt;
  }
  s.chipRms = rt;

  const int32_t N = s.firstCount == 64 && s.signalType == kOfdmShortTraining ? 16 : s.firstCount;
  auto power = [&](int32_t bin) { return s.measuredI[bin] * s.measuredI[bin] + s.measuredQ[bin] * s.measuredQ[bin]; };
  double F = 0, R = 0, p = 0;
  const int32_t t = s.signalType;
  if (t == kOfdmShortTraining) {
    for (int32_t e = -6; e <= 6; ++e)
      if (e != 0) p += power(Bin(4 * e, N));
    F = std::sqrt(p);
    R = F / std::sqrt(12.0);
  } else if (t >= 20 && t <= 23) {
    for (int32_t k : kPilots) p += power(Bin(k, N));
    R = std::sqrt(p / 4);
    const double ideal7 = s.idealI[Bin(7, N)];
    F = ideal7 != 0 ? std::abs(R / ideal7) : 0.0;
  } else {
    for (int32_t k = -26; k <= 26; ++k)
      if (k != 0) p += power(Bin(k, N));
    F = std::sqrt(p);
    R = F / std::sqrt(52.0);
  }
  for (int32_t k = 0; k < N; ++k) {
    s.idealI[k] *= F;
    s.idealQ[k] *= F;
  }
  s.referenceAmplitude = R;

  int32_t b = 0, c = 16;
  if (t == kOfdmLongTraining) {
    b = 16;
    c = 128;
  } else if (t != kOfdmShortTraining) {
    b = 16 - fftPosition_;
    c = 64;
  }
  double oi = 0, oq = 0;
  for (int32_t k = b; k < b + c && k < M; ++k) {
    oi += s.chipMeasuredI[k] - s.chipIdealI[k];
    oq += s.chipMeasuredQ[k] - s.chipIdealQ[k];
  }
  s.originI = oi / c;
  s.originQ = oq / c;
}

void Ofdm20Receiver::BuildStepTables() {
  fspMakeBitRevTable(128, searchBitReverse_.data());
  for (int32_t m = 0; m < 128; ++m) binTurn_[size_t(m)] = std::polar(1.0, -2 * kPi * m / 128);
  for (int32_t n = 0; n < 128; ++n) coarseTurn_[size_t(n)] = std::polar(1.0, -2 * kPi * n / (32.0 * 128));
  double theta = kFirstStep;
  for (auto& table : stepTable_) {
    for (int32_t k = 0; k < 128; ++k) table[size_t(k)] = std::polar(1.0, k * theta);
    theta /= 16;
  }
}

}  // namespace fsp::wlan
