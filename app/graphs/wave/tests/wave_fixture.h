/*
 * Runs a real graph against canned data: it asks for headers and column values through callbacks,
 * which answer from maps and functions that a test may change between calls. Spectrum replaces
 * both tables, so single entries are overridden after it and before the call that makes the graph
 * read them. The callbacks hold the fixture's address, so it has to stay in place while the graph
 * is in use.
 */
#pragma once

// A waveform graph of a known plot size fed by a header table and a point
// source that records every request.

#include <QApplication>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphs/tavik_wave.h"
#include "tavik/number_format.h"

namespace tavik::graphs::testing {

inline QApplication& App() {
  // QApplication refers to argc and argv for its whole life, so they are static, as is the one
  // application shared by the tests.
  static int argc = 1;
  static char name[] = "wave_graph_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

struct FetchRecord {
  int trace, z, p0, p1, minMax, pointNum, reason;
};

class WaveFixture {
 public:
  // The graph sized so that its plot is plotWidth × plotHeight pixels.
  explicit WaveFixture(int plotWidth = 500, int plotHeight = 200) {
    // Qt needs the application object before the first widget is built.
    App();
    graph = std::make_unique<TTavikWave>();
    // The margins add 12 + 52 = 64 to the width and 2 + 30 + 15 = 47 to the height, so a 500 × 200
    // plot needs 564 × 247.
    graph->SetBounds(0, 0, plotWidth + 12 + 52, plotHeight + 2 + 30 + 15);
    graph->OnGetHeader = [this](TTavikGraph&, int trace, const std::string& name, std::string& value) {
      asked.emplace_back(trace, name);
      auto& table = trace == 2 ? header2 : header1;
      auto it = table.find(name);
      // An unlisted name leaves value as the graph passed it in.
      if (it != table.end()) value = it->second;
    };
    graph->OnGetPointsWithMask = [this](TTavikWave& g, PointFetch& f, double& timeStamp, int& ret) {
      fetches.push_back({f.trace, f.z, f.p0, f.p1, f.minMax, f.pointNum, g.GetReason()});
      timeStamp = stamp;
      for (int c = f.p0; c <= f.p1; ++c) {
        // Buffers are filled by column, but value is asked by data index, which points supplies.
        int n = f.points[c];
        f.dataMin[c] = value(f.trace, n) - 1;
        f.dataMax[c] = value(f.trace, n);
        f.mask[c] = masked(c) ? 1 : 0;
      }
      ret = 0;
      // Runs last, when the record, the data and the result are complete, so a test can call into
      // the graph in mid-fetch.
      if (duringFetch) duringFetch(g);
    };
  }

  // A plain spectrum header: XNum points over XScale, Y 0 .. 100 "dB".
  void Spectrum(int xNum, double xScale = 1000, const char* xUnit = "Hz") {
    header1 = {{"XNum", std::to_string(xNum)}, {"XScale", tavik::FloatToStr(xScale)},
               {"XStart", "0"},              {"XUnit", xUnit},
               {"YScale", "100"},            {"YStart", "0"},
               {"YUnit", "dB"},              {"ZNum", "1"}};
    header2 = {{"XUnit", xUnit}, {"YUnit", "dB"}, {"ZNum", "1"}};
  }

  std::vector<std::string> AskedNames() const {
    std::vector<std::string> names;
    for (const auto& a : asked) names.push_back(a.second);
    return names;
  }

  std::unique_ptr<TTavikWave> graph;
  std::map<std::string, std::string> header1, header2;
  std::vector<std::pair<int, std::string>> asked;
  std::vector<FetchRecord> fetches;
  double stamp = 0;
  std::function<double(int trace, int n)> value = [](int trace, int n) {
    return 50 + 40 * std::sin(n * 0.05 + trace);
  };
  // Gets the plot column, whereas value gets the data index.
  std::function<bool(int column)> masked = [](int) { return false; };
  std::function<void(TTavikWave&)> duringFetch;
};

}  // namespace tavik::graphs::testing
