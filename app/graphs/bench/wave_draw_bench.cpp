// The waveform graph's drawing: a full redraw of a 2048-point trace in a
// 500 × 200 plot, a redraw without erasing, a 501 × 201 persistence update
// (and its unpacking alone) and a one-column partial update, each beside
// plain code that does the same pixel work.

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw_bench.h"
#include "graphs/lux_bitmap.h"
#include "graphs/tavik_wave.h"
#include "widgets/app_palette.h"

namespace tavik::graphs::bench {
namespace {

constexpr int kWidth = 500, kHeight = 200, kPoints = 2048;
constexpr double kYScale = 100, kYStart = 0;
constexpr QRgb kBlack = 0xFF000000, kGrey = 0xFF808080, kYellow = 0xFFFFFF00;

std::vector<double> Samples() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-8, 8);
  std::vector<double> samples(kPoints);
  for (int n = 0; n < kPoints; ++n) samples[size_t(n)] = 50 + 30 * std::sin(n * 0.01) + noise(random);
  return samples;
}

// 8-bit persistence cells: densities that fall off away from a curve, with
// empty cells around it.
std::vector<int32_t> Cells() {
  std::vector<int32_t> words(kLuxWords, 0);
  std::vector<uint8_t> cells(size_t(kLuxColumns) * kLuxRows);
  for (int column = 0; column < kLuxColumns; ++column)
    for (int row = 0; row < kLuxRows; ++row) {
      double distance = std::abs(row - (100 + 60 * std::sin(column * 0.02)));
      cells[size_t(column) * kLuxRows + row] = distance > 40 ? 0 : uint8_t(255 - distance * 6);
    }
  for (size_t k = 0; k < cells.size(); ++k)
    words[k / 4] |= int32_t(uint32_t(cells[k]) << (24 - 8 * (k % 4)));
  return words;
}

// Minimum and maximum of the samples of each column.
void ColumnMinMax(const std::vector<double>& samples, std::span<const int32_t> points, int p0, int p1,
                  std::span<double> low, std::span<double> high) {
  for (int c = p0; c <= p1; ++c) {
    int n0 = points[c], n1 = std::max(points[c + 1] - 1, n0);
    double lo = samples[size_t(n0)], hi = lo;
    for (int n = n0 + 1; n <= n1; ++n) {
      lo = std::min(lo, samples[size_t(n)]);
      hi = std::max(hi, samples[size_t(n)]);
    }
    low[c] = lo;
    high[c] = hi;
  }
}

// The graph fed with the samples (or the persistence cells), grid without
// zero lines, markers off.
struct OurWave {
  explicit OurWave(bool persistence) : samples(Samples()), words(Cells()) {
    graph = std::make_unique<TTavikWave>();
    graph->SetBounds(0, 0, kWidth + 12 + 52, kHeight + 2 + 30 + 15);
    graph->OnGetHeader = [this](TTavikGraph&, int, const std::string& name, std::string& value) {
      auto it = header.find(name);
      if (it != header.end()) value = it->second;
    };
    graph->OnGetPointsWithMask = [this](TTavikWave&, PointFetch& f, double&, int& ret) {
      ColumnMinMax(samples, f.points, f.p0, f.p1, f.dataMin, f.dataMax);
      std::fill(f.mask.begin() + f.p0, f.mask.begin() + f.p1 + 1, 0);
      ret = 0;
    };
    graph->OnGetLuxBitmap = [this](TTavikWave&, std::span<int32_t> cells, int& ret) {
      std::copy_n(words.begin(), 25176, cells.begin());
      ret = 1;
    };
    for (const char* key : {"Grid:XZero", "Grid:YZero", "Trace2"}) graph->SetMenuValue(key, "Off");
    if (persistence) {
      graph->SetMenuValue("Lux", "On");
      graph->SetMenuValue("Trace1:Bitmap", "On");
    }
    graph->Open();
  }
  std::map<std::string, std::string> header{{"XNum", std::to_string(kPoints)}, {"XScale", "2048"},
                                            {"YScale", "100"},                  {"YStart", "0"},
                                            {"ZNum", "1"},                      {"PartialUpdate", "On"}};
  std::vector<double> samples;
  std::vector<int32_t> words;
  std::unique_ptr<TTavikWave> graph;
};

// The same pictures in plain code: grid, work, output and shown images, the
// trigger strip, the persistence cells.
struct PlainWave {
  PlainWave() : samples(Samples()), words(Cells()) {
    for (QImage* image : {&grid, &work, &output, &shown}) *image = QImage(kWidth, kHeight, QImage::Format_RGB32);
    trigger = QImage(kWidth + 10, 15, QImage::Format_RGB32);
    triggerShown = trigger;
    cells = QImage(kLuxColumns, kLuxRows, QImage::Format_Indexed8);
    palette = ui::CreateAppPalette().ColorTable();
    for (int c = 0; c <= kWidth; ++c) points[size_t(c)] = int32_t(int64_t(c) * kPoints / kWidth);
  }

  int Row(double y) const {
    int row = kHeight - int(std::floor((y - kYStart) * kHeight / kYScale)) - 1;
    return std::clamp(row, 0, kHeight - 1);
  }

  void Grid() {
    grid.fill(kBlack);
    PlainLine(grid, 0, 0, 0, kHeight - 1, kGrey);
    PlainLine(grid, 0, kHeight - 1, kWidth - 1, kHeight - 1, kGrey);
    PlainLine(grid, kWidth - 1, kHeight - 1, kWidth - 1, 0, kGrey);
    PlainLine(grid, kWidth - 1, 0, 0, 0, kGrey);
    for (int i = 1; i <= 9; ++i) {
      PlainLine(grid, i * kWidth / 10, 0, i * kWidth / 10, kHeight - 1, kGrey);
      PlainLine(grid, 0, kHeight - i * kHeight / 10 - 1, kWidth - 1, kHeight - i * kHeight / 10 - 1, kGrey);
    }
  }

  // The min/max strokes of columns from .. to, each joined to the next.
  void Trace(int from, int to) {
    ColumnMinMax(samples, points, from, to, low, high);
    for (int c = from; c <= to; ++c) {
      int top = Row(high[size_t(c)]), bottom = Row(low[size_t(c)]);
      PlainLine(work, c, bottom, c, top, kYellow);
      if (c + 1 < kWidth) {
        PlainLine(work, c, top, c + 1, top, kYellow);
        if (c < to) PlainLine(work, c + 1, top, c + 1, Row(low[size_t(c) + 1]), kYellow);
      }
    }
  }

  void ShowAll() {
    PlainCopy(output, work, 0, kWidth);
    PlainCopy(shown, output, 0, kWidth);
    trigger.fill(kBlack);
    PlainCopy(triggerShown, trigger, 0, trigger.width());
  }

  void Unpack() {
    uchar* bits = cells.bits();
    const qsizetype line = cells.bytesPerLine();
    size_t k = 0;
    for (int column = 0; column < kLuxColumns; ++column)
      for (int row = kLuxRows - 1; row >= 0; --row, ++k) {
        uint32_t cell = (uint32_t(words[k >> 2]) >> (24 - 8 * (k & 3))) & 0xFF;
        bits[row * line + column] = table[cell];
      }
  }

  void Stretch() {
    std::array<int, kWidth> columnOf;
    for (int x = 0; x < kWidth; ++x) columnOf[size_t(x)] = x * kLuxColumns / kWidth;
    for (int y = 0; y < kHeight; ++y) {
      const uchar* source = cells.constScanLine(y * kLuxRows / kHeight);
      const QRgb* under = reinterpret_cast<const QRgb*>(grid.constScanLine(y));
      QRgb* target = reinterpret_cast<QRgb*>(work.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        uchar index = source[columnOf[size_t(x)]];
        target[x] = index == 10 || index == 11 ? under[x] : palette[index];
      }
    }
  }

  std::vector<double> samples;
  std::vector<int32_t> words, received = std::vector<int32_t>(kLuxWords);
  std::array<int32_t, kWidth + 1> points{};
  std::array<double, kWidth> low{}, high{};
  std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = v == 0 ? 10 : uint8_t(12 + v * 121 / 256);
    return t;
  }();
  QImage grid, work, output, shown, trigger, triggerShown, cells;
  QList<QRgb> palette;
};

void FullRedrawOurs(benchmark::State& state) {
  OurWave wave(false);
  for (auto _ : state) wave.graph->Draw(true);
}

void FullRedrawPlain(benchmark::State& state) {
  PlainWave wave;
  for (auto _ : state) {
    wave.Grid();
    PlainCopy(wave.work, wave.grid, 0, kWidth);
    wave.Trace(0, kWidth - 1);
    wave.ShowAll();
    benchmark::DoNotOptimize(wave.shown.constBits());
  }
}

void RedrawWithoutEraseOurs(benchmark::State& state) {
  OurWave wave(false);
  for (auto _ : state) wave.graph->Draw(false);
}

void RedrawWithoutErasePlain(benchmark::State& state) {
  PlainWave wave;
  for (auto _ : state) {
    wave.Trace(0, kWidth - 1);
    wave.ShowAll();
    benchmark::DoNotOptimize(wave.shown.constBits());
  }
}

void PersistenceOurs(benchmark::State& state) {
  OurWave wave(true);
  for (auto _ : state) wave.graph->Draw(true);
}

void PersistencePlain(benchmark::State& state) {
  PlainWave wave;
  for (auto _ : state) {
    std::copy_n(wave.words.begin(), 25176, wave.received.begin());
    wave.Grid();
    wave.Unpack();
    wave.Stretch();
    wave.ShowAll();
    benchmark::DoNotOptimize(wave.shown.constBits());
  }
}

void LoadCellsOurs(benchmark::State& state) {
  TLuxBitmap lux;
  std::vector<int32_t> words = Cells();
  for (auto _ : state) {
    lux.LoadCells(1, words);
    benchmark::DoNotOptimize(lux.Image().constBits());
  }
}

void LoadCellsPlain(benchmark::State& state) {
  PlainWave wave;
  for (auto _ : state) {
    wave.Unpack();
    benchmark::DoNotOptimize(wave.cells.constBits());
  }
}

// Each turn completes the next column: the update position is the last
// index of that column.
void PartialColumnOurs(benchmark::State& state) {
  OurWave wave(false);
  std::span<const int32_t> points = wave.graph->Points();
  std::vector<std::string> positions;
  for (int c = 0; c < kWidth; ++c) positions.push_back(std::to_string(points[size_t(c) + 1] - 1));
  size_t next = 0;
  for (auto _ : state) {
    wave.header["UpdatePosition"] = positions[next];
    next = (next + 1) % positions.size();
    wave.graph->Roll(true);
  }
}

void PartialColumnPlain(benchmark::State& state) {
  PlainWave wave;
  wave.Grid();
  PlainCopy(wave.work, wave.grid, 0, kWidth);
  int c = 0;
  for (auto _ : state) {
    PlainCopy(wave.work, wave.grid, c, 1);
    wave.Trace(std::max(c - 1, 0), c);
    PlainCopy(wave.output, wave.work, c, 1);
    PlainCopy(wave.shown, wave.output, c, 1);
    benchmark::DoNotOptimize(wave.shown.constBits());
    c = (c + 1) % kWidth;
  }
}

const bool kRegistered = [] {
  struct Pair {
    const char* name;
    void (*ours)(benchmark::State&);
    void (*plain)(benchmark::State&);
    const char* target;
  } pairs[] = {
      {"wave full redraw", FullRedrawOurs, FullRedrawPlain, "<= 1.2"},
      {"wave redraw without erasing", RedrawWithoutEraseOurs, RedrawWithoutErasePlain, "-"},
      {"wave persistence update", PersistenceOurs, PersistencePlain, "<= 1.3"},
      {"wave persistence cells alone", LoadCellsOurs, LoadCellsPlain, "-"},
      {"wave partial update, one column", PartialColumnOurs, PartialColumnPlain, "-"},
  };
  for (const Pair& pair : pairs) {
    std::string ours = std::string(pair.name) + "/ours", plain = std::string(pair.name) + "/plain";
    benchmark::RegisterBenchmark(ours.c_str(), pair.ours)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(plain.c_str(), pair.plain)->Unit(benchmark::kMicrosecond);
    Ratios().push_back({ours, plain, pair.target});
  }
  Ratios().push_back({"wave partial update, one column/ours", "wave full redraw/ours", "<= 0.1"});
  return true;
}();

}  // namespace
}  // namespace tavik::graphs::bench
