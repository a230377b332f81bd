// The carrier filter of the phase-noise engine: centred on the carrier bin
// the conditioning pass found, rebuilt only when Ts, bandwidth or bin change.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "pn_engine.h"
#include "conditioning_state.h"
#include "conditioning/testing.h"

using namespace fsp;
using namespace phase_noise;

namespace {

constexpr double kTs = 1e-5;

// A tone of n samples at freq Hz.
void Tone(double freq, std::vector<double>& i, std::vector<double>& q) {
  for (size_t k = 0; k < i.size(); ++k) {
    i[k] = std::cos(2 * M_PI * freq * kTs * double(k));
    q[k] = std::sin(2 * M_PI * freq * kTs * double(k));
  }
}

double Gain(int32_t bin) {
  const FspFilterState* f = pnCarrierFilter();
  return std::hypot(f->responseRe[bin], f->responseIm[bin]);
}

TEST(PnCarrierFilter, CentredOnTheCarrierBinOfTheMeasurement) {
  ASSERT_EQ(pnSetSamplingInterval(kTs), 0);
  const int32_t nW = 4096, n = nW + 1024;
  std::vector<double> i(n), q(n), w(nW);
  double error = 0, power = 0, nbw = 0;
  Tone(-2500.0, i, q);
  ASSERT_EQ(pnMeasureCarrier(i.data(), q.data(), w.data(), n, nW, kPnEstimateError, 500.0, &error, &power, &nbw, 1e5),
            0);
  // -2500 Hz is bin -51.2 of the 2048-point grid.
  EXPECT_EQ(fspConditioningState().carrierBin, kFspGridSize - 51);
  EXPECT_NEAR(Gain(kFspGridSize - 51), 1.0, 0.05);  // the ripple of 1024 taps
  EXPECT_LT(Gain(0), 0.02);
  EXPECT_NEAR(error, -2500.0, 0.05);

  Tone(3000.0, i, q);
  ASSERT_EQ(pnMeasureCarrier(i.data(), q.data(), w.data(), n, nW, kPnEstimateError, 500.0, &error, &power, &nbw, 1e5),
            0);
  EXPECT_EQ(fspConditioningState().carrierBin, 61);  // 3000 Hz: bin 61.44
  EXPECT_NEAR(Gain(61), 1.0, 0.05);  // the ripple of 1024 taps
  EXPECT_LT(Gain(kFspGridSize - 51), 0.02);
}

TEST(PnCarrierFilter, RefusedRatesKeepTheLastResponse) {
  ASSERT_EQ(pnSetSamplingInterval(kTs), 0);
  fspConditioningState().carrierBin = 10;
  ASSERT_EQ(pnUpdateCarrierFilter(1000.0), 0);
  const double centre = Gain(10);
  EXPECT_NEAR(centre, 1.0, 0.05);  // the ripple of 1024 taps
  EXPECT_EQ(pnUpdateCarrierFilter(0.0), -1);
  EXPECT_EQ(pnUpdateCarrierFilter(-5.0), -1);
  EXPECT_EQ(Gain(10), centre);
  // A wider filter at the same bin is rebuilt: the bin 30 away now passes.
  EXPECT_LT(Gain(40), 0.02);
  ASSERT_EQ(pnUpdateCarrierFilter(4000.0), 0);
  EXPECT_NEAR(Gain(40), 1.0, 0.05);  // the ripple of 1024 taps
}

}  // namespace
