// The measurement list on segments made through the segment list: the
// selection by standard type, measurement packets, the range by flag word,
// the per-kind values against their definitions, gap marking, the
// normalization value, unit conversions and the statistics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "fsp/shared/wlan/measurement_list.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

namespace measurement_list_test {

using namespace fsp::wlan;
using cd = std::complex<double>;

// Segment starts and lengths are in samples of 25 ns, while the list reports seconds, so expected
// times carry a factor kTs. A chip lasts 90.9 ns, which makes kSpc 40/11 = 3.636 samples: chip
// positions generally fall between samples.
constexpr double kTs = 25e-9;
constexpr double kChip = 1 / 11e6;
constexpr double kSpc = kChip / kTs;  // samples per chip

using Region = WlanLinearMemory;

// One segment list and one measurement list with a view that filters nothing out to begin with;
// tests then narrow single fields. The message callback captures this and view.carriers points
// into the object, so a Fixture must not be copied. The fixed seed makes the values depend only on
// the order of the Add calls.
struct Fixture {
  Region region{1 << 22};
  WlanSegmentList list{region, [](const char*) {}};
  std::vector<std::string> messages;
  WlanMeasurementList ml{[this](const char* t) { messages.push_back(t); }};
  uint8_t carriers[128] = {};
  WlanMeasurementView view{};
  std::mt19937 rng{5};

  Fixture() {
    // The selection byte of carrier c sits at index c + 64. Carriers -1, 0 and +1 stay 0, so sums
    // over carriers in the tests have to skip them as well.
    for (int c = -58; c <= 58; ++c)
      if (c <= -2 || c >= 2) carriers[c + 64] = 1;
    view.standardType = 'n';
    // A mask of -1 has each bit set, so no mode, format or guard interval is excluded.
    view.signalTypeMask = view.packetModeMask = view.guardIntervalMask = view.packetFormatMask = -1;
    view.spatialMappingMask = -1;
    view.packetNumber = -1;
    view.markerCarrier = 64;
    view.areaStart = 0;
    // The area ends at 1 s, far beyond the segments used here, which end within about 0.3 ms.
    view.areaEnd = 1;
    view.samplingInterval = kTs;
    view.timeTolerance = 25e-12;
    view.chipPeriod = kChip;
    view.carriers = carriers;
  }

  // A segment with n random measured and ideal chips (second arrays for
  // DSSS/CCK types, first arrays otherwise).
  WlanSegment* Add(double start, double length, int32_t type, int32_t n, int32_t packet = 0) {
    // Only one of the two array sets gets n elements and the other count is 0. X and Y rely on
    // this when they choose the arrays by secondCount.
    const bool chips = (type >= 1 && type <= 2) || (type >= 5 && type <= 6) || (type >= 8 && type <= 11);
    WlanSegment* s = list.Create(start, type, chips ? 0 : n, chips ? n : 0, 0);
    s->length = length;
    s->packet = packet;
    std::normal_distribution<double> g;
    // Measured and ideal points are drawn independently, so the errors between them are large and
    // a mixed-up array or index shows in the expected values.
    double* arrays[] = {chips ? s->chipMeasuredI : s->measuredI, chips ? s->chipMeasuredQ : s->measuredQ,
                        chips ? s->chipIdealI : s->idealI, chips ? s->chipIdealQ : s->idealQ};
    for (double* a : arrays)
      for (int32_t k = 0; k < n; ++k) a[k] = g(rng);
    // Both amplitude fields get the same value, so the error reference is 1.3 whichever array set
    // the segment uses.
    s->referenceAmplitude = s->chipRms = 1.3;
    s->timeBase = kSpc;
    return s;
  }
  cd X(const WlanSegment* s, int k) const {
    return s->secondCount > 0 ? cd(s->chipMeasuredI[k], s->chipMeasuredQ[k]) : cd(s->measuredI[k], s->measuredQ[k]);
  }
  cd Y(const WlanSegment* s, int k) const {
    return s->secondCount > 0 ? cd(s->chipIdealI[k], s->chipIdealQ[k]) : cd(s->idealI[k], s->idealQ[k]);
  }
  // Rebuilds the list from the current view, asks for the count, sizes the three arrays and then
  // repeats the request to fill them. A negative count is returned before the arrays are touched,
  // since as a size it would become huge. Changes to view or segments made before the call
  // therefore take effect without a separate Build.
  int32_t Collect(int32_t kind, int32_t flag, std::vector<double>& t, std::vector<double>& v, std::vector<int32_t>& m) {
    ml.Build(list.Head(), view, false);
    const int32_t n = ml.CollectValues(kind, flag | kFlagCountOnly, view, nullptr, nullptr, nullptr);
    if (n < 0) return n;
    t.assign(size_t(n), 0);
    v.assign(size_t(n), 0);
    m.assign(size_t(n), 0);
    return ml.CollectValues(kind, flag, view, t.data(), v.data(), m.data());
  }
};

TEST(WlanMeasurementListTest, SelectionByStandardType) {
  struct Case {
    int32_t standard;
    int32_t listed;
  };
  for (const Case& c : {Case{'n', 4}, Case{'g', 4}, Case{'b', 4}, Case{'a', 0}}) {
    Fixture f;
    f.view.standardType = c.standard;
    // The layout is that of a long-preamble packet: 144 us at 11 chips per us, a 48 us header,
    // then payload from 192 us.
    f.Add(0, 144 * 11 * kSpc, kDsssLongPreamble, 10);
    f.Add(144 * 11 * kSpc, 48 * 11 * kSpc, kDsssLongHeader, 10);
    f.Add(192 * 11 * kSpc, 100 * kSpc, kDsss1M, 10);
    f.Add(292 * 11 * kSpc, 100 * kSpc, kCck11M, 10);
    f.ml.Build(f.list.Head(), f.view, true);
    EXPECT_EQ(f.ml.SegmentCount(), c.listed) << char(c.standard);
    std::vector<double> t, v;
    std::vector<int32_t> m;
    if (c.listed == 0) {
      EXPECT_EQ(f.Collect(kKindEvm, 0, t, v, m), -1);
      // Two builds and one failed count have run by now, and together they must leave exactly one
      // message.
      EXPECT_EQ(f.messages, std::vector<std::string>{"No effective signal"});
    } else {
      // The count follows the arrays, not the durations: four segments of 10 chips give 40 values,
      // although the preamble alone lasts 1584 chips.
      EXPECT_EQ(f.Collect(kKindEvm, 0, t, v, m), 40);
    }
  }
  // The masks: a mode or format outside them, another transmit stream, a
  // guard interval not selected.
  Fixture f;
  f.view.guardIntervalMask = 0b10;  // long only
  f.Add(0, 10, kOfdmData6M, 4)->giLength = 16;
  f.Add(10, 10, kOfdmData6M, 4)->giLength = 32;
  f.Add(20, 10, kOfdmData6M, 4)->txStream = 1;
  WlanSegment* s = f.Add(30, 10, kOfdmData6M, 4);
  s->packetMode = 5;
  // The mode is the bit number in the mask, so clearing bit 5 excludes mode 5 and keeps the
  // others. Of the four segments only the second is to remain, recognised by its guard length of
  // 32.
  f.view.packetModeMask = ~(1 << 5);
  f.ml.Build(f.list.Head(), f.view, true);
  ASSERT_EQ(f.ml.SegmentCount(), 1);
  EXPECT_EQ(f.ml.Segment(0)->giLength, 32);
}

TEST(WlanMeasurementListTest, PacketsAndTheRangeByFlag) {
  Fixture f;
  // Number 2 is absent, so the three measurement packets are counted 0, 1, 2 by position. The
  // view's packetNumber refers to that count, which is why 3 finds no packet below even though a
  // segment carries packet = 3.
  const int32_t packets[] = {0, 0, 1, 1, 1, 3};
  // Segment k covers samples 1000k to 1000k + 500, followed by a gap of 500 samples.
  for (int k = 0; k < 6; ++k) f.Add(1000.0 * k, 500, kOfdmData6M, 4, packets[k]);
  f.ml.Build(f.list.Head(), f.view, true);
  ASSERT_EQ(f.ml.PacketCount(), 3);
  EXPECT_EQ(f.ml.PacketFirst(1), 2);
  EXPECT_EQ(f.ml.PacketSegments(1), 3);
  EXPECT_EQ(f.ml.Segment(4)->measurementPacket, 1);
  EXPECT_EQ(f.ml.Segment(5)->number, 5);
  struct Case {
    int32_t flag, packet, segment;
    double marker;
    int32_t first, last;
  };
  // The expected range is inclusive at both ends. A flag overrides the packet number: the marker
  // at sample 3100 lies in segment 3 (3000 to 3500) and gives 3 to 3, although packet 1 and
  // segment 4 are set too.
  const Case cases[] = {
      {0, 1, 0, 0, 2, 4},
      {0, 3, 0, 0, 0, 5},   // no packet 3: the measurement area
      {0, -1, 0, 0, 0, 5},
      {kFlagSelectedSegment, 1, 4, 0, 4, 4},
      {kFlagAtMarker, 1, 4, 3100 * kTs, 3, 3},
  };
  for (const Case& c : cases) {
    f.view.packetNumber = c.packet;
    f.view.segmentNumber = c.segment;
    f.view.markerTime = c.marker;
    // Starting from -1, an output that SelectRange leaves unwritten fails the comparison.
    int32_t first = -1, last = -1;
    ASSERT_EQ(f.ml.SelectRange(c.flag, f.view, first, last), 0);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // The area: from the segment holding its start to the one its end lies in.
  f.view.areaStart = 2700 * kTs;  // after segment 2's end: segment 3 first
  // Sample 4200 lies inside segment 4 (4000 to 4500), so that segment is the last of the area.
  f.view.areaEnd = 4200 * kTs;
  f.ml.Build(f.list.Head(), f.view, false);
  EXPECT_EQ(f.ml.AreaFirst(), 3);
  EXPECT_EQ(f.ml.AreaLast(), 4);
  // A time before the first segment gives 0, and a time in a gap gives the segment before it.
  // Sample 2999.9 is 0.1 sample short of segment 3, a hundred times the tolerance of 0.001 sample,
  // so it still belongs to segment 2.
  EXPECT_EQ(f.ml.TimeToSegment(-1, f.view), 0);
  EXPECT_EQ(f.ml.TimeToSegment(3000 * kTs, f.view), 3);
  EXPECT_EQ(f.ml.TimeToSegment(2999.9 * kTs, f.view), 2);
}

TEST(WlanMeasurementListTest, ValuesPerKindFromTheirDefinitions) {
  Fixture f;
  WlanSegment* s = f.Add(100, 64 * kSpc, kDsss2M, 64);
  s->phaseIncrement = 0.01;
  s->originI = 0.2;
  s->originQ = -0.1;
  s->rxAntenna = 1;
  const double ref = s->chipRms;
  std::vector<double> t, v;
  std::vector<int32_t> m;
  for (int32_t kind = kKindPower; kind <= kKindTransferEfficiency; ++kind) {
    ASSERT_EQ(f.Collect(kind, 0, t, v, m), 64) << kind;
    for (int k = 0; k < 64; ++k) {
      const cd x = f.X(s, k), y = f.Y(s, k);
      // The array is indexed by the kind's value, so its order must match the kind constants; slot
      // 0 is filler because the loop starts at kKindPower. The frequency error turns 0.01 rad per
      // chip into 0.01 x 11e6 / (2 pi), about 17507 Hz. The phase error is the angle of x conj(y),
      // which stays within 180 degrees without unwrapping. The origin offset is 0.05 / 1.69, about
      // 0.0296.
      const double want[] = {0,
                             0.01 * std::norm(x),
                             0.01 / (kSpc * kTs * 2 * M_PI),
                             100 * std::abs(x - y) / ref,
                             100 * (std::abs(x) - std::abs(y)) / ref,
                             std::atan2((x * std::conj(y)).imag(), (x * std::conj(y)).real()) * 180 / M_PI,
                             (0.04 + 0.01) / (ref * ref),
                             100};
      // The tolerance is absolute for small values and relative above 1, because the frequency
      // error is in the thousands.
      EXPECT_NEAR(v[size_t(k)], want[kind], 1e-9 * std::max(1.0, std::abs(want[kind]))) << kind << " " << k;
      EXPECT_NEAR(t[size_t(k)], 100 * kTs + k * kChip, 1e-15);
      EXPECT_EQ(m[size_t(k)], 2);
    }
  }
  // Reference amplitude 0: EVM 100 per element.
  s->chipRms = 0;
  ASSERT_EQ(f.Collect(kKindEvm, 0, t, v, m), 64);
  for (double x : v) EXPECT_EQ(x, 100);
  // One value per segment: the RMS error vector over the chips.
  s->chipRms = ref;
  ASSERT_EQ(f.Collect(kKindEvm, kFlagPerSegment, t, v, m), 1);
  double sum = 0;
  for (int k = 0; k < 64; ++k) sum += std::norm(f.X(s, k) - f.Y(s, k));
  EXPECT_NEAR(v[0], 100 * std::sqrt(sum / 64) / ref, 1e-9);
  // At the marker: the chip the marker time falls in.
  f.view.markerTime = 100 * kTs + 10.5 * kChip;
  ASSERT_EQ(f.Collect(kKindPower, kFlagAtMarker, t, v, m), 1);
  EXPECT_NEAR(v[0], 0.01 * std::norm(f.X(s, 10)), 1e-12);
  // The reported time is the start of chip 10, not the marker time half a chip later.
  EXPECT_NEAR(t[0], 100 * kTs + 10 * kChip, 1e-15);
}

TEST(WlanMeasurementListTest, GapBetweenSegmentsTenChipsApart) {
  for (bool mark : {false, true}) {
    Fixture f;
    WlanSegment* a = f.Add(0, 8 * kSpc, kDsss1M, 8);
    WlanSegment* b = f.Add(18 * kSpc, 8 * kSpc, kDsss1M, 8);  // 10 chips after a's end
    f.Add(26.5 * kSpc, 4 * kSpc, kDsss1M, 4);  // half a chip after b's end: no gap
    std::vector<double> t, v;
    std::vector<int32_t> m;
    const int32_t n = f.Collect(kKindPower, mark ? kFlagMarkGaps : 0, t, v, m);
    // The segments hold 8 + 8 + 4 = 20 chips. Marking adds one entry at index 8, for the gap from
    // chip 8 to chip 18, and moves the first chip of b to index 9. Its time is the middle of the
    // gap, chip 13.
    ASSERT_EQ(n, mark ? 21 : 20);
    if (mark) {
      EXPECT_EQ(v[8], 0);
      EXPECT_EQ(m[8], -1);
      EXPECT_NEAR(t[8], (8 * kSpc * kTs + 18 * kSpc * kTs) / 2, 1e-15);
      EXPECT_NEAR(v[9], 0.01 * std::norm(f.X(b, 0)), 1e-12);
    }
    EXPECT_NEAR(v[7], 0.01 * std::norm(f.X(a, 7)), 1e-12);
    // The gap entry is not a measured value.
    EXPECT_EQ(f.ml.Statistics().count, 20);
  }
}

TEST(WlanMeasurementListTest, NormalizationValue) {
  struct Case {
    std::vector<int32_t> types;
    int32_t user, expected;
  };
  // A user factor of 0 leaves the choice to the segment types; any other value here wins over
  // them. For 64QAM the squares 1, 9, 25 and 49 average 21 per axis, so 42 for both; for 16QAM 1
  // and 9 average 5, so 10.
  const Case cases[] = {
      {{22, 23, 23}, 0, 42},  // 64QAM: the mean power of its points at odd coordinates -7..7
      {{20, 16}, 0, 10},      // 16QAM: the same of -3..3
      {{16, 4}, 0, 1},
      {{22}, 7, 7},           // the user's factor
  };
  for (const Case& c : cases) {
    Fixture f;
    f.view.normalizationFactor = c.user;
    for (size_t k = 0; k < c.types.size(); ++k) f.Add(100.0 * k, 80, c.types[k], 4);
    f.ml.Build(f.list.Head(), f.view, true);
    EXPECT_EQ(f.ml.Normalization(), c.expected);
  }
}

TEST(WlanMeasurementListTest, StatisticsOverTheRange) {
  Fixture f;
  // Increments of opposite sign keep mean and root mean square apart: (50 x 0.02 - 30 x 0.01) / 80
  // = 0.00875 rad per chip against about 0.017. The 10-chip gap adds no entry, as the gap flag is
  // not set.
  f.Add(0, 50 * kSpc, kCck11M, 50)->phaseIncrement = 0.02;
  f.Add(60 * kSpc, 30 * kSpc, kDsss1M, 30)->phaseIncrement = -0.01;
  std::vector<double> t, v;
  std::vector<int32_t> m;
  for (int32_t kind : {kKindPower, kKindFrequencyError, kKindPhaseError}) {
    const int32_t n = f.Collect(kind, 0, t, v, m);
    ASSERT_EQ(n, 80);
    const WlanStatistics& st = f.ml.Statistics();
    EXPECT_EQ(st.count, 80);
    // The first of equal extremes.
    const auto lo = std::min_element(v.begin(), v.end());
    // The frequency error is constant within a segment, so ties do occur: its maximum must be
    // reported at value 0 and its minimum at value 50, the first chip of the second segment.
    const auto hi = std::max_element(v.begin(), v.end());
    EXPECT_EQ(st.minimum, *lo);
    EXPECT_EQ(st.minimumTime, t[size_t(lo - v.begin())]);
    EXPECT_EQ(st.maximum, *hi);
    EXPECT_EQ(st.maximumTime, t[size_t(hi - v.begin())]);
    // Frequency error: the mean; the others: the root mean square.
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / n;
    const double rms = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0) / n);
    // The field sum holds the finished average, not a running total.
    EXPECT_NEAR(st.sum, kind == kKindFrequencyError ? mean : rms, 1e-9 * std::abs(rms));
  }
  // Count only leaves the statistics alone.
  const WlanStatistics before = f.ml.Statistics();
  // The kind differs from the last one collected, so statistics overwritten by a count-only call
  // would show in the sum.
  EXPECT_EQ(f.ml.CollectValues(kKindEvm, kFlagCountOnly, f.view, nullptr, nullptr, nullptr), 80);
  EXPECT_EQ(f.ml.Statistics().sum, before.sum);
}

TEST(WlanMeasurementListTest, UnitConversions) {
  // Powers are in watts and converted in place. 1e-24 W would be -210 dBm, which the floor raises
  // to -200.
  std::vector<double> p = {1e-24, 1e-3, 2e-3, 1.0};
  PowerToDbm(p.data(), 4);
  EXPECT_EQ(p[0], -200);
  EXPECT_NEAR(p[1], 0, 1e-12);
  EXPECT_NEAR(p[2], 10 * std::log10(2.0), 1e-12);
  EXPECT_NEAR(p[3], 30, 1e-12);
  // These are power ratios, 10 log10, so 0.01 gives -20 dB; 1e-21 would be -210 and stops at the
  // same floor of -200.
  std::vector<double> r = {1e-21, 0.01, 1.0};
  RatioToDb(r.data(), 3);
  EXPECT_EQ(r[0], -200);
  EXPECT_NEAR(r[1], -20, 1e-12);
  EXPECT_NEAR(r[2], 0, 1e-12);
}

TEST(WlanMeasurementListTest, Codes) {
  Fixture f;
  // The segment has codes but no points, one code per symbol of 11 chips, so code times are 1 us
  // apart.
  WlanSegment* s = f.list.Create(0, kDsss2M, 0, 0, 6);
  s->length = 6 * 11 * kSpc;
  const int8_t codes[] = {0, 1, 2, 3, -1, 2};
  std::copy(codes, codes + 6, s->codes);
  f.ml.Build(f.list.Head(), f.view, true);
  std::vector<double> t(6);
  std::vector<int32_t> c(6);
  ASSERT_EQ(f.ml.CollectCodes(0, f.view, t.data(), c.data()), 6);
  for (int k = 0; k < 6; ++k) {
    // The code -1 must come through unchanged and still take its place in time.
    EXPECT_EQ(c[size_t(k)], codes[k]);
    EXPECT_NEAR(t[size_t(k)], k * 11 * kChip, 1e-15);
  }
  // 3.5 symbols after the start lies in symbol 3, whose code is 3.
  f.view.markerTime = 3.5 * 11 * kChip;
  ASSERT_EQ(f.ml.CollectCodes(kFlagAtMarker, f.view, t.data(), c.data()), 1);
  EXPECT_EQ(c[0], 3);
  // The marker time is still set but has no effect without its flag, so the count is 6 again.
  EXPECT_EQ(f.ml.CollectCodes(kFlagCountOnly, f.view, nullptr, nullptr), 6);
}


// Tone level of OFDM segments: the list over the subcarrier maps with data
// and pilot carriers included.
struct ToneFixture : Fixture {
  // The view keeps a pointer to these tables, so they have to live as long as the fixture.
  OfdmTables tables;
  ToneFixture() {
    EXPECT_TRUE(tables.Build(8));
    view.ofdm = &tables;
    view.includeData = view.includePilots = 1;
  }
  // Hides the base Add and puts the segment at time 0; each tone test uses a single segment.
  WlanSegment* Add(int32_t type, int32_t n) {
    WlanSegment* s = Fixture::Add(0, 100, type, n);
    s->packetMode = 0;
    return s;
  }
  std::vector<double> Values(int32_t kind, int32_t flag, std::vector<double>* times = nullptr) {
    std::vector<double> t, v;
    std::vector<int32_t> m;
    EXPECT_GE(Collect(kind, flag, t, v, m), 0);
    if (times != nullptr) *times = t;
    return v;
  }
};

// Short-training tone i (subcarrier 4i - 64) lands on carrier 4i - 64; the
// 128 entries carry the carrier numbers as times; the per-segment power
// sums the 12 tones of the legacy short training (subcarriers +-4 .. +-24).
TEST(WlanMeasurementToneLevelTest, ShortTrainingIsSpreadOnTheFullGrid) {
  ToneFixture f;
  const WlanSegment* s = f.Add(kOfdmShortTraining, 32);
  std::vector<double> times;
  const std::vector<double> power = f.Values(kKindPower, 0, &times);
  ASSERT_EQ(power.size(), 128u);
  for (int32_t k = 0; k < 128; ++k) {
    EXPECT_EQ(times[size_t(k)], k - 64);
    // Entry k stands for carrier k - 64. Entry 40, for example, is carrier -24 and takes measured
    // tone 10, while the three entries between neighbouring tones are 0.
    const double expect = k % 4 == 0 ? 0.01 * std::norm(std::complex<double>(s->measuredI[k / 4], s->measuredQ[k / 4])) : 0;
    EXPECT_DOUBLE_EQ(power[size_t(k)], expect) << k;
  }
  // The per-segment power is the sum over the tones, not their mean.
  double sum = 0;
  for (int32_t c = -24; c <= 24; c += 4)
    if (c != 0) sum += 0.01 * std::norm(std::complex<double>(s->measuredI[(c + 64) / 4], s->measuredQ[(c + 64) / 4]));
  const std::vector<double> one = f.Values(kKindPower, kFlagPerSegment);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0], sum);
}

// A legacy data symbol: data tones, pilots (+-7, +-21) or both by the
// attributes; the selection byte still applies.
TEST(WlanMeasurementToneLevelTest, CarrierAttributesSelectDataAndPilots) {
  ToneFixture f;
  const WlanSegment* s = f.Add(kOfdmData6M, 128);
  auto power = [&](int32_t c) { return 0.01 * std::norm(std::complex<double>(s->measuredI[c + 64], s->measuredQ[c + 64])); };
  const int pilots[] = {-21, -7, 7, 21};
  double pilotSum = 0, dataSum = 0;
  // The initial selection leaves out carriers -1, 0 and +1.
  for (int c = -26; c <= 26; ++c) {
    // Of the carriers -26 to 26 this leaves 50: 4 pilots and 46 data carriers.
    if (c >= -1 && c <= 1) continue;
    const bool pilot = std::find(std::begin(pilots), std::end(pilots), c) != std::end(pilots);
    (pilot ? pilotSum : dataSum) += power(c);
  }
  struct Case {
    int32_t data, pilot;
    double expect;
  } cases[] = {{1, 1, pilotSum + dataSum}, {0, 1, pilotSum}, {1, 0, dataSum}};
  for (const Case& c : cases) {
    f.view.includeData = c.data;
    f.view.includePilots = c.pilot;
    EXPECT_NEAR(f.Values(kKindPower, kFlagPerSegment)[0], c.expect, 1e-15) << c.data << c.pilot;
  }
  f.view.includeData = f.view.includePilots = 1;
  // Carrier 7 is a pilot, so clearing its byte must remove exactly its power even with both
  // attributes on.
  f.carriers[7 + 64] = 0;
  EXPECT_NEAR(f.Values(kKindPower, kFlagPerSegment)[0], pilotSum + dataSum - power(7), 1e-15);
  // No attribute on: no selected carrier, so the count of per-segment values is 0.
  f.view.includeData = f.view.includePilots = 0;
  f.ml.Build(f.list.Head(), f.view, true);
  // The result is 0 and not the -1 of an empty list, because the segment is still listed and
  // merely has no carrier to report.
  EXPECT_EQ(f.ml.CollectValues(kKindPower, kFlagPerSegment | kFlagCountOnly, f.view, nullptr, nullptr, nullptr), 0);
}

}  // namespace measurement_list_test
