// The transfer function and delay profile of a packet of the 802.11n
// library, from the long trainings of the selected receive antenna.

#include <algorithm>
#include <array>

#include "fsp/shared/wlan/ofdm_channel.h"
#include "fsp/shared/wlan/ofdm_transfer_function.h"
#include "wlan_library.h"

namespace fsp::s11n {

using namespace fsp::wlan;

namespace {

constexpr int32_t kBins = 128;

bool LegacyData(int32_t t) { return t >= 16 && t <= 23; }

}  // namespace

int32_t WlanLibrary::PacketChannel(int32_t packet, double* I, double* Q, int32_t& centre) {
  Update();
  if (!PacketInRange(packet)) return -1;
  const WlanMeasurementList& m = stages_.Measurements();
  const WlanSegment* s = m.Segment(m.PacketFirst(packet));
  const int32_t number = s->packet;
  while (s->previous != nullptr && s->previous->packet == number) s = s->previous;

  const int32_t txn = std::clamp(state_.effective.txStreams, 1, 4);
  const int32_t rx = state_.selection.rxChannel;
  std::array<const WlanSegment*, 4> trainings{};
  int32_t found = 0;
  const WlanSegment* fallback = nullptr;
  for (; s != nullptr && s->packet == number; s = s->next) {
    if (LegacyData(s->signalType)) break;
    if (s->rxAntenna != rx && s->rxAntenna >= 0) continue;
    if ((s->signalType == kHtFirstLongTraining || s->signalType == kHtLongTraining) && found < txn)
      trainings[size_t(found++)] = s;
    if (s->signalType == kOfdmLongTraining || s->signalType == kHtFirstLongTraining) fallback = s;
  }
  int32_t stream = state_.selection.txStream;
  if (found < txn) {
    if (fallback == nullptr) {
      state_.message.Set("Lack of LTF\n");
      return -1;
    }
    trainings[0] = fallback;
    found = 1;
    stream = 0;
  }
  const int8_t* kinds = stages_.Ofdm().CarrierMap(trainings[0]->packetMode, trainings[0]->signalType);
  if (kinds == nullptr) {
    state_.message.Set("Lack of LTF\n");
    return -1;
  }
  const int32_t ramp = found > 1 ? OfdmStreamShiftRamp(txn, stream) : -1;
  OfdmTransferFunction(trainings.data(), found, stream, kinds,
                       ramp >= 0 ? &stages_.Ofdm().CyclicShiftRamp(ramp) : nullptr, I, Q, centre);
  return kBins;
}

int32_t WlanLibrary::TransferFunction(int32_t packet, double* carriers, double* I, double* Q, int32_t flag) {
  if (flag & kFlagCountOnly) return kBins;
  if (carriers == nullptr || I == nullptr || Q == nullptr) return -1;
  int32_t centre = 0;
  if (PacketChannel(packet, I, Q, centre) < 0) return -1;
  for (int32_t k = 0; k < kBins; ++k) carriers[k] = k - kBins / 2;
  if (flag & kFlagMagnitudePhase) OfdmMagnitudePhase(I, Q, kBins, flag);
  return kBins;
}

int32_t WlanLibrary::DelayProfile(int32_t packet, double* times, double* I, double* Q, int32_t flag) {
  const int32_t resolution = std::clamp(state_.selection.delayProfileResolution, 1, 16);
  const int32_t points = 32 * resolution;
  if (flag & kFlagCountOnly) return points;
  if (times == nullptr || I == nullptr || Q == nullptr) return -1;
  std::array<double, kBins> hI{}, hQ{};
  int32_t centre = 0;
  if (PacketChannel(packet, hI.data(), hQ.data(), centre) < 0) return -1;
  const double spacing = 1.0 / (kBins * driver_.Rates().samplesPer40MHz * state_.effective.samplingInterval);
  OfdmDelayProfile(hI.data(), hQ.data(), kBins, centre, resolution, spacing, times, I, Q);
  if (flag & kFlagMagnitudePhase) OfdmMagnitudePhase(I, Q, points, flag);
  return points;
}

}  // namespace fsp::s11n
