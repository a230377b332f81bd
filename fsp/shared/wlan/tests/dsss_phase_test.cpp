// The 802.11b receiver's phase tools against closed forms: the phase
// sequence of PSK points (modulation steps removed) is the carrier line,
// the timing metric of clean points is 0, and phase continuity turns a
// segment by the modulation step nearest to the previous segment's line.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_receiver.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/segment_list.h"

namespace dsss_phase_test {

using namespace fsp::wlan;

struct Receiver {
  Receiver() { tables.Build(); }
  DsssTables tables;
  WlanLinearMemory memory{1 << 20};
  WlanSegmentList list{memory, [](const char*) {}};
  WlanChannelResampler resampler;
  DsssReceiver rx{tables, list, resampler};
};

// n PSK points of the given order on the line theta + w k (offset pi/order for orders 2, 4 as in 802.11b).
void PskPoints(int32_t order, double theta, double w, int32_t n, std::vector<double>& i, std::vector<double>& q) {
  std::mt19937 rng{static_cast<uint32_t>(order)};
  std::uniform_int_distribution<int32_t> label(0, order - 1);
  i.resize(size_t(n));
  q.resize(size_t(n));
  for (int32_t k = 0; k < n; ++k) {
    const double a = theta + w * k + 2 * M_PI * label(rng) / order;
    i[size_t(k)] = 0.8 * std::cos(a);
    q[size_t(k)] = 0.8 * std::sin(a);
  }
}

TEST(DsssPhaseTest, PhaseSequenceFollowsTheCarrierLineAndCleanPointsHaveNoTimingError) {
  Receiver r;
  for (int32_t order : {2, 4, 8}) {
    // Steps stay inside half a modulation step (pi/8 for 8PSK).
    for (double w : {0.0, 0.05, -0.3 / order}) {
      std::vector<double> i, q, phi(200);
      PskPoints(order, 0.2, w, 200, i, q);
      DsssReceiver::PhaseSequence(i.data(), q.data(), 200, order, phi.data());
      const double phi0 = std::atan2(q[0], i[0]);
      for (int32_t k = 0; k < 200; ++k) {
        ASSERT_NEAR(phi[size_t(k)], phi0 + w * k, 1e-9) << order << " " << w << " " << k;
      }
      if (w == 0.0) {
        EXPECT_NEAR(r.rx.TimingMetric(i.data(), q.data(), 200, order), 0.0, 1e-20) << order;
      }
    }
  }
}

TEST(DsssPhaseTest, ContinuityTurnsByTheNearestModulationStep) {
  // (order, phase difference of the line against the segment, expected turn).
  struct Case {
    int32_t order;
    double offset, turn;
  } cases[] = {
      {2, 0.3, 0},           {2, M_PI - 0.3, M_PI},   {2, -M_PI + 0.4, M_PI},  {4, M_PI / 2 + 0.2, M_PI / 2},
      {4, -M_PI / 2 - 0.2, -M_PI / 2}, {4, M_PI - 0.1, M_PI}, {4, 0.7, 0},     {8, 3 * M_PI / 4 + 0.1, 3 * M_PI / 4},
      {8, -M_PI / 4 - 0.05, -M_PI / 4}, {8, M_PI / 4 + 0.05, M_PI / 4},      {8, -M_PI + 0.1, M_PI},
  };
  for (const Case& c : cases) {
    Receiver r;
    r.rx.SetChipTime(4.0);
    WlanSegment* p = r.list.Create(100, kDsss1M, 1, 11, 1);
    p->timeBase = 4.0;
    p->length = 44;
    p->phase = 0.5;
    p->phaseIncrement = 0.01;  // per chip
    WlanSegment* s = r.list.Create(144, kDsss1M, 1, 11, 1);
    s->timeBase = 4.0;
    const double line = 0.5 + 0.01 * 44 / 4.0;
    s->phase = line - c.offset;
    r.rx.KeepPhaseContinuity(*s, c.order);
    const double expected = std::remainder(line - c.offset + c.turn, 2 * M_PI);
    EXPECT_NEAR(std::remainder(s->phase - expected, 2 * M_PI), 0.0, 1e-12) << c.order << " " << c.offset;
    // Apart by more than a chip: untouched.
    WlanSegment* t = r.list.Create(144 + 44 + 4.5, kDsss1M, 1, 11, 1);
    t->timeBase = 4.0;
    t->phase = 1.234;
    s->length = 44;
    r.rx.KeepPhaseContinuity(*t, c.order);
    EXPECT_EQ(t->phase, 1.234);
  }
}

}  // namespace dsss_phase_test
