#pragma once

// A spectrogram of a known plot size fed by a header table and a frame
// source that records every request.

#include <QApplication>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphs/tavik_color.h"

namespace tavik::graphs::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "color_graph_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

struct FetchRecord {
  int z, p0, p1, minMax, pointNum, reason;
};

class ColorFixture {
 public:
  ColorFixture(int plotWidth, int plotHeight) {
    App();
    graph = std::make_unique<TTavikColor>();
    graph->OnGetHeader = [this](TTavikGraph&, int, const std::string& name, std::string& value) {
      auto it = header.find(name);
      if (it != header.end()) value = it->second;
    };
    graph->OnGetPointsWithMask = [this](TTavikColor& g, PointFetch& f, double& timeStamp, int& ret) {
      ret = 0;
      if (f.pointNum == 1) {
        // A one-point fetch asks for the frame's time stamp.
        stampFetches.push_back({f.z, f.p0, f.p1, f.minMax, f.pointNum, g.GetReason()});
        timeStamp = 1000.0 - f.z;
        return;
      }
      fetches.push_back({f.z, f.p0, f.p1, f.minMax, f.pointNum, g.GetReason()});
      for (int c = f.p0; c <= f.p1; ++c) {
        f.dataMin[c] = value(f.z, f.points[c]) - 1;
        f.dataMax[c] = value(f.z, f.points[c]);
        f.mask[c] = 0;
      }
      ret = frameRet(f.z);
    };
    graph->OnBlockWarningMessage = [this](TTavikColor&, const std::string& msg) { warnings.push_back(msg); };
    graph->SetBounds(0, 0, plotWidth + 12 + 52, plotHeight + 2 + 45 + 15);
  }

  // XNum points over 0 .. XNum, values 0 .. 100 "dBm", ZNum frames.
  void Header(int xNum, int zNum, int multiFrames = 1, int blockSize = 1) {
    header = {{"XNum", std::to_string(xNum)},   {"XScale", std::to_string(xNum)},
              {"XStart", "0"},                  {"YScale", "100"},
              {"YStart", "0"},                  {"YUnit", "dBm"},
              {"ZNum", std::to_string(zNum)},   {"MultiFrames", std::to_string(multiFrames)},
              {"BlockSize", std::to_string(blockSize)}};
    graph->Open();
  }

  // Palette index of a plot pixel.
  int Index(int x, int y) const { return graph->ImageBitmap().pixelIndex(x, y); }

  std::unique_ptr<TTavikColor> graph;
  std::map<std::string, std::string> header;
  std::vector<FetchRecord> fetches;       // rows
  std::vector<FetchRecord> stampFetches;  // time stamps
  std::vector<std::string> warnings;
  // The value of data index n in the script's frame z.
  std::function<double(int z, int n)> value = [](int z, int) { return 50.5 + z; };
  std::function<int(int z)> frameRet = [](int) { return 0; };
};

}  // namespace tavik::graphs::testing
