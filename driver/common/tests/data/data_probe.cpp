// The frame data over a run on the simulated card's SDRAM under C names, for
// the comparison with NumPy and an independent file reader in this folder's
// tests. Sessions come from the run probe's RunProbeOpen, linked in beside.
#include <cstdint>
#include <memory>

#include "../run_session.h"
#include "driver/frame_data.h"

namespace {

using driver::testing::RunSession;

struct DataProbe {
  explicit DataProbe(RunSession& s)
      : data(driver::FrameDataHost{*s.access, s.records, s.cal->Record(), s.State(), s.run->Tables()}) {}
  driver::TData66 data;
};

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// The frame data of a run probe session; null on failure.
PROBE_EXPORT void* DataProbeOpen(void* session) {
  try {
    auto& s = *static_cast<RunSession*>(session);
    s.records.current.fftPoints = driver::kFftPoints;  // as the setup's defaults give it
    return new DataProbe(s);
  } catch (...) {
    return nullptr;
  }
}

PROBE_EXPORT void DataProbeClose(void* probe) { delete static_cast<DataProbe*>(probe); }

static driver::TData66& Data(void* probe) { return static_cast<DataProbe*>(probe)->data; }

PROBE_EXPORT uint32_t DataProbeGetData(void* probe, const char* source, const char* format, int32_t n,
                                       double* data, double* timeStamp) {
  return Data(probe).GetData(source, format, n, data, *timeStamp);
}

PROBE_EXPORT int32_t DataProbeSlot(void* probe, int32_t n) { return Data(probe).FrameToSlot(n); }

PROBE_EXPORT uint32_t DataProbeFrameHeader(void* probe, const char* source, int32_t n, uint32_t* ticks) {
  return Data(probe).GetFrameHeader(source, n, *ticks);
}

PROBE_EXPORT int32_t DataProbeSaveFrame(void* probe, const char* source, int32_t beginZ, int32_t endZ,
                                        const char* name) {
  return Data(probe).SaveFrame(source, beginZ, endZ, name);
}
