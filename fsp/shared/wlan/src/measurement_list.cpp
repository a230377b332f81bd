// The measurement list, the range by flag word, the per-kind values with
// their statistics, and the codes.

#include "fsp/shared/wlan/measurement_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace fsp::wlan {

// Puts bin i of a 32-bin spectrum at bin 4 i of 128 (5 goes to 20), with zeros between, so that it
// lines up with a 128-bin carrier map. The pointers in the result lead into `arrays`, which must
// live as long as the result is read; s itself is not changed.
const WlanSegment& SpreadShortTraining(const WlanSegment& s, WlanSegment& spread,
                                       std::array<double, 4 * 128>& arrays) {
  spread = s;
  arrays.fill(0.0);
  double* to[4] = {arrays.data(), arrays.data() + 128, arrays.data() + 256, arrays.data() + 384};
  const double* from[4] = {s.measuredI, s.measuredQ, s.idealI, s.idealQ};
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t i = 0; i < 32; ++i) to[a][4 * i] = from[a][i];
  spread.firstCount = 128;
  spread.measuredI = to[0], spread.measuredQ = to[1], spread.idealI = to[2], spread.idealQ = to[3];
  return spread;
}

// With no map of carrier kinds the view's carrier mask alone decides, and the data and pilot
// switches have no effect. With a map, a carrier that is neither data nor pilot is refused.
bool ToneSelected(const WlanMeasurementView& v, const int8_t* kinds, int32_t k) {
  if (k < 0 || k >= v.carrierBins || v.carriers == nullptr || v.carriers[k] == 0) return false;
  if (kinds == nullptr) return true;
  return (v.includeData != 0 && kinds[k] == OfdmTables::kData) ||
         (v.includePilots != 0 && kinds[k] == OfdmTables::kPilot);
}

namespace {

// The largest squared constellation amplitude per signal type, the
// normalization of constellations.
constexpr int32_t kConstellationPower[kSignalTypeCount] = {0, 2, 2, 2, 1, 2, 2, 1, 2, 2, 2, 2, 1, 2, 1,
                                                           1, 1, 1, 2, 2, 10, 10, 42, 42, 2, 1, 1, 1, 1};

}  // namespace

int32_t ConstellationPower(int32_t signalType) {
  return signalType >= 0 && signalType < kSignalTypeCount ? kConstellationPower[signalType] : 0;
}

namespace {

// One bit per signal type. Walk combines this with the view's own mask, so a type must pass both.
int32_t AllowedTypes(int32_t standardType) {
  auto range = [](int a, int b) {
    int32_t m = 0;
    for (int t = a; t <= b; ++t) m |= 1 << t;
    return m;
  };
  switch (standardType) {
    case 'a':
      return range(3, 4) | range(7, 7) | range(16, 28);
    case 'b':
      return range(1, 2) | range(5, 6) | range(8, 13);
    default:
      return range(1, 28);
  }
}

// DSSS and CCK segments are always read at chip level.
bool ChipLevelType(int32_t t) { return (t >= 1 && t <= 2) || (t >= 5 && t <= 6) || (t >= 8 && t <= 11); }

}  // namespace

void PowerToDbm(double* values, int32_t count) {
  // The floor meets the formula without a step: 1e-23 times 1000 is 1e-20, which is -200 dB. It
  // also keeps zero away from the logarithm.
  for (int32_t k = 0; k < count; ++k) values[k] = values[k] < 1e-23 ? -200.0 : 10 * std::log10(1000 * values[k]);
}

void RatioToDb(double* values, int32_t count) {
  for (int32_t k = 0; k < count; ++k) values[k] = values[k] < 1e-20 ? -200.0 : 10 * std::log10(values[k]);
}

// Returns true when the segments were walked again, false when the old list was kept or there is
// no head. The head is not compared with the earlier one, so a caller whose chain has changed
// under the same settings must pass force.
bool WlanMeasurementList::Build(const WlanSegment* head, const WlanMeasurementView& v, bool force) {
  if (head == nullptr) {
    Clear();
    return false;
  }
  const Cache current{v.standardType,     v.signalTypeMask,     v.packetModeMask, v.guardIntervalMask,
                      v.packetFormatMask, v.spatialMappingMask, v.txAntenna};
  if (!force && valid_ && current == cache_) {
    // Only the area and the normalization follow.
    if (v.areaStart != cachedAreaStart_ || v.areaEnd != cachedAreaEnd_ || normalization_ <= 0 ||
        v.normalizationFactor != cachedFactor_)
      UpdateArea(v);
    return false;
  }
  Walk(head, v);
  cache_ = current;
  valid_ = true;
  normalization_ = 0;
  // Has to follow Walk, since the area is stored as indices into the new list.
  UpdateArea(v);
  return true;
}

// Filters the chain into segments_ and groups the survivors into packets_. A negative stream, mode
// or format in a segment means that the matching filter does not apply to it.
void WlanMeasurementList::Walk(const WlanSegment* head, const WlanMeasurementView& v) {
  segments_.clear();
  packets_.clear();
  const int32_t types = AllowedTypes(v.standardType) & v.signalTypeMask;
  const bool typeN = v.standardType == 'n';
  const int32_t modes = typeN ? v.packetModeMask : (v.packetModeMask & 1);
  // Outside type 'n' packet mode 0 and packet formats 0 and 3 are the ones that can pass, whatever
  // else the masks ask for.
  const int32_t formats = typeN ? v.packetFormatMask : (v.packetFormatMask & 0b1001);
  int32_t previousPacket = 0;
  for (const WlanSegment* c = head; c != nullptr && int32_t(segments_.size()) < kMaxSegments; c = c->next) {
    auto* s = const_cast<WlanSegment*>(c);
    if (s->txStream >= 0 && s->txStream != v.txAntenna) continue;
    // The upper limit keeps the shift within a 32-bit word.
    if (s->packetMode >= 0 && (s->packetMode > 30 || !((modes >> s->packetMode) & 1))) continue;
    if (s->packetFormat >= 0 && (s->packetFormat > 30 || !((formats >> s->packetFormat) & 1))) continue;
    if (s->signalType < 0 || s->signalType >= kSignalTypeCount || !((types >> s->signalType) & 1)) continue;
    // A guard interval of 16 is governed by bit 0 of the mask and other positive lengths by bit 1.
    if (s->giLength > 0 && !((v.guardIntervalMask >> (s->giLength == 16 ? 0 : 1)) & 1)) continue;
    // Written back into the caller's segment, as is measurementPacket below: both are indices into
    // this list and change when the filters do.
    s->number = int32_t(segments_.size());
    // A change of packet among the segments kept opens a new entry. Entries count the packets that
    // survive the filters, so their index can differ from s->packet.
    if (segments_.empty() || s->packet != previousPacket)
      packets_.push_back({s->number, 1});
    else
      ++packets_.back().count;
    previousPacket = s->packet;
    s->measurementPacket = int32_t(packets_.size()) - 1;
    segments_.push_back(s);
  }
}

void WlanMeasurementList::UpdateArea(const WlanMeasurementView& v) {
  cachedAreaStart_ = v.areaStart;
  cachedAreaEnd_ = v.areaEnd;
  cachedFactor_ = v.normalizationFactor;
  if (segments_.empty()) {
    areaFirst_ = areaLast_ = 0;
  } else {
    areaFirst_ = TimeToSegment(v.areaStart, v);
    const WlanSegment& f = *segments_[size_t(areaFirst_)];
    // TimeToSegment gives the last segment starting by the area's start, which may already be
    // over. With segments at 0 to 10 and 20 to 30 and a start of 15 it finds the first, and this
    // moves on to the second.
    if (Time(f, v) + Duration(f, v) <= v.areaStart && areaFirst_ + 1 < SegmentCount()) ++areaFirst_;
    areaLast_ = TimeToSegment(v.areaEnd, v);
  }
  if (v.normalizationFactor > 0) {
    normalization_ = v.normalizationFactor;
    return;
  }
  // Starting from 1 keeps the result positive even for an empty area. Otherwise the densest
  // constellation in the area sets it: powers 2 and 42 together give 42.
  int32_t largest = 1;
  for (int32_t k = areaFirst_; k <= areaLast_ && k < SegmentCount(); ++k) {
    const int32_t t = segments_[size_t(k)]->signalType;
    if (t >= 0 && t < kSignalTypeCount) largest = std::max(largest, kConstellationPower[t]);
  }
  normalization_ = largest;
}

// Binary search, so the segments must be in order of start time. Gives the last segment starting
// before t plus the tolerance, or 0 when there is none. An exact start is returned at once, so the
// tolerance cannot carry it on to the next segment.
int32_t WlanMeasurementList::TimeToSegment(double t, const WlanMeasurementView& v) const {
  int32_t lo = 0, hi = SegmentCount() - 1, found = 0;
  const double key = t + v.timeTolerance;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const double start = Time(*segments_[size_t(mid)], v);
    if (start == t) return mid;
    if (start < key) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// The first condition that holds decides: marker, selected segment, a valid packet number, then
// the area. Both ends are inclusive. An empty list is reported and gives -1, leaving first and
// last alone.
int32_t WlanMeasurementList::SelectRange(int32_t flag, const WlanMeasurementView& v, int32_t& first,
                                         int32_t& last) const {
  if (segments_.empty()) {
    report_("No effective signal");
    return -1;
  }
  if (flag & kFlagAtMarker) {
    first = last = TimeToSegment(v.markerTime, v);
  } else if (flag & kFlagSelectedSegment) {
    first = last = std::clamp(v.segmentNumber, 0, SegmentCount() - 1);
  } else if (v.packetNumber >= 0 && v.packetNumber < PacketCount()) {
    first = packets_[size_t(v.packetNumber)].first;
    last = first + packets_[size_t(v.packetNumber)].count - 1;
  } else {
    first = areaFirst_;
    last = areaLast_;
  }
  return 0;
}

// With rms the sum collects squares while the extremes keep the plain values; CollectValues turns
// the sum into the mean or root mean square afterwards. On a tie the earlier time stays.
void WlanMeasurementList::Accumulate(double time, double value, bool rms) {
  if (value < stats_.minimum) {
    stats_.minimum = value;
    stats_.minimumTime = time;
  }
  if (value > stats_.maximum) {
    stats_.maximum = value;
    stats_.maximumTime = time;
  }
  stats_.sum += rms ? value * value : value;
  ++stats_.count;
}

// Writes one segment's values from index 0 of the arrays and returns how many there are.
// Count-only calls return before the arrays are touched, so those may be null.
int32_t WlanMeasurementList::SegmentValues(const WlanSegment& segment, int32_t kind, int32_t flag,
                                           const WlanMeasurementView& v, bool rms, double* times, double* values,
                                           int32_t* markers) {
  const bool ofdm = IsOfdmType(segment.signalType);
  const bool perSegment = flag & kFlagPerSegment;
  const bool atMarker = (flag & kFlagAtMarker) && !perSegment;
  const bool countOnly = flag & kFlagCountOnly;
  const bool chipFlag = (flag & kFlagChipLevel) || ChipLevelType(segment.signalType);
  // OFDM transfer efficiency: per tone, from the segment's packet.
  const bool efficiency = ofdm && kind == kKindTransferEfficiency;
  const double* te = efficiency && v.transferEfficiency ? v.transferEfficiency(segment) : nullptr;
  // Chip level needs chip samples: without them the first set of arrays serves, even for DSSS.
  // Transfer efficiency exists per tone and overrides the chip flag.
  const bool chip = !efficiency && chipFlag && segment.secondCount > 0;
  const bool toneLevel = ofdm && !chip;
  // Declared out here because s below may refer to them until the function returns.
  WlanSegment spread;
  std::array<double, 4 * 128> spreadArrays;
  const bool spreads = toneLevel && segment.signalType == kOfdmShortTraining && segment.firstCount == 32;
  const WlanSegment& s = spreads ? SpreadShortTraining(segment, spread, spreadArrays) : segment;
  const int8_t* kinds = v.ofdm != nullptr ? v.ofdm->CarrierMap(s.packetMode, s.signalType) : nullptr;
  const bool everyFourth = v.shortTrainingEveryFourth && s.signalType == kOfdmShortTraining;
  auto selected = [&](int32_t k) { return ToneSelected(v, kinds, k) && (!everyFourth || k % 4 == 0); };

  if ((flag & (kFlagPerSegment | kFlagAtMarker)) && countOnly) {
    if (!ofdm || ((flag & kFlagAtMarker) && !perSegment) || (flag & kFlagChipLevel)) return 1;
    if (efficiency && te == nullptr) return 0;
    for (int32_t k = 0; k < std::min(s.firstCount, 128); ++k)
      if (selected(k)) return 1;
    return 0;
  }
  const int32_t n = chip ? s.secondCount : s.firstCount;
  const double* xi = chip ? s.chipMeasuredI : s.measuredI;
  const double* xq = chip ? s.chipMeasuredQ : s.measuredQ;
  const double* yi = chip ? s.chipIdealI : s.idealI;
  const double* yq = chip ? s.chipIdealQ : s.idealQ;
  // Must come before dt, which divides by n.
  if (n < 1) return 0;
  if (efficiency && te == nullptr) return 0;
  if (countOnly) return perSegment || atMarker ? 1 : n;

  const double ref = chip ? s.chipRms : s.referenceAmplitude;
  const double ts = v.samplingInterval;
  double time = Time(s, v);
  const double dt = Duration(s, v) / n;
  const int32_t marker = s.rxAntenna >= 0 ? s.rxAntenna + 1 : 0;
  auto x = [&](int32_t k) { return std::complex<double>(xi[k], xq[k]); };
  auto y = [&](int32_t k) { return std::complex<double>(yi[k], yq[k]); };
  auto element = [&](int32_t k) -> double {
    switch (kind) {
      case kKindPower:
        return 0.01 * std::norm(x(k));
      case kKindFrequencyError:
        // The phase advance per timeBase samples turned into a frequency: 2 pi / 100 over 4
        // samples of 25 ns is 0.01 turns in 100 ns, or 100 kHz.
        return s.phaseIncrement / (s.timeBase * ts * 2 * M_PI);
      case kKindEvm:
        return ref <= 0 ? 100.0 : 100 * std::abs(x(k) - y(k)) / ref;
      case kKindMagnitudeError:
        return ref <= 0 ? 100.0 : 100 * (std::abs(x(k)) - std::abs(y(k))) / ref;
      case kKindPhaseError: {
        // The angle of the product is the difference of the two phases already within half a turn,
        // so 179 against -179 degrees reads as -2 and not 358.
        const std::complex<double> p = x(k) * std::conj(y(k));
        return p == 0.0 ? 0.0 : std::arg(p) * 180 / M_PI;
      }
      case kKindOriginOffset:
        return ref <= 0 ? 1.0 : (s.originI * s.originI + s.originQ * s.originQ) / (ref * ref);
      default:
        return te != nullptr ? te[k] : 100.0;  // transfer efficiency (100 for a non-OFDM segment)
    }
  };

  if (perSegment) {
    // Tone level: the selected carriers only.
    std::vector<int32_t> used;
    for (int32_t k = 0; k < n; ++k)
      if (!toneLevel || selected(k)) used.push_back(k);
    double value = 0;
    switch (kind) {
      case kKindPower:
        if (ofdm) {
          // Each carrier holds a part of the power, so they add up; for the other types the
          // reference amplitude already stands for the whole segment.
          for (int32_t k : used) value += 0.01 * std::norm(x(k));
        } else {
          value = 0.01 * ref * ref;
        }
        break;
      case kKindEvm: {
        if (ref <= 0 || used.empty()) {
          value = 100;
          break;
        }
        for (int32_t k : used) value += std::norm(x(k) - y(k));
        // Root mean square of the error vectors over the reference: errors of 0.03 and 0.04
        // against 1 give about 3.5 percent.
        value = 100 * std::sqrt(value / double(used.size())) / ref;
        break;
      }
      case kKindMagnitudeError:
      case kKindPhaseError:
        // Absolute values, so that errors of +2 and -2 average to 2 and do not cancel.
        for (int32_t k : used) value += std::abs(element(k));
        value = used.empty() ? 0 : value / double(used.size());
        break;
      case kKindTransferEfficiency:
        if (te == nullptr) {
          value = 100;
          break;
        }
        for (int32_t k : used) value += te[k] * te[k];
        value = used.empty() ? 0 : std::sqrt(value / double(used.size()));
        break;
      default:
        // Frequency error and origin offset are properties of the segment, the same for each
        // index.
        value = element(0);
    }
    times[0] = time;
    values[0] = value;
    markers[0] = marker;
    Accumulate(time, value, rms);
    return 1;
  }
  if (atMarker) {
    int32_t i;
    if (!toneLevel) {
      // The marker falls on the sample whose interval holds it, and the time reported is that
      // sample's start: with a start of 10, a dt of 0.5 and a marker at 12.3 it is sample 4, at
      // 12.0.
      i = std::clamp(int32_t((v.markerTime - time) / dt), 0, n - 1);
      time += i * dt;
    } else {
      i = std::clamp(v.markerCarrier, 0, n - 1);
    }
    times[0] = time;
    values[0] = element(i);
    markers[0] = marker;
    Accumulate(time, values[0], rms);
    return 1;
  }
  const bool carrierTimes = toneLevel && (!v.carrierTimesForSelectedSegmentOnly || (flag & kFlagSelectedSegment));
  for (int32_t k = 0; k < n; ++k) {
    // For tones the time column can carry the carrier number counted from the middle: index 0 of
    // 64 becomes -32.
    times[k] = carrierTimes ? double(k - n / 2) : time + k * dt;
    values[k] = element(k);
    markers[k] = marker;
    // Carriers not selected still fill their places in the arrays, which keeps the indices equal
    // to the carrier numbers, but stay out of the statistics.
    if (!toneLevel || selected(k)) Accumulate(times[k], values[k], rms);
  }
  return n;
}

// Joins the values of the selected segments end to end and rebuilds the statistics over them. A
// count-only call leaves both the arrays and the earlier statistics alone.
int32_t WlanMeasurementList::CollectValues(int32_t kind, int32_t flag, const WlanMeasurementView& v, double* times,
                                           double* values, int32_t* markers) {
  int32_t first = 0, last = 0;
  if (SelectRange(flag, v, first, last) != 0) return -1;
  const bool countOnly = flag & kFlagCountOnly;
  if ((flag & kFlagAtMarker) && countOnly) return 1;
  const bool gaps = (flag & kFlagMarkGaps) && !(flag & kFlagAtMarker);
  // With meanOfPowerAndPhase set, EVM and magnitude error alone are averaged as root mean square;
  // without it all kinds but the signed frequency error are.
  const bool rms = v.meanOfPowerAndPhase ? (kind == kKindEvm || kind == kKindMagnitudeError)
                                         : kind != kKindFrequencyError;
  if (!countOnly) stats_ = WlanStatistics{};
  int32_t total = 0;
  double previousEnd = 0;
  for (int32_t k = first; k <= last; ++k) {
    const WlanSegment& s = *segments_[size_t(k)];
    const double t = Time(s, v);
    const bool gap = gaps && total > 0 && t > previousEnd + v.chipPeriod;
    // Leaves one place free for the gap's own entry. If the segment yields nothing, total does not
    // move and the place is used again.
    const int32_t at = gap ? 1 : 0;
    const int32_t c = countOnly ? SegmentValues(s, kind, flag, v, rms, nullptr, nullptr, nullptr)
                                : SegmentValues(s, kind, flag, v, rms, times + total + at, values + total + at,
                                                markers + total + at);
    if (gap && c > 0) {
      if (!countOnly) {
        times[total] = (previousEnd + t) / 2;
        values[total] = 0;
        // An antenna marker is 0 or more, so -1 tells a gap from a measured value. The entry
        // bypasses Accumulate and leaves the statistics unaffected: with 10 values so far and 5 to
        // come, it takes index 10 and the total becomes 16.
        markers[total] = -1;
      }
      ++total;
    }
    total += c;
    previousEnd = t + Duration(s, v);
  }
  if (!countOnly && stats_.count > 0) {
    // From here on sum holds the average, not the sum.
    stats_.sum /= stats_.count;
    if (rms) stats_.sum = std::sqrt(stats_.sum);
  }
  return total;
}

// Follows the same range rules as CollectValues, but segments are joined with no gap entries and
// the carrier selection plays no part.
int32_t WlanMeasurementList::CollectCodes(int32_t flag, const WlanMeasurementView& v, double* times,
                                          int32_t* codes) const {
  int32_t first = 0, last = 0;
  if (SelectRange(flag, v, first, last) != 0) return -1;
  const bool countOnly = flag & kFlagCountOnly;
  if (flag & kFlagAtMarker) {
    const WlanSegment& s = *segments_[size_t(first)];
    const int32_t b = s.codeCount;
    if (b < 1) return 0;
    const double time = Time(s, v);
    if (!IsOfdmType(s.signalType)) {
      if (countOnly) return 1;
      const double dt = Duration(s, v) / b;
      const int32_t i = std::clamp(int32_t((v.markerTime - time) / dt), 0, b - 1);
      times[0] = time + i * dt;
      codes[0] = s.codes[i];
      return 1;
    }
    const int32_t i = v.markerCarrier;
    // A negative code means that the carrier has none, so nothing is returned for it.
    if (i < 0 || i >= b || s.codes[i] < 0) return 0;
    if (times != nullptr) times[0] = time;
    if (!countOnly) codes[0] = s.codes[i];
    return 1;
  }
  int32_t total = 0;
  for (int32_t k = first; k <= last; ++k) {
    const WlanSegment& s = *segments_[size_t(k)];
    if (!countOnly) {
      // The codes share the segment's duration evenly; the test avoids dividing by zero for a
      // segment without codes.
      const double time = Time(s, v), dt = s.codeCount > 0 ? Duration(s, v) / s.codeCount : 0;
      for (int32_t j = 0; j < s.codeCount; ++j) {
        times[total + j] = time + j * dt;
        codes[total + j] = s.codes[j];
      }
    }
    total += s.codeCount;
  }
  return total;
}

}  // namespace fsp::wlan
