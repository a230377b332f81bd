// The spectrogram's full redraw: 512 rows of 2048 columns, every row fetched
// from a C++ handler, mapped to colour steps and shown through the palette,
// beside plain code that maps and looks up the same values. The NumPy form
// of the same mapping is timed by color_redraw_numpy.py.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw_bench.h"
#include "graphs/color_mapping.h"
#include "graphs/tavik_color.h"

namespace tavik::graphs::bench {
namespace {

constexpr int kColumns = 2048, kRows = 512;

// One spectrum a frame: a noise floor with a peak that drifts over the frames.
std::vector<double> Frames() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-6, 6);
  std::vector<double> values(size_t(kColumns) * kRows);
  for (int z = 0; z < kRows; ++z)
    for (int c = 0; c < kColumns; ++c) {
      const double d = (c - 1024 - 400 * std::sin(z * 0.02)) / 30.0;
      values[size_t(z) * kColumns + c] = -90 + 70 * std::exp(-d * d) + noise(random);
    }
  return values;
}

struct OurColor {
  OurColor() : frames(Frames()) {
    graph = std::make_unique<TTavikColor>();
    graph->OnGetHeader = [this](TTavikGraph&, int, const std::string& name, std::string& value) {
      if (name == "XNum") value = std::to_string(kColumns);
      if (name == "XScale") value = "1M";
      if (name == "YScale") value = "100";
      if (name == "YStart") value = "-100";
      if (name == "ZNum") value = std::to_string(kRows);
    };
    graph->OnGetPointsWithMask = [this](TTavikColor&, PointFetch& f, double&, int& ret) {
      const double* row = frames.data() + size_t(-f.z % kRows) * kColumns;
      for (int c = f.p0; c <= f.p1; ++c) f.dataMax[c] = row[f.points[c]];
      std::memset(f.mask.data() + f.p0, 0, size_t(f.p1 - f.p0 + 1) * sizeof(int32_t));
      ret = 0;
    };
    graph->SetBounds(0, 0, kColumns + 12 + 52, kRows + 2 + 45 + 15);
    graph->Open();
  }
  std::vector<double> frames;
  std::unique_ptr<TTavikColor> graph;
};

void RedrawOurs(benchmark::State& state) {
  OurColor color;
  // A new compression throws the kept rows away: every row is fetched again.
  for (auto _ : state) color.graph->SetMenuValue("Compression", "Max");
  state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void RedrawPlain(benchmark::State& state) {
  const std::vector<double> frames = Frames();
  PaletteView view;
  view.range = {-100, 100, false};
  view.areaYStart = -100;
  view.areaYScale = 100;
  const ColorPalette palette = BuildPalette(view);
  QImage image(kColumns, kRows, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      const double* row = frames.data() + size_t(kRows - 1 - y) * kColumns;
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int c = 0; c < kColumns; ++c) line[c] = palette[size_t(DataToC(view.range, row[c]))];
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("spectrogram redraw 2048x512/ours", RedrawOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("spectrogram redraw 2048x512/plain", RedrawPlain)->Unit(benchmark::kMillisecond);
  Ratios().push_back({"spectrogram redraw 2048x512/ours", "spectrogram redraw 2048x512/plain", "-"});
  return true;
}();

}  // namespace
}  // namespace tavik::graphs::bench
