// The I/Q offset of a record with bursts: taken where the record is quiet,
// away from the bursts' edges, or from the whole record when too little of
// it is quiet.

#include <gtest/gtest.h>

#include <complex>
#include <numeric>
#include <vector>

#include "fsp/shared/wlan/iq_conditioning.h"

namespace iq_conditioning_test {

using namespace fsp::wlan;

// n samples: offset c everywhere; inside [from, to) a burst of mean 0.5 -
// 0.25j; in the `edge` samples either side of it a ramp of 0.3; the mask
// (step 2) marks the burst cells only.
struct Record {
  std::vector<double> i, q;
  std::vector<uint8_t> cells;
  WlanBurstMask mask{};
  Record(int32_t n, int32_t from, int32_t to, int32_t edge, std::complex<double> c)
      : i(size_t(n), c.real()), q(size_t(n), c.imag()), cells(size_t(n / 2), 0) {
    for (int32_t k = from - edge; k < to + edge; ++k) {
      const bool burst = k >= from && k < to;
      i[size_t(k)] += burst ? 0.5 + 0.1 * std::cos(0.7 * k) : 0.3;
      q[size_t(k)] += burst ? -0.25 + 0.1 * std::sin(0.7 * k) : 0.3;
    }
    for (int32_t k = from / 2; k < to / 2; ++k) cells[size_t(k)] = 1;
    mask = WlanBurstMask{cells.data(), int32_t(cells.size()), 2};
  }
};

TEST(WlanIqConditioningTest, OffsetIsTheMeanAwayFromTheBursts) {
  const std::complex<double> c(0.02, -0.01);
  Record r(8000, 3000, 5000, 8, c);
  RemoveQuietIqOffset(r.i.data(), r.q.data(), 8000, r.mask, 10, 1024);
  // The quiet samples keep nothing (the ramps would leave 8e-4), the burst
  // its own mean.
  for (int32_t k : {0, 2000, 2980, 5020, 7999}) {
    EXPECT_NEAR(r.i[size_t(k)], 0.0, 1e-12) << k;
    EXPECT_NEAR(r.q[size_t(k)], 0.0, 1e-12) << k;
  }
  const double burstI = std::accumulate(r.i.begin() + 3000, r.i.begin() + 5000, 0.0) / 2000;
  const double burstQ = std::accumulate(r.q.begin() + 3000, r.q.begin() + 5000, 0.0) / 2000;
  EXPECT_NEAR(burstI, 0.5, 1e-3);
  EXPECT_NEAR(burstQ, -0.25, 1e-3);
}

TEST(WlanIqConditioningTest, TooLittleQuietTakesTheWholeRecord) {
  // 600 quiet samples away from the edges, fewer than the 1024 asked for.
  Record r(4000, 300, 3700, 8, {0.02, -0.01});
  const std::vector<double> i0 = r.i, q0 = r.q;
  RemoveQuietIqOffset(r.i.data(), r.q.data(), 4000, r.mask, 10, 1024);
  const double meanI = std::accumulate(i0.begin(), i0.end(), 0.0) / 4000;
  const double meanQ = std::accumulate(q0.begin(), q0.end(), 0.0) / 4000;
  for (int32_t k : {0, 1000, 3999}) {
    EXPECT_NEAR(r.i[size_t(k)], i0[size_t(k)] - meanI, 1e-12) << k;
    EXPECT_NEAR(r.q[size_t(k)], q0[size_t(k)] - meanQ, 1e-12) << k;
  }
}

}  // namespace iq_conditioning_test
