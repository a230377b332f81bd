// The module's settings: Ts, the zone table and the carrier filter.

#include <cmath>

#include "pn_engine.h"

namespace phase_noise {

using namespace fsp;


namespace {

PnZone zones[kPnZoneRecords];

// The carrier filter and what it was built for; the first use builds it.
FspFilterState carrierFilter;
double builtInterval = -1e30;
double builtBandwidth = -1e30;
int32_t builtBin = -1;

constexpr const char* kCarrierShape = "root nyquist";
constexpr double kCarrierRollOff = 0.1;

}  // namespace

PnZone* pnZones() { return zones; }

int32_t pnSetSamplingInterval(double interval) { return fspStoreSamplingInterval(interval); }

int32_t pnSetZoneInfo(int32_t z, double startFreq, double span, int32_t data1Offset, int32_t data2Offset,
                      int32_t dataRawOffset) {
  if (z == -1) {
    for (PnZone& zone : zones) zone.done = 0;
    return 0;
  }
  if (z < 0 || z > kPnLastZone) return -1;
  zones[z] = PnZone{startFreq, span, data1Offset, data2Offset, dataRawOffset, 0, 0.0};
  // A zone spans a decade until the next one is set.
  zones[z + 1].startFreq = 10 * startFreq;
  return 0;
}

int32_t pnUpdateCarrierFilter(double bandwidth) {
  const double ts = fspSamplingInterval();
  const int32_t bin = fspCarrierBin();
  if (!(ts > 0) || !(bandwidth > 0)) return -1;
  if (ts == builtInterval && bandwidth == builtBandwidth && bin == builtBin) return 0;
  if (fspBuildCentredFilterResponse(kCarrierShape, kCarrierRollOff, 1.0 / (ts * bandwidth), bin, &carrierFilter) !=
      0) {
    return -1;
  }
  builtInterval = ts;
  builtBandwidth = bandwidth;
  builtBin = bin;
  return 0;
}

const FspFilterState* pnCarrierFilter() { return &carrierFilter; }

}  // namespace phase_noise
