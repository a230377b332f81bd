// The OFDM linearity, carrier flatness and centre-frequency leakage of the
// 802.11n library over the measurement packet or area.

#include <string>

#include "fsp/shared/wlan/ofdm_measurements.h"
#include "wlan_library.h"

namespace fsp::s11n {

std::vector<const fsp::wlan::WlanSegment*> WlanLibrary::RangeSegments() {
  Update();
  const fsp::wlan::WlanMeasurementList& m = stages_.Measurements();
  std::vector<const fsp::wlan::WlanSegment*> out;
  int32_t first = 0, last = -1;
  if (m.SegmentCount() > 0) m.SelectRange(0, View(), first, last);
  for (int32_t k = first; k <= last; ++k) out.push_back(m.Segment(k));
  return out;
}

int32_t WlanLibrary::OfdmLinearity(double* reference, double* measured, int32_t flag) {
  const bool countOnly = flag & fsp::wlan::kFlagCountOnly;
  if (!countOnly && (reference == nullptr || measured == nullptr)) return -1;
  const auto segments = RangeSegments();
  // Half of what the work buffers and the 40 MHz buffers hold, in pairs.
  const WlanEffectiveSettings& e = state_.effective;
  const int64_t capacity = (int64_t(std::max(e.rxChannels, 0)) * 2 * std::max(e.workLength, 0) + 131072) / 2;
  std::string message;
  const int32_t n = fsp::wlan::OfdmLinearity(segments.data(), int32_t(segments.size()), capacity, countOnly,
                                             reference, measured, message);
  if (n < 0) state_.message.Set(message);
  return n;
}

int32_t WlanLibrary::OfdmCarrierFlatness(int32_t width, int32_t position, double* carriers, double* flatnessDb) {
  if (carriers == nullptr || flatnessDb == nullptr) return -1;
  const auto segments = RangeSegments();
  std::string message;
  const int32_t r = fsp::wlan::OfdmCarrierFlatness(segments.data(), int32_t(segments.size()), width, position,
                                                   carriers, flatnessDb, message);
  if (r < 0) state_.message.Set(message);
  return r;
}

int32_t WlanLibrary::OfdmCentreLeakage(double* leakageDb) {
  const auto segments = RangeSegments();
  return fsp::wlan::OfdmCentreLeakage(segments.data(), int32_t(segments.size()), leakageDb);
}

}  // namespace fsp::s11n
