#pragma once

// A time graph of a known plot size fed by a header table per trace and by
// trace values that are a function of the time index.

#include <QApplication>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphs/tavik_time.h"
#include "tavik/number_format.h"

namespace tavik::graphs::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "time_graph_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class TimeFixture {
 public:
  TimeFixture(int plotWidth, int plotHeight) {
    App();
    graph = std::make_unique<TTavikTime>();
    graph->OnGetHeader = [this](TTavikGraph&, int trace, const std::string& name, std::string& value) {
      auto it = header.find({trace, name});
      if (it != header.end()) value = it->second;
    };
    graph->OnGetMinMax = [this](TTavikTime&, int trace, int z, int n0, int, int& nMin, int& nMax, double& min,
                                double& max) {
      nMin = nMax = n0;
      min = max = trace == 1 ? x(n0, z) : y(n0, z);
    };
    graph->OnChangeMenuValue = [this](TTavikGraph&, const std::string& name, const std::string& value) {
      reported.emplace_back(name, value);
    };
    Resize(plotWidth, plotHeight);
  }

  void Resize(int plotWidth, int plotHeight) {
    graph->SetBounds(0, 0, plotWidth + 12 + 52, plotHeight + 2 + 45 + 15);
  }

  // TNum points from 0 over TScale seconds; X from -1 over 2 "V", Y from 0
  // over 10 "A".
  void Header(int tNum, double tScale = 1, int zNum = 0) {
    header = {{{1, "XNum"}, std::to_string(tNum)}, {{1, "XScale"}, tavik::FloatToStr(tScale)},
              {{1, "XStart"}, "0"},                {{1, "XUnit"}, "s"},
              {{1, "YStart"}, "-1"},               {{1, "YScale"}, "2"},
              {{1, "YUnit"}, "V"},                 {{2, "YStart"}, "0"},
              {{2, "YScale"}, "10"},               {{2, "YUnit"}, "A"},
              {{1, "ZNum"}, std::to_string(zNum)}};
    graph->Open();
  }

  std::string Value(const std::string& key) const {
    std::string value;
    graph->GetMenuValue(key, value);
    return value;
  }

  std::unique_ptr<TTavikTime> graph;
  std::map<std::pair<int, std::string>, std::string> header;
  std::vector<std::pair<std::string, std::string>> reported;
  std::function<double(int n, int z)> x = [](int n, int) { return n * 0.001; };
  std::function<double(int n, int z)> y = [](int n, int) { return n * 0.01; };
};

}  // namespace tavik::graphs::testing
