// The frame data over a run on the simulated card's SDRAM under C names, for
// the comparison with NumPy and an independent file reader in this folder's
// tests. Sessions come from the run probe's RunProbeOpen, linked in beside.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "../run_session.h"
#include "driver/frame_data.h"

namespace {

using driver::testing::RunSession;

struct DataProbe {
  explicit DataProbe(RunSession& s)
      : data(driver::FrameDataHost{*s.access, s.records, *s.cal, s.State(), s.run->Tables(),
                                   [] { return driver::testing::kRunDateTime; }}) {}
  driver::TData66 data;
};

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// The frame data of a run probe session; null on failure.
PROBE_EXPORT void* DataProbeOpen(void* session) {
  try {
    auto& s = *static_cast<RunSession*>(session);
    // As the setup's defaults and the applied hardware give them.
    s.records.current.fftPoints = driver::kFftPoints;
    s.records.current.initialised = 1;
    s.records.current.referenceLevel = -10;
    s.records.current.levelOffset = 2.5;
    s.records.current.unitPeriod = 1e-3;
    s.records.current.frameLength = 1e-3;  // one frame a period: records run on without overlap
    s.records.current.iqScale = 0.125;
    for (int i = 0; i < driver::kCorrectionPoints; ++i) {
      s.records.current.amplitudeCorrection[size_t(i)] = 0.001 * (i % 37) - 0.01;
      s.records.current.phaseCorrection[size_t(i)] = 0.002 * (i % 23) - 0.02;
    }
    s.records.calibration = s.records.current;
    return new DataProbe(s);
  } catch (...) {
    return nullptr;
  }
}

// The first memory slot behind the acquisition frames: calibration frame 9.
PROBE_EXPORT int32_t DataProbeCalBase(void* session) {
  return int32_t(static_cast<RunSession*>(session)->cal->Record().acqFrameSlots);
}

PROBE_EXPORT void DataProbeClose(void* probe) { delete static_cast<DataProbe*>(probe); }

static driver::TData66& Data(void* probe) { return static_cast<DataProbe*>(probe)->data; }

PROBE_EXPORT uint32_t DataProbeGetData(void* probe, const char* source, const char* format, int32_t n,
                                       double* data, double* timeStamp) {
  return Data(probe).GetData(source, format, n, data, *timeStamp);
}

PROBE_EXPORT int32_t DataProbeSlot(void* probe, int32_t n) { return Data(probe).FrameToSlot(n); }

PROBE_EXPORT uint32_t DataProbeFrameHeader(void* probe, const char* source, int32_t n, uint32_t* ticks) {
  std::string dateTime;
  return Data(probe).GetFrameHeader(source, n, *ticks, dateTime);
}

PROBE_EXPORT int32_t DataProbeSaveFrame(void* probe, const char* source, int32_t beginZ, int32_t endZ,
                                        const char* name) {
  return Data(probe).SaveFrame(source, beginZ, endZ, name);
}

// The header value as text into value (256 characters and the terminator).
PROBE_EXPORT void DataProbeHeader(void* probe, const char* source, const char* format, const char* name,
                                  char* value) {
  const std::string text = Data(probe).GetHeaderText(source, format, name);
  std::memcpy(value, text.c_str(), text.size() + 1);
}

// The setup of the run: trigger mode, source, initialised flag, reference
// level, level offset.
PROBE_EXPORT void DataProbeSetTrigger(void* session, int32_t mode, int32_t source) {
  auto& s = *static_cast<RunSession*>(session);
  s.records.current.triggerMode = uint8_t(mode);
  s.records.current.triggerSource = uint8_t(source);
}

PROBE_EXPORT int32_t DataProbeSaveHeader(void* probe, const char* source, int32_t beginZ, int32_t endZ,
                                         const char* name) {
  return Data(probe).SaveHeader(source, beginZ, endZ, name);
}

PROBE_EXPORT int32_t DataProbeSaveFlatness(void* probe, const char* source, const char* name) {
  return Data(probe).SaveFlatness(source, name);
}

PROBE_EXPORT int32_t DataProbeSaveDateTime(void* probe, const char* source, int32_t endZ, const char* name) {
  return Data(probe).SaveDateTime(source, endZ, name);
}

PROBE_EXPORT uint32_t DataProbePoints(void* probe, const char* format, int32_t n, int32_t p0, int32_t p1,
                                      int32_t minMax, int32_t pointNum, const int32_t* points, double* dataMin,
                                      double* dataMax, int32_t* mask, double* timeStamp) {
  return Data(probe).GetPointsWithMask("Live", format, n, p0, p1, minMax, pointNum, points, dataMin, dataMax,
                                       mask, *timeStamp);
}

// Minimum and maximum: out = {nMin, nMax}, values = {min, max}.
PROBE_EXPORT void DataProbeMinMax(void* probe, const char* format, int32_t n, int32_t n0, int32_t n1,
                                  int32_t* out, double* values) {
  Data(probe).GetMinMax("Live", format, n, n0, n1, out[0], out[1], values[0], values[1]);
}

PROBE_EXPORT void DataProbeEdge(void* probe, const char* format, int32_t n, int32_t n0, int32_t n1,
                                int32_t fall, double threshold, int32_t* nEdge, double* edge) {
  Data(probe).GetEdge("Live", format, n, n0, n1, fall, threshold, *nEdge, *edge);
}

PROBE_EXPORT void DataProbePeaks(void* probe, const char* format, int32_t n, int32_t n0, int32_t n1,
                                 int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  Data(probe).GetPeaks("Live", format, n, n0, n1, separation, peakNum, nPeaks, peaks);
}
