// Settings and measurement selection of the 802.11a/b/g library.

#include "g_library.h"

#include <algorithm>

#include "fsp/shared/wlan/channel_conditioner.h"
#include "fsp/shared/wlan/wlan_settings_rules.h"

namespace fsp::s11g {

namespace {

constexpr int32_t kSignalTypeEntries = 24;
constexpr int32_t kCarrierBins = 64;

}  // namespace

int32_t GLibrary::SetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  if (analysis_.Initialize() != 0) return -1;
  return fsp::wlan::s11ConditionerSetCorrectionTable(analysis_.Conditioner(), amplitudeDb, phaseDeg, n);
}

int32_t GLibrary::SetSamplingInterval(double seconds) {
  if (!(seconds > 0)) return -1;
  state_.requested.samplingInterval = seconds;
  return 0;
}

int32_t GLibrary::SetSymbolRate(double rate) {
  if (!(rate > 0)) return -1;
  state_.requested.rateRatio = fsp::wlan::RateRatioOfSymbolRate(rate);
  return 0;
}

int32_t GLibrary::SetStandardType(int32_t type) {
  const int32_t lower = (type & 0xFF) | 0x20;
  if (lower != 'a' && lower != 'b' && lower != 'g') return -1;
  state_.requested.standardType = lower;
  return 0;
}

int32_t GLibrary::SetDefaultModulationType(int32_t type) {
  if (!fsp::wlan::DefaultModulationTypeAccepted(type)) return -1;
  state_.requested.defaultModulationType = type;
  return 0;
}

void GLibrary::SetMeasurementArea(double ts, double te) {
  state_.selection.areaStart = std::min(ts, te);
  state_.selection.areaEnd = std::max(ts, te);
}

int32_t GLibrary::SetMeasurementSegmentNumber(int32_t number) {
  Update();
  if (number < 0 || number >= analysis_.Measurements().SegmentCount()) {
    state_.message.Set("Segment No. is out of range");
    return -1;
  }
  state_.selection.segmentNumber = number;
  return 0;
}

int32_t GLibrary::SetMeasurementSignalType(const int32_t* entries) {
  if (entries == nullptr) return -1;
  int32_t mask = 0, set = 0;
  for (int32_t i = 0; i < kSignalTypeEntries; ++i)
    if (entries[i] != 0) {
      mask |= 1 << i;
      ++set;
    }
  state_.selection.signalTypeMask = mask;
  return set;
}

int32_t GLibrary::SetMeasurementCarrierNumber(const int32_t* entries) {
  GCarrierSelection& c = state_.carriers;
  if (entries != nullptr)
    for (int32_t i = 0; i < kCarrierBins; ++i) c.measured[i] = uint8_t(entries[i] & 0xFF);
  c.selectedCount = int32_t(std::count_if(c.measured, c.measured + kCarrierBins, [](uint8_t b) { return b != 0; }));
  return c.selectedCount;
}

int32_t GLibrary::SetMarkerCarrierNumber(int32_t carrier) {
  if (carrier < -32 || carrier >= 32) {
    state_.message.Set("Carrier No. is out of range");
    return -1;
  }
  state_.selection.markerCarrier = carrier + 32;
  return 0;
}

void GLibrary::SetNormalizationFactor(int32_t factor) {
  state_.selection.normalizationFactor = factor;
  state_.constellationNormalization = factor;
}

}  // namespace fsp::s11g
