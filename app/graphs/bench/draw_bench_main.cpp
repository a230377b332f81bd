// The graph drawing benchmark's main program: runs every registered case
// under a Qt application (offscreen unless a platform is set) and prints the
// ratios at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "draw_bench.h"

namespace tavik::graphs::bench {

std::vector<RatioLine>& Ratios() {
  static std::vector<RatioLine> ratios;
  return ratios;
}

void PlainLine(QImage& image, int x0, int y0, int x1, int y1, QRgb rgb) {
  uchar* bits = image.bits();
  const qsizetype line = image.bytesPerLine();
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  const int steps = std::max(dx, dy);
  // Bresenham's walk along the longer axis, end point left out.
  int error = (dx > dy ? dx : -dy) / 2;
  for (int i = 0, x = x0, y = y0; i < steps; ++i) {
    reinterpret_cast<QRgb*>(bits + y * line)[x] = rgb;
    int e = error;
    if (e > -dx) error -= dy, x += stepX;
    if (e < dy) error += dx, y += stepY;
  }
}

void PlainCopy(QImage& target, const QImage& source, int left, int width) {
  uchar* to = target.bits() + left * 4;
  const uchar* from = source.constBits() + left * 4;
  const qsizetype toLine = target.bytesPerLine(), fromLine = source.bytesPerLine();
  for (int y = 0; y < target.height(); ++y, to += toLine, from += fromLine) std::memcpy(to, from, size_t(width) * 4);
}

namespace {

// Keeps the time per iteration of every run while the console shows them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nRatios (time of the first over the second):\n");
    for (const RatioLine& r : Ratios()) {
      auto a = seconds_.find(r.numerator), b = seconds_.find(r.denominator);
      if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
      std::printf("  %-34s / %-34s %6.2f  (target %s)\n", r.numerator.c_str(), r.denominator.c_str(),
                  a->second / b->second, r.target.c_str());
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace tavik::graphs::bench

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tavik::graphs::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
