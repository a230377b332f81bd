// The results of the library over segments made through its segment list
// after an analysis: times, segments and packets with their messages, the
// reported signal types, the packet getters, and the unit conversions of the
// power and origin-offset getters with their statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fsp/shared/wlan/measurement_list.h"
#include "wlan_library.h"

namespace results_test {

using fsp::s11n::WlanLibrary;
using namespace fsp::wlan;

constexpr double kTs = 25e-9;
constexpr double kChip = 1 / 11e6;

struct Fixture {
  std::unique_ptr<WlanLibrary> lib = std::make_unique<WlanLibrary>();
  std::vector<double> i = std::vector<double>(2048), q = std::vector<double>(2048);

  Fixture() {
    EXPECT_EQ(lib->SetSamplingInterval(kTs), 0);
    double* ip[] = {i.data()};
    double* qp[] = {q.data()};
    EXPECT_EQ(lib->Analyze(ip, qp, 2048, 1, 1, 0), 1);
    lib->SetMeasurementArea(-1, 1);
  }
  WlanSegment* Add(double start, double length, int32_t type, int32_t packet, int32_t n = 0) {
    // DSSS segments carry chips (second arrays), the others symbols.
    const bool chips = type == kDsss1M || type == kDsssLongPreamble;
    WlanSegment* s = lib->Searches().Segments().Create(start, type, chips ? 0 : n, chips ? n : 0, 0);
    s->length = length;
    s->packet = packet;
    return s;
  }
  std::string Message() {
    char buffer[256];
    lib->TakeMessage(buffer);
    return buffer;
  }
};

TEST(WlanResultsTest, ReportedSignalTypes) {
  Fixture f;
  const int32_t types[] = {3, 4, 7, 16, 24, 25, 26, 27, 28};
  const int32_t reported[] = {3, 4, 7, 16, 24, 25, 25, 26, 26};
  for (int k = 0; k < 9; ++k) f.Add(100.0 * k, 50, types[k], 0);
  ASSERT_EQ(f.lib->MeasurementSegmentCount(), 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(f.lib->SignalType(k), reported[k]);
  EXPECT_EQ(f.lib->SignalType(9), -1);
  EXPECT_EQ(f.Message(), "Segment number is out of range");
  EXPECT_EQ(f.lib->SignalType(-1), -1);
}

TEST(WlanResultsTest, TimesSegmentsAndPackets) {
  Fixture f;
  const double spc = kChip / kTs;
  WlanSegment* a = f.Add(100, 200, kOfdmShortTraining, 0);
  a->packetMode = 5;
  a->packetFormat = 2;
  a->giLength = 16;
  a->mcs = 7;
  a->spatialMapping = 1;
  f.Add(300, 200, kOfdmData6M, 0);
  f.Add(1000, 200, kDsssLongPreamble, 1);  // DSSS: packet format none
  ASSERT_EQ(f.lib->MeasurementPacketCount(), 2);
  EXPECT_EQ(f.lib->SegmentCountInPacket(0), 2);
  EXPECT_EQ(f.lib->PacketNumberToSegmentNumber(1), 2);
  EXPECT_EQ(f.lib->SegmentNumberToPacketNumber(1), 0);
  EXPECT_EQ(f.lib->PacketMode(0), 5);
  EXPECT_EQ(f.lib->PacketMode(1), -1);
  EXPECT_EQ(f.lib->PacketGuardInterval(0), 1);
  EXPECT_EQ(f.lib->PacketGuardInterval(1), -1);
  EXPECT_EQ(f.lib->PacketField(0, &WlanSegment::packetFormat), 2);
  EXPECT_EQ(f.lib->PacketField(0, &WlanSegment::mcs), 7);
  EXPECT_EQ(f.lib->PacketField(0, &WlanSegment::spatialMapping), 1);
  double t = 0;
  ASSERT_EQ(f.lib->SegmentNumberToTime(1, &t), 0);
  EXPECT_DOUBLE_EQ(t, 300 * kTs);
  ASSERT_EQ(f.lib->PacketNumberToTime(1, &t), 0);
  EXPECT_DOUBLE_EQ(t, 1000 * kTs);
  EXPECT_EQ(f.lib->TimeToSegmentNumber(350 * kTs), 1);
  EXPECT_EQ(f.lib->TimeToPacketNumber(1100 * kTs), 1);
  // Between segments (more than 0.1 chip after the end of the one before): none.
  EXPECT_EQ(f.lib->TimeToSegmentNumber((500 + spc) * kTs), -1);
  EXPECT_EQ(f.Message(), "");
  // Out of range, each with its message.
  struct Case {
    std::function<int32_t()> call;
    std::string message;
  };
  const Case cases[] = {
      {[&] { return f.lib->SegmentNumberToTime(3, &t); }, "Segment No. is out of range"},
      {[&] { return f.lib->SegmentNumberToPacketNumber(-1); }, "Segment No. is out of range"},
      {[&] { return f.lib->PacketNumberToTime(2, &t); }, "Packet No. is out of range"},
      {[&] { return f.lib->PacketNumberToSegmentNumber(-1); }, "Packet No. is out of range"},
      {[&] { return f.lib->SegmentCountInPacket(2); }, "Packet No. is out of range"},
      {[&] { return f.lib->PacketMode(5); }, "Packet No. is out of range"},
      {[&] { return f.lib->PacketGuardInterval(2); }, "Packet No. is out of range"},
      {[&] { return f.lib->PacketField(2, &WlanSegment::mcs); }, "Packet No. is out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), -1) << c.message;
    EXPECT_EQ(f.Message(), c.message);
  }
  Fixture empty;
  EXPECT_EQ(empty.lib->TimeToSegmentNumber(0), -1);
  EXPECT_EQ(empty.Message(), "Time is out of range");
}

TEST(WlanResultsTest, PowerInDbmAndOriginOffsetInDb) {
  Fixture f;
  // Per-segment power of a non-OFDM segment is 0.01 x ref^2.
  f.Add(100, 50, kDsss1M, 0, 4)->chipRms = 1e-11;       // 1e-24 W
  f.Add(200, 50, kDsss1M, 0, 4)->chipRms = std::sqrt(0.1);  // 1 mW
  f.Add(300, 50, kDsss1M, 0, 4)->chipRms = 1.0;         // 10 mW
  double avg = 0, tmin = 0, vmin = 0, tmax = 0, vmax = 0;
  EXPECT_EQ(f.lib->Average(&avg), -1);  // no values yet
  std::vector<double> t(3), v(3);
  std::vector<int32_t> m(3);
  ASSERT_EQ(f.lib->Values(kKindPower, t.data(), v.data(), m.data(), kFlagPerSegment | kFlagDbm), 3);
  EXPECT_EQ(v[0], -200);
  EXPECT_NEAR(v[1], 0, 1e-9);
  EXPECT_NEAR(v[2], 10, 1e-9);
  ASSERT_EQ(f.lib->Minimum(&tmin, &vmin), 0);
  ASSERT_EQ(f.lib->Maximum(&tmax, &vmax), 0);
  ASSERT_EQ(f.lib->Average(&avg), 0);
  EXPECT_EQ(vmin, -200);
  EXPECT_DOUBLE_EQ(tmin, 100 * kTs);
  EXPECT_NEAR(vmax, 10, 1e-9);
  EXPECT_DOUBLE_EQ(tmax, 300 * kTs);
  // The average is the RMS of the powers in W, then in dBm.
  EXPECT_NEAR(avg, 10 * std::log10(1000 * std::sqrt((1e-48 + 1e-6 + 1e-4) / 3)), 1e-9);
  // Origin offset: (I^2 + Q^2) / ref^2 in dB.
  WlanSegment* s = f.lib->Searches().Segments().Head();
  s->originI = 0.3e-11;
  s->originQ = 0.4e-11;
  ASSERT_EQ(f.lib->Values(kKindOriginOffset, t.data(), v.data(), m.data(), kFlagPerSegment), 3);
  EXPECT_NEAR(v[0], 10 * std::log10(0.25), 1e-9);
  EXPECT_EQ(v[1], -200);
  EXPECT_EQ(f.lib->Values(kKindOriginOffset, nullptr, nullptr, nullptr, 0), -1);
}

}  // namespace results_test

namespace results_subcarrier_test {

using results_test::Fixture;
using namespace fsp::wlan;

struct MapCounts {
  int32_t data = 0, pilots = 0, other = 0;
  std::vector<int32_t> pilotIndices;
};

MapCounts Count(const int32_t* map) {
  MapCounts c;
  for (int32_t i = 0; i < 128; ++i) {
    if (map[i] == 1) ++c.data;
    if (map[i] == 2) ++c.pilots, c.pilotIndices.push_back(i);
    if (map[i] != 0 && map[i] != 1 && map[i] != 2) ++c.other;
  }
  return c;
}

// The maps of legacy 20 MHz fields: 48 data and 4 pilot tones at subcarriers
// +-7, +-21 (shifted order), the short training's 12 tones on every fourth
// subcarrier, the long training's 52 used tones.
TEST(WlanResultsTest, OfdmSubcarrierInformationOfLegacyFields) {
  Fixture f;
  const int32_t types[] = {16, 3, 4, 8};
  for (int k = 0; k < 4; ++k) f.Add(100.0 * k, 50, types[k], 0, 4)->packetMode = 0;
  // The map getter reads the list as it stands: brought up to date first.
  ASSERT_EQ(f.lib->MeasurementSegmentCount(), 4);
  int32_t map[128];
  ASSERT_EQ(f.lib->OfdmSubcarrierInformation(0, map), 0);
  MapCounts c = Count(map);
  EXPECT_EQ(c.data, 48);
  EXPECT_EQ(c.pilotIndices, (std::vector<int32_t>{64 - 21, 64 - 7, 64 + 7, 64 + 21}));
  EXPECT_EQ(map[64], 0);
  ASSERT_EQ(f.lib->OfdmSubcarrierInformation(1, map), 0);
  c = Count(map);
  EXPECT_EQ(c.data, 12);
  EXPECT_EQ(c.pilots, 0);
  for (int32_t i = 0; i < 128; ++i)
    if (map[i] != 0) { EXPECT_EQ((i - 64) % 4, 0) << i; }
  ASSERT_EQ(f.lib->OfdmSubcarrierInformation(2, map), 0);
  c = Count(map);
  EXPECT_EQ(c.data, 52);
  EXPECT_EQ(c.pilots + c.other, 0);
  // A DSSS segment has no map; out of range gives no message.
  std::fill(map, map + 128, 9);
  EXPECT_EQ(f.lib->OfdmSubcarrierInformation(3, map), -1);
  EXPECT_EQ(f.lib->OfdmSubcarrierInformation(4, map), -1);
  EXPECT_EQ(f.lib->OfdmSubcarrierInformation(-1, map), -1);
  EXPECT_EQ(f.lib->OfdmSubcarrierInformation(0, nullptr), -1);
  EXPECT_EQ(map[0], 9);
  EXPECT_EQ(f.Message(), "");
}

// HT 40 MHz data: 108 data and 6 pilots, the three centre bins empty; a
// segment without a packet mode has no map.
TEST(WlanResultsTest, OfdmSubcarrierInformationOfHt40Data) {
  Fixture f;
  f.Add(0, 50, 20, 0, 4)->packetMode = 5;
  f.Add(100, 50, 20, 0, 4);
  ASSERT_EQ(f.lib->MeasurementSegmentCount(), 2);
  int32_t map[128];
  ASSERT_EQ(f.lib->OfdmSubcarrierInformation(0, map), 0);
  const MapCounts c = Count(map);
  EXPECT_EQ(c.data, 108);
  EXPECT_EQ(c.pilotIndices, (std::vector<int32_t>{64 - 53, 64 - 25, 64 - 11, 64 + 11, 64 + 25, 64 + 53}));
  EXPECT_EQ(map[63] + map[64] + map[65], 0);
  EXPECT_EQ(f.lib->OfdmSubcarrierInformation(1, map), -1);
}

}  // namespace results_subcarrier_test
