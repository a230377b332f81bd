// The fuzz target of the saved-frame-file reader: one input is one file's
// bytes. A file that reads must answer every request of the frame readers,
// with bounds far outside its frames among them, without a fault and at a
// cost that follows its frames.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/card_frame.h"
#include "driver/frame_records.h"
#include "qvfil/file_library.h"
#include "qvfil/frame_file.h"

namespace {

// Longer inputs say nothing new and slow the search down.
constexpr std::size_t kMaxInput = 1 << 20;

void ReadEverything(const std::shared_ptr<const qvfil::FrameFileData>& file) {
  qvfil::FileFrames frames(file, nullptr);
  std::vector<double> data(driver::kFftPoints), low(4), high(4);
  std::vector<int32_t> mask(4);
  const int32_t points[][5] = {{INT_MIN, 0, 7, 100, INT_MAX}, {0, 1, 2, 3, 4}, {-3, 5000, 2100000, 2200000, 2300000}};
  const int32_t numbers[] = {0, 1, file->Frames() - 1, file->Frames(), INT_MAX, INT_MIN};
  for (const char* format : {"TimeA", "TimeI", "TimeBoth", "FreqS", "TimeR"}) {
    for (const int32_t z : numbers) {
      const int32_t n = driver::FrameOfNumber(z);
      double stamp = 0;
      driver::ReadFrameData(frames, format, n, data.data(), stamp);
      for (const auto& p : points)
        for (const int32_t minMax : {-2, 0, 1})
          driver::ReadPointsWithMask(frames, format, n, INT_MIN, INT_MAX, minMax, 4, p, low.data(), high.data(),
                                     mask.data(), stamp);
      int32_t nMin = 0, nMax = 0, edge = 0, found[3] = {};
      double min = 0, max = 0, value = 0, peaks[3] = {};
      driver::FindMinMax(frames, format, n, INT_MIN, INT_MAX, nMin, nMax, min, max);
      driver::FindEdge(frames, format, n, INT_MIN, INT_MAX, 3, 0.0, edge, value);
      driver::FindEdge(frames, format, n, INT_MAX, INT_MIN, -2, 0.0, edge, value);
      driver::FindPeaks(frames, format, n, INT_MIN, INT_MAX, 2, 3, found, peaks);
      qvfil::FrameDateTime(*file, n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  std::string error;
  const auto file = qvfil::FrameFileData::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (file) ReadEverything(file);
  return 0;
}
