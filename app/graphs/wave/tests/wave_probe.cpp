// Test probe: writes what the waveform graph computes so that the pytest
// folder can compare it with NumPy.
//   wave_probe transforms <in> <out>   transforms and the column table
//   wave_probe lux <ret> <in> <out>    unpacked persistence picture (raw bytes, top row first)
//   wave_probe trace <mode> <seed> <out-image> <out-data>
//                                      a drawn trace (raw 32-bit pixels) and its columns
//   wave_probe luxdraw <ret> <width> <height> <in> <out-folder>
//                                      a persistence picture drawn over the grid: the
//                                      cells, the grid alone, the picture (raw, top row
//                                      first) and the palette

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphs/lux_bitmap.h"
#include "graphs/tavik_wave.h"
#include "graphs/plot_coordinates.h"

using namespace tavik::graphs;

namespace {

// Takes one whole line, so the position of a list in the file tells what it is. An empty line or
// the end of the file gives an empty vector, and reading stops at the first item that does not
// parse as T.
template <typename T>
std::vector<T> ReadLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  std::istringstream items(line);
  std::vector<T> values;
  T v;
  while (items >> v) values.push_back(v);
  return values;
}

// One output line per call, even for an empty list, so the reader can go by line number.
template <typename T, typename F>
void WriteLine(std::ostream& out, const std::vector<T>& inputs, F f) {
  for (const T& v : inputs) out << f(v) << ' ';
  out << '\n';
}

// The input is a line of twelve parameters followed by five lists: xn, x, xp, y and yp. The output
// has thirteen lines of transform results in the order of the calls below, then the column table.
// Adding or moving a call shifts the lines for whoever reads them.
int Transforms(const char* inPath, const char* outPath) {
  std::ifstream in(inPath);
  std::vector<double> p = ReadLine<double>(in);
  // Refused before the output file is created or overwritten.
  if (p.size() != 12) return 2;
  PlotCoordinates c;
  c.xNum = int32_t(p[0]);
  c.xScale = p[1];
  c.xStart = p[2];
  c.t = p[3];
  c.xInSeconds = p[4] != 0;
  c.areaFirst = int32_t(p[5]);
  c.areaCount = int32_t(p[6]);
  c.areaYScale = p[7];
  c.areaYStart = p[8];
  c.width = int32_t(p[9]);
  c.height = int32_t(p[10]);
  c.nearest = p[11] != 0;
  // The order of these five reads is the layout of the input file.
  std::vector<int32_t> xn = ReadLine<int32_t>(in);
  std::vector<double> x = ReadLine<double>(in);
  std::vector<int32_t> xp = ReadLine<int32_t>(in);
  std::vector<double> y = ReadLine<double>(in);
  std::vector<int32_t> yp = ReadLine<int32_t>(in);
  std::ofstream out(outPath);
  // Seventeen significant digits bring a double back unchanged from its text.
  out << std::setprecision(17);
  WriteLine(out, x, [&](double v) { return c.ZeroXToXnFree(v); });
  WriteLine(out, x, [&](double v) { return c.XToXnFree(v); });
  WriteLine(out, x, [&](double v) { return c.XToXn(v); });
  WriteLine(out, xn, [&](int32_t v) { return c.ZeroXnToX(v); });
  WriteLine(out, xn, [&](int32_t v) { return c.XnToX(v); });
  WriteLine(out, xn, [&](int32_t v) { return c.XnToXpFree(v); });
  WriteLine(out, xn, [&](int32_t v) { return c.XnToXp(v); });
  WriteLine(out, xn, [&](int32_t v) { return c.XnToXpClip(v); });
  WriteLine(out, xp, [&](int32_t v) { return c.XpToXnFree(v); });
  WriteLine(out, xp, [&](int32_t v) { return c.XpToXn(v); });
  WriteLine(out, xp, [&](int32_t v) { return c.XpToXnMax(v); });
  WriteLine(out, y, [&](double v) { return c.YToYp(v); });
  WriteLine(out, yp, [&](int32_t v) { return c.YpToY(v); });
  // Filled with -7 so that entries the builder leaves alone can be told from those it wrote.
  std::vector<int32_t> points(kMaxPlotColumns + 1, -7);
  BuildColumnTable(c, points);
  // Cut to one entry more than there are columns: width 300 writes 301 numbers. A negative width
  // counts as 0 and writes one.
  points.resize(size_t(std::max(0, c.width)) + 1);
  WriteLine(out, points, [](int32_t v) { return v; });
  return out ? 0 : 1;
}

int Lux(const char* retText, const char* inPath, const char* outPath) {
  std::ifstream in(inPath);
  std::vector<int32_t> words;
  // Read as 64 bits so that words written as unsigned numbers fit too: 4294967295 becomes -1,
  // whereas reading it straight into 32 bits would fail and end the loop.
  int64_t w;
  while (in >> w) words.push_back(int32_t(w));
  TLuxBitmap bitmap;
  // Base 0 lets the value be given in decimal or, with 0x, in hexadecimal.
  bitmap.LoadCells(std::stoi(retText, nullptr, 0), words);
  std::ofstream out(outPath, std::ios::binary);
  // Row by row, because QImage pads its scan lines to a multiple of four bytes and the file must
  // hold just the kLuxColumns bytes of each.
  for (int y = 0; y < kLuxRows; ++y)
    out.write(reinterpret_cast<const char*>(bitmap.Image().constScanLine(y)), kLuxColumns);
  return out ? 0 : 1;
}

// Makes a random trace from the seed, lets the graph draw it, and writes the pixels together with
// the column data, so that the picture can be recomputed from the numbers. Returns 3 if the plot
// did not get the intended size and 1 if a file could not be written.
int Trace(const char* mode, const char* seedText, const char* imagePath, const char* dataPath) {
  constexpr int kWidth = 300, kHeight = 200;  // 900 points, three a column
  uint32_t state = uint32_t(std::stoul(seedText));
  // The state wraps at 32 bits. Its upper 24 bits divided by 2^24 give a number from 0 up to, but
  // not including, 1, so a seed yields the same trace on every run.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24);
  };
  std::vector<double> low(kWidth), high(kWidth);
  std::vector<int32_t> mask(kWidth);
  for (int c = 0; c < kWidth; ++c) {
    // Values run from -30 to 130 while the view shows 0 .. 100, so some columns reach past the top
    // or bottom edge. Then a is drawn before b and the mask after both; changing that order
    // changes the trace of a seed.
    double a = -30 + 160 * next(), b = -30 + 160 * next();
    low[c] = std::min(a, b);
    high[c] = std::max(a, b);
    mask[c] = next() < 0.1 ? 1 : 0;
  }
  TTavikWave graph;
  // The additions are the space around the plot: 364 x 247 outside leaves 300 x 200 inside, which
  // is checked after opening.
  graph.SetBounds(0, 0, kWidth + 12 + 52, kHeight + 2 + 30 + 15);
  static const std::map<std::string, std::string> kHeader{
      {"XNum", "900"}, {"XScale", "900"}, {"YScale", "100"}, {"YStart", "0"}, {"ZNum", "1"}};
  // A name missing from the table leaves value as it came in.
  graph.OnGetHeader = [](TTavikGraph&, int, const std::string& name, std::string& value) {
    auto it = kHeader.find(name);
    if (it != kHeader.end()) value = it->second;
  };
  // Answers by column, not by index, straight from the arrays. They are declared before the graph
  // and so outlive the handler that refers to them.
  graph.OnGetPointsWithMask = [&](TTavikWave&, PointFetch& f, double&, int& ret) {
    for (int c = f.p0; c <= f.p1; ++c) {
      f.dataMin[c] = low[c];
      f.dataMax[c] = high[c];
      f.mask[c] = mask[c];
    }
    ret = 0;
  };
  // Grid lines and the second trace are switched off so that the picture holds the one trace to be
  // compared.
  for (const char* key : {"Grid:X", "Grid:Y", "Grid:XZero", "Grid:YZero", "Trace2"})
    graph.SetMenuValue(key, "Off");
  // Set before opening, as the picture written below is the one that Open draws.
  graph.SetMenuValue("Trace1:Compression", mode);
  graph.Open();
  const QImage& image = graph.OutputBitmap();
  if (image.width() != kWidth || image.height() != kHeight) return 3;
  std::ofstream pixels(imagePath, std::ios::binary);
  for (int y = 0; y < kHeight; ++y)
    pixels.write(reinterpret_cast<const char*>(image.constScanLine(y)), kWidth * 4);
  std::ofstream data(dataPath);
  data << std::setprecision(17);
  const WaveView& view = graph.View();
  // The first line gives the plot size and the Y range in use; a line per column follows with low,
  // high and mask.
  data << kWidth << ' ' << kHeight << ' ' << view.areaYScale << ' ' << view.areaYStart << '\n';
  for (int c = 0; c < kWidth; ++c) data << low[c] << ' ' << high[c] << ' ' << mask[c] << '\n';
  return pixels && data ? 0 : 1;
}

// Writes width times bytesPerPixel bytes of each row and so leaves out the padding of the scan
// lines: 4 for the drawn picture, 1 for the cells.
void WriteRows(const QImage& image, int bytesPerPixel, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (int y = 0; y < image.height(); ++y)
    out.write(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * bytesPerPixel);
}

// Draws the same graph twice, without and with the persistence picture, so that the grid can be
// told apart from what was laid over it. The folder must exist, as opening a file does not create
// it.
int LuxDraw(const char* retText, int width, int height, const char* inPath, const std::string& folder) {
  std::ifstream in(inPath);
  std::vector<int32_t> words;
  int64_t w;
  while (in >> w) words.push_back(int32_t(w));
  // The handler reads this by reference: 0 during Open means no picture, and the value from the
  // command line is put in before the second draw.
  int ret = 0;
  TTavikWave graph;
  graph.SetBounds(0, 0, width + 12 + 52, height + 2 + 30 + 40);  // the trigger area with the colour bar
  static const std::map<std::string, std::string> kHeader{
      {"XNum", "1000"}, {"XScale", "1000"}, {"XStart", "-300"}, {"YScale", "100"}, {"YStart", "-20"}, {"ZNum", "1"}};
  graph.OnGetHeader = [](TTavikGraph&, int, const std::string& name, std::string& value) {
    auto it = kHeader.find(name);
    if (it != kHeader.end()) value = it->second;
  };
  graph.OnGetLuxBitmap = [&](TTavikWave&, std::span<int32_t> cells, int& answer) {
    // Cleared first, so a short input leaves the remaining cells 0; a long one is cut at the end
    // of the span.
    std::fill(cells.begin(), cells.end(), 0);
    std::copy_n(words.begin(), std::min(words.size(), cells.size()), cells.begin());
    answer = ret;
  };
  graph.SetMenuValue("Trace2", "Off");
  graph.SetMenuValue("Lux", "On");
  graph.SetMenuValue("Trace1:Bitmap", "On");
  graph.Open();  // no picture yet: the grid alone
  if (graph.OutputBitmap().width() != width || graph.OutputBitmap().height() != height) return 3;
  WriteRows(graph.OutputBitmap(), 4, folder + "/grid.raw");
  ret = std::stoi(retText, nullptr, 0);
  graph.Draw(true);
  WriteRows(graph.OutputBitmap(), 4, folder + "/picture.raw");
  // Taken after the second draw, when the bitmap holds the loaded cells.
  WriteRows(graph.LuxBitmap().Image(), 1, folder + "/cells.raw");
  std::ofstream palette(folder + "/palette.txt");
  // One colour per line, as the decimal value of the packed 32-bit number.
  for (QRgb rgb : graph.LuxBitmap().Image().colorTable()) palette << rgb << '\n';
  return palette ? 0 : 1;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failed write, 2 for wrong arguments or parameters and 3 for
// an unexpected plot size. The commands that build a graph need a QApplication, which is created
// before the graph and outlives it; transforms and lux do without.
int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "transforms" && argc == 4) return Transforms(argv[2], argv[3]);
  if (command == "lux" && argc == 5) return Lux(argv[2], argv[3], argv[4]);
  if (command == "luxdraw" && argc == 7) {
    QApplication app(argc, argv);
    return LuxDraw(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), argv[5], argv[6]);
  }
  if (command == "trace" && argc == 6) {
    QApplication app(argc, argv);
    return Trace(argv[2], argv[3], argv[4], argv[5]);
  }
  std::fprintf(stderr, "usage: wave_probe transforms|lux|trace|luxdraw ...\n");
  return 2;
}
