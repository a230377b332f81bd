// The estimators of the 20 MHz OFDM receiver on signals with a known
// frequency, phase and timing: the repetition metric's closed forms, the
// phase-line fit, the frequency of a repeating stretch, the fine and coarse
// frequency searches, the grid search's reach and its settling of a symbol's
// start, and the timing refinement.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm20_receiver.h"
#include "fsp/shared/wlan/segment_list.h"

namespace ofdm20_estimators_test {

using namespace fsp::wlan;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// A receiver over one record of input samples (s20 input samples per 20 MHz sample).
struct Bench20 {
  WlanLinearMemory memory{1 << 20};
  WlanSegmentList list{memory, [](const char*) {}};
  WlanChannelResampler resampler;
  Ofdm20Receiver receiver{list, resampler};
  std::vector<double> I, Q;

  Bench20(const std::vector<Complex>& x, double s20) : I(x.size()), Q(x.size()) {
    for (size_t k = 0; k < x.size(); ++k) {
      I[k] = x[k].real();
      Q[k] = x[k].imag();
    }
    const double* i = I.data();
    const double* q = Q.data();
    resampler.SetBlock(0, 1, 1, &i, &q, 0, int64_t(I.size()));
    receiver.Init();
    receiver.SetRate(s20);
  }
};

// The band-limited signal of 20 MHz tones (subcarrier -> value) at input
// samples of s20 per working sample, turned by f radians per working sample
// and delayed by t0 input samples.
std::vector<Complex> Tones(const std::vector<std::pair<int32_t, Complex>>& tones, int32_t n, double s20, double f,
                           double t0) {
  std::vector<Complex> x(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const double t = (k - t0) / s20;  // working samples
    Complex v = 0;
    for (const auto& [sub, value] : tones) v += value * std::polar(1.0, 2 * kPi * sub * t / 64);
    x[size_t(k)] = v * std::polar(1.0, f * t);
  }
  return x;
}

std::vector<std::pair<int32_t, Complex>> LongTones(const Ofdm20Receiver& r) {
  std::vector<std::pair<int32_t, Complex>> t;
  for (int32_t k = -26; k <= 26; ++k)
    if (k != 0) t.push_back({k, r.LongSequence()[size_t((k + 64) % 64)]});
  return t;
}

TEST(Ofdm20RepetitionMetric, ClosedFormsOfTheRepeatedStretch) {
  // y = a x (D later): u = 1 and r = |a - 1|^2 for real a > 0; below 0.5 only for a near 1.
  constexpr int32_t W = 16, D = 32, n = 200;
  struct Case {
    double a;
    double expected;  // -1: not below the threshold
  };
  // Here (Y + E - 2 |P|) / E is r itself, so the cases just below the
  // threshold are where a bound that settles positions without their
  // phase would misjudge them.
  const double justBelow = std::sqrt(0.4999), justAbove = std::sqrt(0.5001);
  for (const Case c : {Case{1.0, 0.0}, Case{1.5, 0.25}, Case{0.5, 0.25}, Case{2.0, -1}, Case{1 + justBelow, 0.4999},
                       Case{1 - justBelow, 0.4999}, Case{1 + justAbove, -1}, Case{1 - justAbove, -1}}) {
    std::vector<double> I(n), Q(n), out(n);
    for (int32_t k = 0; k < n; ++k) {
      const Complex x = std::polar(1.0 + 0.3 * std::sin(0.7 * k), 0.37 * k * k);
      const Complex v = k < 100 ? x : c.a * Complex(I[size_t(k - D)], Q[size_t(k - D)]);
      I[size_t(k)] = v.real();
      Q[size_t(k)] = v.imag();
    }
    // Positions whose window and its copy lie where y = a x holds: 100 - D .. 100 - D + (100 - W - D).
    const int32_t below = Ofdm20Receiver::RepetitionMetric(I.data(), Q.data(), out.data(), W, D, 0.5, n);
    for (int32_t k = 100 - D; k + W + D <= n; ++k) {
      if (c.expected < 0) {
        EXPECT_EQ(out[size_t(k)], -1) << k;
      } else {
        EXPECT_NEAR(out[size_t(k)], c.expected, 1e-12) << k;
      }
    }
    if (c.expected >= 0) {
      EXPECT_GE(below, n - W - D + 1 - (100 - D));
    }
  }
}

TEST(Ofdm20RepetitionMetric, TurnedCopyIsAMatch) {
  // A common phase between the stretch and its copy is taken out by u.
  constexpr int32_t W = 32, D = 48, n = 160;
  std::vector<double> I(n), Q(n), out(n);
  for (int32_t k = 0; k < n; ++k) {
    const Complex v = std::polar(1.0, 2 * kPi * (k % 16) * (k % 16) / 16.0) * std::polar(1.0, 0.01 * k);
    I[size_t(k)] = v.real();
    Q[size_t(k)] = v.imag();
  }
  EXPECT_EQ(Ofdm20Receiver::RepetitionMetric(I.data(), Q.data(), out.data(), W, D, 0.5, n), n - W - D + 1);
  for (int32_t k = 0; k < n - W - D + 1; ++k) EXPECT_NEAR(out[size_t(k)], 0.0, 1e-12);
}

TEST(Ofdm20PhaseLineFit, RecoversPhaseAndSlopeAfterLeadingZeros) {
  struct Case {
    int32_t zeros, count;
    bool fits;
  };
  for (const Case c : {Case{0, 40, true}, Case{5, 40, true}, Case{32, 40, true}, Case{33, 40, false},
                       Case{0, 7, false}}) {
    const double p = 0.7, f = -0.031;
    std::vector<Complex> ideal(size_t(c.count)), measured(size_t(c.count));
    for (int32_t k = 0; k < c.count; ++k) {
      // Constant modulus: equal weights, for which the weighted line is exact.
      ideal[size_t(k)] = std::polar(1.3, 0.9 * k + 0.05 * k * k);
      measured[size_t(k)] = k < c.zeros ? 0.0 : ideal[size_t(k)] * std::polar(1.0, p + f * k);
    }
    // The ideal angles given, as a search's candidates give them (their
    // measured angles then come in one batch), or worked out by the fit.
    std::vector<double> angle(size_t(c.count)), step(size_t(c.count));
    for (int32_t k = 0; k < c.count; ++k) {
      angle[size_t(k)] = std::arg(ideal[size_t(k)]);
      step[size_t(k)] = k > 0 ? std::arg(ideal[size_t(k)] * std::conj(ideal[size_t(k - 1)])) : 0.0;
    }
    const Ofdm20Receiver::IdealAngles given{angle.data(), step.data()};
    for (const Ofdm20Receiver::IdealAngles* angles : {&given, static_cast<const Ofdm20Receiver::IdealAngles*>(nullptr)}) {
      SCOPED_TRACE(angles != nullptr ? "angles given" : "angles worked out");
      double phase = 99, frequency = 99;
      const double e =
          Ofdm20Receiver::PhaseLineFit(measured.data(), ideal.data(), c.count, &phase, &frequency, angles);
      if (c.fits) {
        EXPECT_NEAR(phase, p, 1e-9) << c.zeros;
        EXPECT_NEAR(frequency, f, 1e-11) << c.zeros;
        // The leading zeros count in the error as |ideal|^2 each.
        double zerosPower = 0, weight = 0;
        for (int32_t k = 0; k < c.count; ++k) (k < c.zeros ? zerosPower : weight) += std::norm(ideal[size_t(k)]);
        EXPECT_NEAR(e, zerosPower / (c.count * weight), 1e-12);
      } else {
        EXPECT_EQ(e, Ofdm20Receiver::kFailedFit) << c.zeros;
        EXPECT_EQ(phase, 99);
        EXPECT_EQ(frequency, 99);
      }
    }
  }
}

TEST(Ofdm20RepetitionFrequency, GuardAgainstItsCopyGivesTheFrequency) {
  // A symbol with its guard: the working frequency follows from the copy 64 later.
  std::vector<std::pair<int32_t, Complex>> tones;
  for (int32_t k = -26; k <= 26; ++k)
    if (k != 0) tones.push_back({k, std::polar(1.0, 1.3 * k * k)});
  const double f = 0.011;
  Bench20 b(Tones(tones, 400, 1.0, f, 100), 1.0);
  WlanSegment s{};
  s.start = 100;
  b.receiver.RepetitionFrequency(s, Ofdm20Receiver::kSymbols);
  EXPECT_NEAR(s.phaseIncrement, f, 1e-9);
  // A record with G < 3 changes nothing.
  s.phaseIncrement = 0;
  b.receiver.RepetitionFrequency(s, Ofdm20Receiver::kShortSegment);
  EXPECT_EQ(s.phaseIncrement, 0.0);
}

TEST(Ofdm20FineFrequency, ReachesAboutABinFromItsStart) {
  // Long training, 128-point search: stage 0 spans +-15/16 of a 128-point bin.
  const double bin = 2 * kPi / 128;
  for (const double offset : {0.0, 0.4, -0.9, 0.93}) {
    Bench20 probe({Complex(0)}, 1.0);
    Bench20 b(Tones(LongTones(probe.receiver), 600, 1.0, offset * bin, 100), 1.0);
    WlanSegment s{};
    s.signalType = kOfdmLongTraining;
    s.start = 100 - 32;
    b.receiver.FineFrequency(s, Ofdm20Receiver::kLongTraining);
    EXPECT_NEAR(s.phaseIncrement, offset * bin, 1e-6) << offset;
  }
}

TEST(Ofdm20CoarseFrequency, FindsWholeAndThirtySecondBins) {
  std::vector<std::pair<int32_t, Complex>> tones;
  for (int32_t k = -26; k <= 26; ++k)
    if (k != 0) tones.push_back({k, std::polar(1.0, 0.7 * k * k)});
  for (const double bins : {0.0, 3.25, -5.5, 2.0 + 3.0 / 32}) {
    Bench20 b(Tones(tones, 400, 1.0, bins * 2 * kPi / 64, 100), 1.0);
    WlanSegment s{};
    s.signalType = kOfdmData6M;
    s.start = 100;
    b.receiver.CoarseFrequency(s, Ofdm20Receiver::kSymbols);
    EXPECT_NEAR(s.phaseIncrement, bins * 2 * kPi / 64, 1e-12) << bins;
  }
}

// A data symbol's tones: the pilots (-21, -7, 7, 21) of values 1, 1, 1, -1
// (what the symbol's sign pattern makes equal) and 64QAM-like data.
std::vector<std::pair<int32_t, Complex>> SymbolTones() {
  std::vector<std::pair<int32_t, Complex>> t;
  for (int32_t k = -26; k <= 26; ++k) {
    if (k == 0) continue;
    if (k == -21 || k == -7 || k == 7) {
      t.push_back({k, 1.0});
    } else if (k == 21) {
      t.push_back({k, -1.0});
    } else {
      auto level = [](int32_t v) { return double(2 * ((v % 8 + 8) % 8) - 7); };  // -7, -5, .., 7
      t.push_back({k, Complex(level(5 * k + 3), level(3 * k + 1)) / std::sqrt(42.0)});
    }
  }
  return t;
}

TEST(Ofdm20FineFrequency, SymbolSearchAfterTheCoarseOneReachesItsLastStep) {
  // A 64-point data symbol off by whole and fractional bins: the coarse
  // search, then the fine search starting from its powers (or transforming
  // anew) settles the frequency to within the last stage's step
  // (pi / 512 / 16^5).
  const double bin = 2 * kPi / 64;
  for (const double bins : {0.0, 0.37, -2.81, 4.0 + 1.0 / 7}) {
    for (const bool afterCoarse : {true, false}) {
      Bench20 b(Tones(SymbolTones(), 400, 1.0, bins * bin, 100), 1.0);
      WlanSegment s{};
      s.signalType = kOfdmData54M;
      s.start = 100 - 16;  // the guard before the tones' start
      b.receiver.CoarseFrequency(s, Ofdm20Receiver::kSymbols);
      b.receiver.FineFrequency(s, Ofdm20Receiver::kSymbols, afterCoarse);
      EXPECT_NEAR(s.phaseIncrement, bins * bin, kPi / 512 / std::pow(16.0, 5)) << bins << " " << afterCoarse;
    }
  }
}

TEST(Ofdm20GridSearch, SymbolPilotsSettleTheStart) {
  // A data symbol at a fractional input time, 16 input samples per working
  // sample (one resampler position per input sample): the pilots' spread
  // is least at the true start. Repetition 0 reaches two working samples
  // either side in 1/16 steps (positions a working sample apart share
  // their bins by sliding), then 1/512; the start is found to within the
  // finer step and the linear interpolation's error.
  const double s20 = 16.0, t0 = 1600.3;
  for (const double off : {0.0, 0.7, -1.45, 1.9}) {
    Bench20 b(Tones(SymbolTones(), 4000, s20, 0.0, t0), s20);
    WlanSegment s{};
    s.signalType = kOfdmData54M;
    s.start = t0 - 16 * s20 + off * s20;
    b.receiver.GridSearch(s, Ofdm20Receiver::kSymbols, 0);
    EXPECT_NEAR(s.start, t0 - 16 * s20, 0.02 * s20) << off;
  }
}

TEST(Ofdm20GridSearch, SixMegabitSymbolTurnsItsTwoDataTonesToThePilots) {
  // A 6 Mbit/s symbol with faint pilots (0.01 of the data): the search
  // collects data tones -18 and 10 as well, each turned to the side of the
  // pilots' sum, so their BPSK values -1 and +1 agree at the true start,
  // where the spread is least. Left as they are they would agree only
  // where the delay turns them half a turn apart, 64 / 56 working samples
  // away.
  std::vector<std::pair<int32_t, Complex>> tones;
  for (int32_t k = -26; k <= 26; ++k) {
    if (k == 0) continue;
    if (k == -21 || k == -7 || k == 7 || k == 21)
      tones.push_back({k, k == 21 ? -0.01 : 0.01});
    else
      tones.push_back({k, k % 3 == 0 ? -1.0 : 1.0});  // -18: -1, 10: +1
  }
  const double s20 = 16.0, t0 = 1600.3;
  for (const double off : {0.0, 0.7, -1.45, 1.9}) {
    Bench20 b(Tones(tones, 4000, s20, 0.0, t0), s20);
    WlanSegment s{};
    s.signalType = kOfdmData6M;
    s.start = t0 - 16 * s20 + off * s20;
    b.receiver.GridSearch(s, Ofdm20Receiver::kSymbols, 0);
    EXPECT_NEAR(s.start, t0 - 16 * s20, 0.02 * s20) << off;
  }
}

TEST(Ofdm20GridSearch, RepetitionTwoMovesWithinItsReach) {
  // Wherever the start is, repetition 2 moves it by at most 31 x 2 s20 / 128 + 31 x 2 s20 / 4096.
  const double s20 = 2.0;
  Bench20 probe({Complex(0)}, s20);
  Bench20 b(Tones(LongTones(probe.receiver), 1200, s20, 0, 200), s20);
  for (const double start : {200.0, 190.0, 215.0}) {
    WlanSegment s{};
    s.signalType = kOfdmLongTraining;
    s.start = start;
    b.receiver.GridSearch(s, Ofdm20Receiver::kLongTraining, 2);
    EXPECT_LE(std::abs(s.start - start), 31 * 2 * s20 / 128 + 31 * 2 * s20 / 4096 + 1e-12) << start;
  }
}

TEST(Ofdm20WideRegisters, SearchesGiveTheSameResultsToTheBit) {
  // The timing refinement and the coarse frequency search (their turns,
  // two samples to a register),
  // the fine frequency search (its Taylor energies: 10, 50 and 76 empty
  // bins, two pairs of them to a register and one pair left over for the
  // first two) and the grid search (two pairs of pilot bins to a register;
  // a 6 Mbit/s symbol's three pairs leave one over), on noisy tones, with
  // and without four-double registers.
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no four-double registers here";
  struct Case {
    int32_t type;
    Ofdm20Receiver::Record record;
    double s20, offset;
  };
  std::vector<double> noise(8000);
  uint32_t seed = 12345;
  for (double& v : noise) v = ((seed = seed * 1664525u + 1013904223u) >> 8) * (1.0 / (1 << 24)) - 0.5;
  for (const Case c : {Case{kOfdmData54M, Ofdm20Receiver::kSymbols, 1.0, 0.31},
                       Case{kOfdmData6M, Ofdm20Receiver::kSymbols, 16.0, -0.77},
                       Case{kOfdmShortTraining, Ofdm20Receiver::kShortSearch, 2.0, 0.12},
                       Case{kOfdmLongTraining, Ofdm20Receiver::kLongTraining, 1.0, -0.45}}) {
    Bench20 probe({Complex(0)}, c.s20);
    const auto tones = c.type == kOfdmLongTraining ? LongTones(probe.receiver) : SymbolTones();
    std::vector<Complex> x = Tones(tones, 3000, c.s20, c.offset * 2 * kPi / 64, 1000.3);
    for (size_t k = 0; k < x.size(); ++k) x[k] += 0.05 * Complex(noise[k], noise[k + 3000]);
    Bench20 b(x, c.s20);
    double increment[2] = {}, start[2] = {}, fit[2] = {};
    std::vector<double> idealI(160), idealQ(160);
    for (int32_t k = 0; k < 160; ++k) {
      idealI[size_t(k)] = probe.receiver.LongTimeSignal()[size_t(k)].real();
      idealQ[size_t(k)] = probe.receiver.LongTimeSignal()[size_t(k)].imag();
    }
    for (const bool wide : {false, true}) {
      Ofdm20Receiver::UseWideRegisters(wide);
      WlanSegment s{};
      s.signalType = c.type;
      s.secondCount = 160;
      s.start = 1000.3 - c.record.G * c.s20 + 0.4 * c.s20;
      // The timing refinement's fits (their turns two samples to a register).
      fit[wide] = b.receiver.RefineTiming(s, s.start - 2 * c.s20, s.start + 2 * c.s20, 4, idealI.data(), idealQ.data());
      // A symbol's searches as the receiver runs them: the coarse one first.
      const bool symbol = c.record.N == 64 && c.record.S == 1;
      if (symbol) b.receiver.CoarseFrequency(s, c.record);
      for (int32_t r = 0; r < 3; ++r) {
        b.receiver.FineFrequency(s, c.record, symbol && r == 0);
        b.receiver.GridSearch(s, c.record, r);
      }
      increment[wide] = s.phaseIncrement;
      start[wide] = s.start;
    }
    Ofdm20Receiver::UseWideRegisters(true);
    EXPECT_EQ(increment[0], increment[1]) << c.type;
    EXPECT_EQ(start[0], start[1]) << c.type;
    EXPECT_EQ(fit[0], fit[1]) << c.type;
    EXPECT_NE(increment[0], 0.0) << c.type;
  }
}

TEST(Ofdm20RefineTiming, SettlesTheLongTrainingStart) {
  // The long training at a fractional input time, the segment two samples off.
  const double s20 = 16.0, t0 = 300.37 * 1.0;
  Bench20 probe({Complex(0)}, s20);
  const Ofdm20Receiver& r = probe.receiver;
  std::vector<Complex> x(5000, 0.0);
  // The table's time signal, band-limited: its tones with the 32-sample guard in front.
  const std::vector<Complex> tones = Tones(LongTones(r), 5000, s20, 0.02, t0 + 32 * s20);
  for (int32_t k = 0; k < 5000; ++k) {
    const double w = (k - t0) / s20;
    if (w >= 0 && w < 160) x[size_t(k)] = tones[size_t(k)];
  }
  Bench20 b(x, s20);
  std::vector<double> idealI(160), idealQ(160);
  for (int32_t k = 0; k < 160; ++k) {
    idealI[size_t(k)] = r.LongTimeSignal()[size_t(k)].real();
    idealQ[size_t(k)] = r.LongTimeSignal()[size_t(k)].imag();
  }
  WlanSegment s{};
  s.signalType = kOfdmLongTraining;
  s.secondCount = 160;
  s.start = t0 + 2 * s20;
  const double e = b.receiver.RefineTiming(s, t0 - 4 * s20, t0 + 4 * s20, 4, idealI.data(), idealQ.data());
  EXPECT_NEAR(s.start, t0, 0.02 * s20);
  EXPECT_NEAR(s.phaseIncrement, 0.02, 1e-3);
  EXPECT_LT(e, 1e-3);
}

}  // namespace ofdm20_estimators_test
