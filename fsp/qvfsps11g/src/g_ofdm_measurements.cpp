// Linearity, carrier flatness and centre-frequency leakage of the OFDM
// segments of the measurement area on the 64-point grid.

#include <cmath>
#include <string>
#include <vector>

#include "fsp/shared/wlan/ofdm_measurements.h"
#include "g_library.h"

namespace fsp::s11g {

using namespace fsp::wlan;

namespace {

constexpr int64_t kLinearityCapacity = 150'000;
constexpr int32_t kBins = 64, kCentre = 32;

bool DataOrSignal(int32_t t) { return t == kOfdmSignal || (t >= kOfdmData6M && t <= kOfdmData54M); }

double Power(const WlanSegment& s, int32_t k) {
  return s.measuredI[k] * s.measuredI[k] + s.measuredQ[k] * s.measuredQ[k];
}

}  // namespace

std::vector<const WlanSegment*> GLibrary::AreaSegments() {
  Update();
  const WlanMeasurementList& m = analysis_.Measurements();
  std::vector<const WlanSegment*> out;
  if (m.SegmentCount() < 1) return out;
  for (int32_t k = m.AreaFirst(); k <= m.AreaLast() && k < m.SegmentCount(); ++k) out.push_back(m.Segment(k));
  return out;
}

int32_t GLibrary::OfdmLinearity(double* reference, double* measured, int32_t flag) {
  const bool countOnly = flag & kFlagCountOnly;
  if (!countOnly && (reference == nullptr || measured == nullptr)) return -1;
  const std::vector<const WlanSegment*> segments = AreaSegments();
  if (segments.empty()) {
    state_.message.Set("No effective signal");
    return -1;
  }
  std::string message;
  const int32_t n = fsp::wlan::OfdmLinearity(segments.data(), int32_t(segments.size()), kLinearityCapacity,
                                             countOnly, reference, measured, message);
  if (n < 0) state_.message.Set(message);
  return n;
}

int32_t GLibrary::OfdmCarrierFlatness(double* carriers, double* flatnessDb) {
  if (carriers == nullptr || flatnessDb == nullptr) return -1;
  double cf[kBins] = {};
  int32_t count = 0;
  for (const WlanSegment* s : AreaSegments()) {
    if (!DataOrSignal(s->signalType) || s->firstCount < kBins) continue;
    for (int32_t j = 6; j <= 58; ++j)
      if (j != kCentre) cf[j] += Power(*s, j);
    ++count;
  }
  if (count == 0) {
    state_.message.Set("No OFDM data symbol");
    return -1;
  }
  for (int32_t j = 6; j <= 58; ++j) cf[j] /= count;
  // Carriers -16 .. 16 (without the centre) and -26 .. -17, 17 .. 26 each to a mean of 1.
  double inner = 0;
  for (int32_t k = 1; k <= 16; ++k) inner += cf[kCentre - k] + cf[kCentre + k];
  if (inner > 0)
    for (int32_t k = 1; k <= 16; ++k) {
      cf[kCentre - k] /= inner / 32;
      cf[kCentre + k] /= inner / 32;
    }
  double outer = 0;
  for (int32_t k = 0; k <= 9; ++k) outer += cf[15 - k] + cf[49 + k];
  if (outer > 0)
    for (int32_t k = 0; k <= 9; ++k) {
      cf[15 - k] /= outer / 20;
      cf[49 + k] /= outer / 20;
    }
  for (int32_t j = 0; j < kBins; ++j) {
    flatnessDb[j] = cf[j] < 1e-20 ? -200.0 : 10 * std::log10(cf[j]);
    carriers[j] = j - kCentre;
  }
  return 0;
}

int32_t GLibrary::OfdmCentreLeakage(double* leakageDb) {
  double total = 0, centre = 0;
  for (const WlanSegment* s : AreaSegments()) {
    if (!IsOfdmType(s->signalType) || s->signalType == kOfdmShortTraining || s->firstCount < kBins) continue;
    for (int32_t k = 0; k < kBins; ++k) total += Power(*s, k);
    centre += Power(*s, kCentre);
  }
  if (!(total > 0)) {
    *leakageDb = 0;
    return -1;
  }
  *leakageDb = 10 * std::log10(centre / total);
  return 0;
}

}  // namespace fsp::s11g
