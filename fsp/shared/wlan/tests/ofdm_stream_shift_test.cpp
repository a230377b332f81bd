// The cyclic shift taken off each HT stream's channel estimate: the shifts
// of IEEE 802.11n's HT portion (0, -400, -200, -600 ns for the space-time
// streams 1..4), as the tables' ramps give them.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "fsp/shared/wlan/ofdm_channel.h"
#include "fsp/shared/wlan/ofdm_tables.h"

namespace ofdm_stream_shift_test {

using namespace fsp::wlan;

// Shift in nanoseconds of stream s (0-based) with n streams, from the
// standard's table of HT cyclic shifts.
double StandardShiftNs(int32_t n, int32_t s) {
  static const double kShifts[4][4] = {{0, 0, 0, 0}, {0, -400, 0, 0}, {0, -400, -200, 0}, {0, -400, -200, -600}};
  return kShifts[n - 1][s];
}

TEST(OfdmStreamShiftTest, EachStreamLosesItsStandardShift) {
  OfdmTables tables;
  ASSERT_TRUE(tables.Build(8));
  for (int32_t n = 1; n <= 4; ++n)
    for (int32_t s = 0; s < n; ++s) {
      const int32_t r = OfdmStreamShiftRamp(n, s);
      if (s == 0) {
        EXPECT_EQ(r, -1) << n;
        continue;
      }
      ASSERT_GE(r, 0) << n << " " << s;
      // The ramp removes the shift: subcarrier k turns by
      // 2 pi k x 312.5 kHz x shift, i.e. by that angle per subcarrier.
      const double step = 2 * M_PI * 312500.0 * StandardShiftNs(n, s) * 1e-9;
      const auto& ramp = tables.CyclicShiftRamp(r);
      for (int32_t k : {-28, -1, 1, 5, 28})
        EXPECT_NEAR(std::arg(ramp[size_t(k + 64)] * std::polar(1.0, -k * step)), 0.0, 1e-9) << n << " " << s << " " << k;
    }
  EXPECT_EQ(OfdmStreamShiftRamp(0, 1), -1);
  EXPECT_EQ(OfdmStreamShiftRamp(5, 1), -1);
  EXPECT_EQ(OfdmStreamShiftRamp(2, 2), -1);
}

}  // namespace ofdm_stream_shift_test
