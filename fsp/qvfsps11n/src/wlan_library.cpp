// Settings and measurement selection of the 802.11n library.

#include "wlan_library.h"

#include <algorithm>
#include <bit>

#include "fsp/shared/wlan/wlan_settings_rules.h"

namespace fsp::s11n {

namespace {

using namespace fsp::wlan;

constexpr int32_t kSignalTypeEntries = 27;
constexpr int32_t kPacketModes = 9;
constexpr int32_t kPacketFormats = 4;
constexpr int32_t kSpatialMappings = 4;
constexpr int32_t kCarrierBins = 128;
constexpr int32_t kMaxMimoTables = 3;

// A mask with bit i for each non-zero entry i of count entries, and their number.
int32_t MaskOf(const int32_t* entries, int32_t count, int32_t& mask) {
  mask = 0;
  int32_t set = 0;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i] != 0) {
      mask |= int32_t(1u << i);
      ++set;
    }
  return set;
}

}  // namespace

int32_t WlanLibrary::SetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  if (driver_.Initialize() != 0) return -1;
  for (int32_t c = 0; c < AnalysisDriver::kMaxChannels; ++c)
    if (s11ConditionerSetCorrectionTable(driver_.Conditioner(c), amplitudeDb, phaseDeg, n) != 0) return -1;
  return 0;
}

int32_t WlanLibrary::SetSamplingInterval(double seconds) {
  if (!(seconds > 0)) return -1;
  state_.requested.samplingInterval = seconds;
  return 0;
}

int32_t WlanLibrary::SetSymbolRate(double rate) {
  if (!(rate > 0)) return -1;
  state_.requested.rateRatio = fsp::wlan::RateRatioOfSymbolRate(rate);
  return 0;
}

int32_t WlanLibrary::SetDefaultModulationType(int32_t type) {
  if (!fsp::wlan::DefaultModulationTypeAccepted(type)) return -1;
  state_.requested.defaultModulationType = type;
  return 0;
}

void WlanLibrary::SetMeasurementArea(double ts, double te) {
  state_.selection.areaStart = std::min(ts, te);
  state_.selection.areaEnd = std::max(ts, te);
}

int32_t WlanLibrary::SetMeasurementSegmentNumber(int32_t number) {
  stages_.UpdateMeasurementList(driver_);
  if (number < 0 || number >= stages_.MeasurementSegmentCount()) {
    state_.message.Set("Segment No. is out of range");
    return -1;
  }
  state_.selection.segmentNumber = number;
  return 0;
}

int32_t WlanLibrary::SetMeasurementSignalType(const int32_t* entries) {
  if (entries == nullptr) return -1;
  int32_t mask = 0;
  const int32_t set = MaskOf(entries, kSignalTypeEntries, mask);
  // The second type of each pair of types goes with the first.
  for (int32_t bit : {16, 18, 20, 22})
    if (mask & (1 << bit)) mask |= 1 << (bit + 1);
  // Reported types 25 and 26 stand for internal types 25-26 and 27-28.
  mask &= ~(0xF << 25);
  if (entries[25] != 0) mask |= 3 << 25;
  if (entries[26] != 0) mask |= 3 << 27;
  state_.selection.signalTypeMask = mask;
  return set;
}

int32_t WlanLibrary::SetMeasurementMode(const int32_t* entries) {
  return entries ? MaskOf(entries, kPacketModes, state_.selection.packetModeMask) : -1;
}

int32_t WlanLibrary::SetMeasurementGuardInterval(const int32_t* entries) {
  if (entries == nullptr) return -1;
  // Entry 0 is the long guard interval (bit 1), entry 1 the short one (bit 0).
  const int32_t swapped[2] = {entries[1], entries[0]};
  return MaskOf(swapped, 2, state_.selection.guardIntervalMask);
}

int32_t WlanLibrary::SetMeasurementPacketFormat(const int32_t* entries) {
  return entries ? MaskOf(entries, kPacketFormats, state_.selection.packetFormatMask) : -1;
}

int32_t WlanLibrary::SetMeasurementSpatialMapping(const int32_t* entries) {
  return entries ? MaskOf(entries, kSpatialMappings, state_.selection.spatialMappingMask) : -1;
}

int32_t WlanLibrary::SetMeasurementCarrierNumber(const int32_t* entries) {
  if (entries == nullptr) return 0;
  int32_t set = 0;
  for (int32_t i = 0; i < kCarrierBins; ++i) {
    state_.carriers.measured[i] = uint8_t(entries[i] & 0xFF);
    if (state_.carriers.measured[i] != 0) ++set;
  }
  return set;
}

void WlanLibrary::SetMeasurementCarrierAttribute(int32_t data, int32_t pilot) {
  state_.includeDataCarriers = data;
  state_.includePilotCarriers = pilot;
}

int32_t WlanLibrary::SetMarkerCarrierNumber(int32_t carrier) {
  if (carrier < -64 || carrier >= 64) {
    state_.message.Set("Carrier No. is out of range");
    return -1;
  }
  state_.selection.markerCarrier = carrier + 64;
  return 0;
}

void WlanLibrary::SetNormalizationFactor(int32_t factor) {
  state_.selection.normalizationFactor = factor;
  state_.constellationNormalization = factor;
}

int32_t WlanLibrary::SetDelayProfileResolution(int32_t resolution) {
  if (resolution < 1 || resolution > 16) return -1;
  state_.selection.delayProfileResolution = int32_t(std::bit_ceil(uint32_t(resolution)));
  return 0;
}

int32_t WlanLibrary::SelectTxAntenna(int32_t antenna) {
  if (antenna < 1 || antenna > state_.effective.txStreams) return -1;
  state_.selection.txStream = antenna - 1;
  return 0;
}

int32_t WlanLibrary::SelectRxAntenna(int32_t antenna) {
  if (antenna < 1 || antenna > state_.effective.rxChannels) return -1;
  state_.selection.rxChannel = antenna - 1;
  return 0;
}

int32_t WlanLibrary::SetMimoCorrectionTables(const double* const* amplitudeDb, const double* const* phaseDeg,
                                             int32_t length, int32_t count) {
  if (count < 1 || count > kMaxMimoTables) return -1;
  constexpr const char* kRefused = "Flatness table setting error";
  if (driver_.Initialize() != 0) {
    state_.message.Set(kRefused);
    return -1;
  }
  for (int32_t c = 0; c < count; ++c) {
    const double* amp = amplitudeDb ? amplitudeDb[c] : nullptr;
    const double* phase = phaseDeg ? phaseDeg[c] : nullptr;
    if (s11ConditionerSetCorrectionTable(driver_.Conditioner(c), amp, phase, length) != 0) {
      state_.message.Set(kRefused);
      return -1;
    }
  }
  return 0;
}

int32_t WlanLibrary::SetMaximumTriggerDifference(int32_t samples) {
  if (samples < 0 || samples > kMaxTriggerDifference) return -1;
  state_.triggerDifference = samples;
  return 0;
}

}  // namespace fsp::s11n
