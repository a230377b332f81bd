#pragma once

// The measurement list: the segments of the last analysis that pass the
// measurement selection (standard type, signal types, packet modes and
// formats, guard intervals, transmit antenna), numbered in start order and
// grouped into measurement packets, with the measurement area; the choice
// of segments by a getter's flag word; the per-kind values of the scalar
// getters with their statistics, and the codes.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

// What the list is built and read with.
struct WlanMeasurementView {
  int32_t standardType;
  int32_t signalTypeMask, packetModeMask, guardIntervalMask, packetFormatMask, spatialMappingMask;
  int32_t txAntenna;       // 0-based
  int32_t segmentNumber;   // the selected measurement segment
  int32_t packetNumber;    // the selected measurement packet, -1 none
  int32_t normalizationFactor;
  int32_t markerCarrier;   // carrier number + 64
  double markerTime, areaStart, areaEnd;  // seconds
  double samplingInterval, timeOffset, timeTolerance, chipPeriod;  // seconds
  const uint8_t* carriers;  // 128 bytes, byte i for carrier number i - 64
  // The subcarrier maps of the OFDM fields and the carrier attributes: a
  // tone is selected when its selection byte is set and it is a data tone
  // with data included or a pilot with pilots included. Without tables the
  // selection byte alone decides.
  const OfdmTables* ofdm;
  int32_t includeData, includePilots;
  // The transfer efficiency (128 values, shifted order) of an OFDM
  // segment's packet for the selected transmit antenna, null when it has
  // none; without it OFDM segments give no transfer-efficiency values.
  std::function<const double*(const WlanSegment&)> transferEfficiency;
  // The bytes of carriers (the 64-point grid of the 802.11a/b/g build).
  int32_t carrierBins = 128;
  // Statistics of power and phase error as plain means (the root of the
  // mean of squares only for EVM and magnitude error).
  bool meanOfPowerAndPhase = false;
  // A short-training segment counts only its tones at bins divisible by 4.
  bool shortTrainingEveryFourth = false;
  // A user normalization factor (1 or more) also normalizes the
  // constellation of the selected segment (else: its own signal type's).
  bool userNormalizationForSegment = false;
  // Tone-level values carry their carrier numbers as times only for the
  // selected segment (flag bit 6); otherwise times advance through the segment.
  bool carrierTimesForSelectedSegmentOnly = false;
};

// Flag bits of the getters.
enum WlanValueFlag : int32_t {
  kFlagChipLevel = 1,
  kFlagIdeal = 2,
  kFlagCountOnly = 4,
  kFlagMarkGaps = 8,
  kFlagDbm = 16,
  kFlagPerSegment = 32,
  kFlagSelectedSegment = 64,
  kFlagAtMarker = 128,
};

enum WlanValueKind : int32_t {
  kKindPower = 1,
  kKindFrequencyError,
  kKindEvm,
  kKindMagnitudeError,
  kKindPhaseError,
  kKindOriginOffset,
  kKindTransferEfficiency,
};

struct WlanStatistics {
  int32_t count = 0;
  double minimum = 1e30, minimumTime = 0;
  double maximum = -1e30, maximumTime = 0;
  double sum = 0;  // the average once the values are collected
};

// The statistics of the last per-kind call as the getters hand them out:
// 0, or -1 (nothing written) when that call gave none.
inline int32_t StatisticsAverage(const WlanStatistics& st, double* average) {
  if (st.count < 1) return -1;
  *average = st.sum;
  return 0;
}
inline int32_t StatisticsMinimum(const WlanStatistics& st, double* time, double* value) {
  if (st.count < 1) return -1;
  *time = st.minimumTime;
  *value = st.minimum;
  return 0;
}
inline int32_t StatisticsMaximum(const WlanStatistics& st, double* time, double* value) {
  if (st.count < 1) return -1;
  *time = st.maximumTime;
  *value = st.maximum;
  return 0;
}

class WlanMeasurementList {
 public:
  static constexpr int32_t kMaxSegments = 300'000;

  // report receives "No effective signal".
  explicit WlanMeasurementList(std::function<void(const char*)> report) : report_(std::move(report)) {}

  // Builds the list from the segment list starting at head, or refreshes
  // the area and normalization. True when the list was rebuilt (the caller
  // then resets its selected segment to 0 and packet to -1).
  bool Build(const WlanSegment* head, const WlanMeasurementView& view, bool force);
  // Forgets the cached selection (a new analysis).
  void Invalidate() { valid_ = false; }
  // Empty (the segments are gone).
  void Clear() {
    segments_.clear();
    packets_.clear();
    areaFirst_ = areaLast_ = 0;
    valid_ = false;
  }

  int32_t SegmentCount() const { return int32_t(segments_.size()); }
  int32_t PacketCount() const { return int32_t(packets_.size()); }
  WlanSegment* Segment(int32_t k) const { return segments_[size_t(k)]; }
  int32_t PacketFirst(int32_t p) const { return packets_[size_t(p)].first; }
  int32_t PacketSegments(int32_t p) const { return packets_[size_t(p)].count; }
  int32_t AreaFirst() const { return areaFirst_; }
  int32_t AreaLast() const { return areaLast_; }
  int32_t Normalization() const { return normalization_; }

  double Time(const WlanSegment& s, const WlanMeasurementView& v) const {
    return s.start * v.samplingInterval + v.timeOffset;
  }
  double Duration(const WlanSegment& s, const WlanMeasurementView& v) const { return s.length * v.samplingInterval; }

  // The last segment starting before t + tolerance (an exact start match
  // wins); 0 before the first one or for an empty list.
  int32_t TimeToSegment(double t, const WlanMeasurementView& view) const;
  // The segments a flag word selects: 0, or -1 with "No effective signal".
  int32_t SelectRange(int32_t flag, const WlanMeasurementView& view, int32_t& first, int32_t& last) const;

  // The values of one kind (1..7) over the selected range into the outputs
  // (each large enough for the count that flag bit 2 reports); the number
  // of values, or -1. Without bit 2 the statistics describe them.
  int32_t CollectValues(int32_t kind, int32_t flag, const WlanMeasurementView& view, double* times, double* values,
                        int32_t* markers);
  // The code bytes of the selected range with their times; the count, or -1.
  int32_t CollectCodes(int32_t flag, const WlanMeasurementView& view, double* times, int32_t* codes) const;

  const WlanStatistics& Statistics() const { return stats_; }
  WlanStatistics& Statistics() { return stats_; }

 private:
  struct Packet {
    int32_t first, count;
  };
  struct Cache {
    int32_t standardType, signalTypeMask, packetModeMask, guardIntervalMask, packetFormatMask, spatialMappingMask,
        txAntenna;
    bool operator==(const Cache&) const = default;
  };

  void Walk(const WlanSegment* head, const WlanMeasurementView& v);
  void UpdateArea(const WlanMeasurementView& v);
  int32_t SegmentValues(const WlanSegment& s, int32_t kind, int32_t flag, const WlanMeasurementView& v, bool rms,
                        double* times, double* values, int32_t* markers);
  void Accumulate(double time, double value, bool rms);

  std::function<void(const char*)> report_;
  std::vector<WlanSegment*> segments_;
  std::vector<Packet> packets_;
  int32_t areaFirst_ = 0, areaLast_ = 0;
  int32_t normalization_ = 0;
  bool valid_ = false;
  Cache cache_{};
  double cachedAreaStart_ = 0, cachedAreaEnd_ = 0;
  int32_t cachedFactor_ = 0;  // the user normalization factor the normalization was taken with
  WlanStatistics stats_;
};

// A short-training period's 32 tones (every fourth subcarrier, shifted
// order) on the 128-bin grid: tone i at bin 4i, zeros elsewhere. spread
// takes the record, arrays its four 128-bin arrays.
const WlanSegment& SpreadShortTraining(const WlanSegment& s, WlanSegment& spread, std::array<double, 4 * 128>& arrays);
// Bin k of a segment whose carrier-kind map is kinds (null: no map) is
// measured: its selection byte is set and it is a data tone with data
// included or a pilot with pilots included (without a map the byte alone).
bool ToneSelected(const WlanMeasurementView& v, const int8_t* kinds, int32_t k);
// The largest squared constellation amplitude of a signal type (0 outside
// the types).
int32_t ConstellationPower(int32_t signalType);

// In place: 10 log10(1000 P) dBm, -200 below 1e-23 W.
void PowerToDbm(double* values, int32_t count);
// In place: 10 log10(v) dB, -200 below 1e-20.
void RatioToDb(double* values, int32_t count);

}  // namespace fsp::wlan
