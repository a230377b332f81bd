// The LTS flatness switch of the OFDM segment operations: the measured
// spectrum through the antenna's inverse channel and the ideal time signal
// through its normalised channel, only while the setting is on and the
// packet holds a long training.

#include <gtest/gtest.h>

#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

namespace ofdm_flatness_test {

using namespace fsp::wlan;

class FlatnessReceiver : public OfdmReceiver {
 public:
  using OfdmReceiver::OfdmReceiver;
  void SetPacketLongTrainings(int32_t n) { packetLongTrainings_ = n; }
};

TEST(OfdmFlatnessTest, ChannelsApplyOnlyWithTheSettingAndALongTraining) {
  // A constant record: its spectrum is bin 0 alone, of value 1.
  std::vector<double> i(2000, 1.0), q(2000, 0.0);
  const double* ip[] = {i.data()};
  const double* qp[] = {q.data()};
  struct Case {
    bool setting;
    int32_t longTrainings;
    double measuredBin0, idealSample;
  } cases[] = {{true, 1, 2.0, 3.0}, {false, 1, 1.0, 1.0}, {true, 0, 1.0, 1.0}};
  for (const Case& c : cases) {
    WlanLinearMemory memory(1 << 20);
    WlanSegmentList list(memory, [](const char*) {});
    WlanChannelResampler resampler;
    resampler.SetBlock(0, 1, 1, ip, qp, 0, int64_t(i.size()));
    resampler.ResetAlignment();
    OfdmTables tables;
    ASSERT_TRUE(tables.Build(0));
    FlatnessReceiver r(tables, list, resampler);
    r.SetRate(1.0);
    r.SetFlatness(c.setting);
    r.SetPacketLongTrainings(c.longTrainings);
    r.InverseChannel(0).fill(2.0);
    r.NormalisedChannel(0).fill(3.0);
    r.SetFlatnessActive(true);
    WlanSegment* s = list.Create(500, kOfdmData6M, 128, 160, 0);
    s->rxAntenna = 0;
    s->packetMode = 0;
    r.SymbolSpectrum(*s, 160, 32, 128);
    EXPECT_NEAR(s->measuredI[0], c.measuredBin0, 1e-12) << c.setting << c.longTrainings;
    for (int32_t k = 1; k < 128; ++k) ASSERT_NEAR(s->measuredI[k], 0.0, 1e-12);
    std::fill(s->idealI, s->idealI + 128, 0.0);
    std::fill(s->idealQ, s->idealQ + 128, 0.0);
    s->idealI[0] = 1.0;
    r.IdealTimeSignal(*s);
    for (int32_t k = 0; k < 160; ++k) ASSERT_NEAR(s->chipIdealI[k], c.idealSample, 1e-12) << k;
  }
}

}  // namespace ofdm_flatness_test
