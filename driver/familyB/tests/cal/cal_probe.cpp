// The family-B offset writers under a C name, for the comparison with
// Python's formatting in this folder's tests.
#include <algorithm>
#include <cstdint>

#include "driver/win_host.h"
#include "familyb/cal.h"

// Builds a calibration record in process memory over the drives of the
// drive mapping, puts the given offsets into it and writes the three offset
// files. 0 when done, -1 on failure.
extern "C" __attribute__((visibility("default"))) int32_t FbCalProbeWriteOffsets(const double* center,
                                                                                 const int16_t* dc, const int16_t* i,
                                                                                 const int16_t* q) {
  using namespace driver::familyb;
  try {
    CalModel model = kMzr460Cal;
    model.sharedRecord = false;
    TCal cal(CalHost{driver::WinDriveMap(), "", "", 0, 0, {}}, model);
    CalRecord& r = cal.Record();
    std::copy(center, center + 8, r.CenterOffsetTable);
    std::copy(dc, dc + kDcOffsetEntries, r.DcOffsetTable);
    std::copy(i, i + kIqOffsetEntries, r.IqOffsetTableI);
    std::copy(q, q + kIqOffsetEntries, r.IqOffsetTableQ);
    cal.WriteCenterOffset();
    cal.WriteDcOffset();
    cal.WriteIqOffset();
    return 0;
  } catch (...) {
    return -1;
  }
}
