// Range requests on a saved file of 16-point frames: "Wide" asks for
// INT_MIN .. INT_MAX, "Own" for the record's own samples (three frames from
// frame 2 on); the ratio of the two is the cost of the caller's bounds.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#include <vector>

#include "driver/frame_file_writer.h"
#include "driver/frame_records.h"
#include "qvfil/frame_file.h"

namespace {

constexpr int32_t kPoints = 16;
constexpr int32_t kFrames = 6;
constexpr int32_t kFrame = 2;                          // the record starts here
// (2 + 1) * 16 = 48 samples, so kOwn runs from 0 to 47.
constexpr int32_t kSamples = (kFrame + 1) * kPoints;  // and reaches the newest frame

// The static local builds and parses the file once, on the first call; the benchmarks then share
// it, and parsing stays outside their timed loops.
std::shared_ptr<const qvfil::FrameFileData> File() {
  static const auto file = [] {
    // FFTPoints and ValidFrames repeat kPoints and kFrames as text, so a change to either constant
    // has to be made here too.
    const std::vector<std::string> lines = {"FFTPoints=16", "ValidFrames=6", "BlockSize=6", "FrameLength=1m",
                                            "FramePeriod=1m", "UnitPeriod=1u", "MaxInputLevel=-10"};
    std::string bytes = driver::HeaderBlock(lines);
    for (int32_t r = 0; r < kFrames; ++r) {
      driver::FrameAttr attr;
      attr.iValid = attr.qValid = -1;
      std::vector<uint32_t> samples(kPoints);
      // The upper 16 bits hold a varying value from 0 to 30, the lower 16 the sample index. For r
      // = 1 and i = 2, (7 + 26) % 31 = 2 gives the word 0x00020002.
      for (int32_t i = 0; i < kPoints; ++i) samples[size_t(i)] = uint32_t((r * 7 + i * 13) % 31) << 16 | uint32_t(i);
      bytes += driver::FrameRecordBytes(attr, samples);
    }
    std::string error;
    return qvfil::FrameFileData::Parse(bytes, error);
  }();
  return file;
}

struct Range {
  int32_t first, last;
};
// The upper end stops one short of INT_MAX because PointsWithMask adds 1 to it, which would
// otherwise overflow.
constexpr Range kWide{INT_MIN, INT_MAX - 1};
constexpr Range kOwn{0, kSamples - 1};

void PointsWithMask(benchmark::State& state, Range range, int32_t minMax) {
  qvfil::FileFrames frames(File(), nullptr);
  // One interval takes two points, its start and the position after its last sample: 0 and 48 for
  // kOwn. With an interval count of 1, low, high and mask can be single variables.
  const int32_t points[2] = {range.first, range.last + 1};
  double low = 0, high = 0, stamp = 0;
  int32_t mask = 0;
  for (auto _ : state) {
    driver::ReadPointsWithMask(frames, "TimeAmpl", kFrame, 0, 0, minMax, 1, points, &low, &high, &mask, stamp);
    benchmark::DoNotOptimize(low);
  }
}

void Peaks(benchmark::State& state, Range range) {
  qvfil::FileFrames frames(File(), nullptr);
  // Both arrays need room for as many peaks as the call asks for, here 3.
  int32_t found[3];
  double values[3];
  for (auto _ : state) {
    driver::FindPeaks(frames, "TimeAmpl", kFrame, range.first, range.last, 1, 3, found, values);
    benchmark::DoNotOptimize(values[0]);
  }
}

void MinMax(benchmark::State& state, Range range) {
  qvfil::FileFrames frames(File(), nullptr);
  int32_t nMin = 0, nMax = 0;
  double min = 0, max = 0;
  for (auto _ : state) {
    driver::FindMinMax(frames, "TimeAmpl", kFrame, range.first, range.last, nMin, nMax, min, max);
    benchmark::DoNotOptimize(max);
  }
}

void Edge(benchmark::State& state, Range range) {
  qvfil::FileFrames frames(File(), nullptr);
  int32_t index = 0;
  double value = 0;
  for (auto _ : state) {
    driver::FindEdge(frames, "TimeN", kFrame, range.first, range.last, 2, 1000.0, index, value);
    benchmark::DoNotOptimize(value);
  }
}

// The two entries of a pair must differ in the range alone, or their ratio no longer shows the
// cost of the bounds.
BENCHMARK_CAPTURE(PointsWithMask, SumsWide, kWide, -2);
BENCHMARK_CAPTURE(PointsWithMask, SumsOwn, kOwn, -2);
BENCHMARK_CAPTURE(PointsWithMask, ExtremesWide, kWide, 1);
BENCHMARK_CAPTURE(PointsWithMask, ExtremesOwn, kOwn, 1);
BENCHMARK_CAPTURE(Peaks, Wide, kWide);
BENCHMARK_CAPTURE(Peaks, Own, kOwn);
BENCHMARK_CAPTURE(MinMax, Wide, kWide);
BENCHMARK_CAPTURE(MinMax, Own, kOwn);
BENCHMARK_CAPTURE(Edge, Wide, kWide);
BENCHMARK_CAPTURE(Edge, Own, kOwn);

}  // namespace
