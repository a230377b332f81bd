// The XY-time graph's Draw with 10^6 points a trace and a full 4096-word
// symbol program of which a few instructions match the points' symbols.
// xytime_symbols_numpy.py builds the same points and program, decodes the
// program and computes the primitives' pixel end points with NumPy, runs
// this case and prints the ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw_bench.h"
#include "graphs/tavik_xytime.h"

namespace tavik::graphs::bench {
namespace {

constexpr int kPoints = 1000000, kWidth = 1000, kHeight = 500;

constexpr uint32_t Header(uint32_t selector, uint32_t type, uint32_t length) {
  return selector << 16 | type << 12 | length;
}
constexpr uint32_t Point(uint32_t xRef, int xOffset, uint32_t yRef, int yOffset) {
  return (xRef << 12 | (uint32_t(xOffset) & 0xFFF)) << 16 | yRef << 12 | (uint32_t(yOffset) & 0xFFF);
}

// The program of xytime_symbols_numpy.py: four matching instructions, then
// lines of an unused symbol up to the last word.
std::vector<uint32_t> Program() {
  std::vector<uint32_t> p = {
      Header(SYMBOL_MASK_NOMASKED | 1, SYMBOL_TYPE_LINE, 4), uint32_t(ui::clDefault), Point(1, 0, 1, 0), Point(3, 0, 3, 0),
      Header(SYMBOL_MASK_BOTH | 2, SYMBOL_TYPE_FILLRECT, 4), uint32_t(ui::clRed), Point(1, -1, 1, -1), Point(1, 2, 1, 2),
      Header(3, SYMBOL_TYPE_ELLIPSE, 5), uint32_t(ui::clBlue), uint32_t(ui::clNone), Point(1, -3, 1, -3), Point(1, 4, 1, 4),
      Header(SYMBOL_MASK_MASKED | 0, SYMBOL_TYPE_RECTANGLE, 5), uint32_t(ui::clAqua), uint32_t(ui::clNone),
      Point(1, -2, 1, -2), Point(1, 3, 1, 3)};
  while (p.size() + 4 <= size_t(MAX_SYMBOL_DATA_NUM))
    p.insert(p.end(), {Header(0x1234, SYMBOL_TYPE_LINE, 4), 0, Point(1, 0, 1, 0), Point(2, 0, 2, 0)});
  p.resize(size_t(MAX_SYMBOL_DATA_NUM), 0);
  return p;
}

struct OurXyTime {
  OurXyTime() : x(kPoints), y(kPoints), mask(kPoints), attribute(kPoints), program(Program()) {
    for (int i = 0; i < kPoints; ++i) {
      x[size_t(i)] = 10.0 * i / kPoints;
      y[size_t(i)] = 0.9 * std::sin(i * 0.001);
      mask[size_t(i)] = i % 7 == 0 ? -1 : 0;
      attribute[size_t(i)] = uint32_t(i % 4) << 16 | 1u;
    }
    header = {{"TNum", std::to_string(kPoints)}, {"TScale", "1"}, {"XScale", "10"}, {"YStart", "-1"}, {"YScale", "2"}};
    graph = std::make_unique<TTavikXyTime>();
    graph->OnGetHeader = [this](TTavikGraph&, int, const std::string& name, std::string& value) {
      auto it = header.find(name);
      if (it != header.end()) value = it->second;
    };
    graph->OnGetData = [this](TTavikXyTime&, int, int n, std::span<double> dx, std::span<double> dy,
                              std::span<int32_t> m, std::span<uint32_t> a, std::span<uint32_t> s, double&, int& ret) {
      std::memcpy(dx.data(), x.data(), size_t(n) * sizeof(double));
      std::memcpy(dy.data(), y.data(), size_t(n) * sizeof(double));
      std::memcpy(m.data(), mask.data(), size_t(n) * sizeof(int32_t));
      std::memcpy(a.data(), attribute.data(), size_t(n) * sizeof(uint32_t));
      std::memcpy(s.data(), program.data(), s.size() * sizeof(uint32_t));
      ret = 0;
    };
    graph->SetBounds(0, 0, kWidth + 12 + 52, kHeight + 2 + 45 + 15);
    graph->SetMenuValue("Trace2", "Off");
    graph->Change(1, true);
  }
  std::vector<double> x, y;
  std::vector<int32_t> mask;
  std::vector<uint32_t> attribute, program;
  std::map<std::string, std::string> header;
  std::unique_ptr<TTavikXyTime> graph;
};

void DrawOurs(benchmark::State& state) {
  OurXyTime xy;
  for (auto _ : state) xy.graph->Draw(true);
  state.counters["draws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("xytime draw 1e6 points 4096-word program/ours", DrawOurs)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace tavik::graphs::bench
