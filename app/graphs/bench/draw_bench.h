#pragma once

// Shared pieces of the graph drawing benchmark: each case is registered as a
// pair, "<case>/ours" and "<case>/plain", and the main program prints the
// ratio of every pair and of the comparisons a case asks for.

#include <QImage>

#include <string>
#include <vector>

namespace tavik::graphs::bench {

// A ratio printed after the run: numerator benchmark over denominator
// benchmark, with the target it should meet.
struct RatioLine {
  std::string numerator, denominator, target;
};
std::vector<RatioLine>& Ratios();

// Plain drawing of the comparisons: a one-pixel line from (x0, y0) towards
// (x1, y1) without its end point, both points inside the image.
void PlainLine(QImage& image, int x0, int y0, int x1, int y1, QRgb rgb);
// A rectangle copied between two images of the same format, row by row.
void PlainCopy(QImage& target, const QImage& source, int left, int width);

}  // namespace tavik::graphs::bench
