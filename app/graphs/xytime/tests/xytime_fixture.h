#pragma once

// An XY-time graph of a known plot size fed by a header table per trace and
// point data that the test sets.

#include <QApplication>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphs/tavik_xytime.h"
#include "tavik/number_format.h"

namespace tavik::graphs::testing {

// Never destroyed: mouse events create input devices that Qt's exit
// handlers tear down, and an application destroyed among them crashes.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "xytime_graph_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct TracePoints {
  std::vector<double> x, y;
  std::vector<int32_t> mask;
  std::vector<uint32_t> attribute;
  std::vector<uint32_t> program;
  int ret = 0;
};

class XyFixture {
 public:
  // The plot is plotWidth x plotHeight pixels.
  XyFixture(int plotWidth = 200, int plotHeight = 100) {
    App();
    graph = std::make_unique<TTavikXyTime>();
    graph->OnGetHeader = [this](TTavikGraph&, int trace, const std::string& name, std::string& value) {
      asked.push_back(std::to_string(trace) + ":" + name);
      auto& table = header[trace == 2 ? 1 : 0];
      auto it = table.find(name);
      if (it != table.end()) value = it->second;
    };
    graph->OnGetData = [this](TTavikXyTime&, int trace, int dataNum, std::span<double> x, std::span<double> y,
                              std::span<int32_t> mask, std::span<uint32_t> attribute, std::span<uint32_t> symbol,
                              double&, int& ret) {
      const TracePoints& p = points[trace == 2 ? 1 : 0];
      for (int i = 0; i < dataNum && i < int(p.x.size()); ++i) {
        x[size_t(i)] = p.x[size_t(i)];
        y[size_t(i)] = p.y[size_t(i)];
        mask[size_t(i)] = i < int(p.mask.size()) ? p.mask[size_t(i)] : 0;
        attribute[size_t(i)] = i < int(p.attribute.size()) ? p.attribute[size_t(i)] : 0;
      }
      std::fill(symbol.begin(), symbol.end(), 0u);
      std::copy(p.program.begin(), p.program.end(), symbol.begin());
      ret = p.ret;
    };
    graph->OnChangeMenuValue = [this](TTavikGraph&, const std::string& name, const std::string& value) {
      echoes.emplace_back(name, value);
    };
    graph->SetBounds(0, 0, plotWidth + 12 + 52, plotHeight + 2 + 45 + 15);
  }

  // A trace of n points with T from 0 to tScale and the axes 0..xScale,
  // 0..yScale.
  void Header(int trace, int n, double tScale, double xScale = 10, double yScale = 10) {
    header[trace == 2 ? 1 : 0] = {{"TNum", std::to_string(n)}, {"TScale", tavik::FloatToStr(tScale)},
                                  {"TStart", "0"},              {"TStep", tavik::FloatToStr(tScale / n)},
                                  {"XStart", "0"},              {"XScale", tavik::FloatToStr(xScale)},
                                  {"YStart", "0"},              {"YScale", tavik::FloatToStr(yScale)}};
    graph->Change(trace, true);
  }

  void Points(int trace, std::vector<double> x, std::vector<double> y) {
    TracePoints& p = points[trace == 2 ? 1 : 0];
    p.x = std::move(x);
    p.y = std::move(y);
  }

  int Set(const std::string& name, const std::string& value) { return graph->SetMenuValue(name, value); }
  std::string Get(const std::string& name) {
    std::string value;
    graph->GetMenuValue(name, value);
    return value;
  }
  QRgb Pixel(int x, int y) const { return graph->WorkBitmap().pixel(x, y); }

  std::unique_ptr<TTavikXyTime> graph;
  std::map<std::string, std::string> header[2];
  TracePoints points[2];
  std::vector<std::string> asked;
  std::vector<std::pair<std::string, std::string>> echoes;
};

}  // namespace tavik::graphs::testing
