// The pulse engine's steps on given power traces and spectra, without the
// conditioning: exact threshold crossings, the line fit, the channel-power
// edge weights and the phase results.
#include "pulse_engine.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "pulse_settings.h"

using namespace pulse_meas;

namespace {

void UseSettings(double ts, int32_t bins) {
  pulseSettings().samplingInterval = ts;
  pulseSettings().bins = bins;
  pulseTakeSnapshot();
}

TEST(PulseSearch, ASampleExactlyAtTheThresholdIsHighForARiseAndLowForAFall) {
  UseSettings(1e-6, 1025);
  pulseMeasParams() = PulseMeasParams{};
  pulseMeasParams().threshold = 0.5;
  const int32_t n = 4096;
  std::vector<double> w(n, 0.0), i(n, 0.0), q(n, 0.0);
  const int32_t starts[] = {1000, 1500, 2000};
  for (int32_t s : starts) {
    w[s] = 0.5;  // the first sample of the burst
    for (int32_t k = s + 1; k < s + 200; ++k) w[k] = 1.0;
    w[s + 200] = 0.5;  // the first sample after it
  }
  for (int32_t k = 0; k < n; ++k) i[k] = std::sqrt(100 * w[k]);
  ASSERT_EQ(pulseSearchTrace(i.data(), q.data(), w.data(), n, 0, 0, -1), 2);
  for (int32_t r = 0; r < 2; ++r) {
    EXPECT_EQ(pulseRecords()[r].rise1, starts[r]);
    EXPECT_EQ(pulseRecords()[r].fall, starts[r] + 200);
    EXPECT_EQ(pulseRecords()[r].rise2, starts[r + 1]);
  }
}

TEST(PulseSearch, NoSearchRangeInAShortRecord) {
  pulseMeasParams().threshold = 0.5;
  std::vector<double> w(512, 0.0);
  EXPECT_EQ(pulseSearchTrace(w.data(), w.data(), w.data(), 512, 0, 0, -1), kPulseNoOffPeriod);
  EXPECT_EQ(pulseCount(), 0);
  EXPECT_EQ(pulseRecords()[0].rise1, -1);
}

TEST(PulseFitLine, MiddleHalfOnlyAndInterceptAtTheStart) {
  std::vector<double> w(100, 1e6);  // outer quarters: far off the line, never read
  // L = 40 from 30: the fit reads 20 samples from 40.
  for (int32_t k = 40; k < 60; ++k) w[k] = 3.0 + 0.5 * (k - 30);
  double a = -1, b = -1;
  ASSERT_EQ(pulseFitLine(w.data(), 30, 69, &a, &b), 0);
  EXPECT_NEAR(a, 0.5, 1e-12);
  EXPECT_NEAR(b, 3.0, 1e-10);
  EXPECT_EQ(pulseFitLine(w.data(), 30, 32, &a, &b), -1);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
}

TEST(PulseChannelPower, TenPointEdgeWeights) {
  const int32_t N = 64;
  const double ts = 1e-6;
  UseSettings(ts, 1025);
  pulseMeasParams().channelBandwidth = 2 * 2.25 / (N * ts);  // f = 2.25 bins
  std::vector<double> spectrum(N);
  for (int32_t k = 0; k < N; ++k) spectrum[k] = std::ldexp(1.0, k % 20) + k;  // distinct bins
  PulseRecord r;
  pulseChannelPower(&r, spectrum.data(), N, 2.0);
  const double expected = spectrum[0] + spectrum[1] + spectrum[N - 1] + 0.8 * (spectrum[2] + spectrum[N - 2]);
  EXPECT_NEAR(r.chanPower, expected / 2.0, 1e-9 * expected);

  pulseMeasParams().channelBandwidth = std::nan("");
  pulseChannelPower(&r, spectrum.data(), N, 2.0);
  EXPECT_EQ(r.chanPower, -1.0);
}

TEST(PulseChannelPower, ABandBeyondTheSpanCountsThePairAroundHalf) {
  const int32_t N = 64;
  UseSettings(1.0, 1025);
  pulseMeasParams().channelBandwidth = 2 * 40.0 / N;  // f = 40 bins, K = 41
  std::vector<double> spectrum(N, 0.0);
  spectrum[31] = 1.0;
  spectrum[32] = 2.0;
  PulseRecord r;
  pulseChannelPower(&r, spectrum.data(), N, 1.0);
  // Bin 31 once with its mirror 33 (0); bins 32 .. 40 each count 32 and 31.
  // The last bin (40) holds 40 - 0.5 .. 40.4, of which 40 - 0.5 .. 40.0 count: 0.6.
  EXPECT_NEAR(r.chanPower, 1.0 + (8 + 0.6) * 3.0, 1e-12);
}

TEST(PulsePhase, FlatPhaseAndItsMarks) {
  UseSettings(1e-6, 1025);
  std::vector<double> i(100, 0.6), q(100, 0.8);
  double result[2] = {0, 0};
  ASSERT_EQ(pulsePhaseAndDeviation(i.data(), q.data(), result, 10, 59, 5, 0.0, 0, 0), 0);
  EXPECT_NEAR(result[0], std::atan2(0.8, 0.6), 1e-15);
  EXPECT_EQ(result[1], 0.0);
  // ppIndex beyond the period.
  ASSERT_EQ(pulsePhaseAndDeviation(i.data(), q.data(), result, 10, 59, 50, 0.0, 0, 0), 0);
  EXPECT_EQ(result[0], kPulseNoPhase);
  // A spread beyond +-(bins - 1) / (2048 Ts): 0.5 rad per sample is far above it with 2 bins.
  for (int32_t k = 0; k < 100; ++k) {
    i[k] = std::cos(0.5 * k * (k % 2));
    q[k] = std::sin(0.5 * k * (k % 2));
  }
  UseSettings(1e-6, 2);
  ASSERT_EQ(pulsePhaseAndDeviation(i.data(), q.data(), result, 10, 59, 0, 0.0, 0, 0), 0);
  EXPECT_EQ(result[1], kPulseSpreadBeyondLimit);
  EXPECT_EQ(pulsePhaseAndDeviation(i.data(), q.data(), result, 10, 10, 0, 0.0, 0, 0), -1);
  EXPECT_EQ(pulsePhaseAndDeviation(i.data(), q.data(), result, -1, 10, 0, 0.0, 0, 0), -1);
}

}  // namespace
