#pragma once

// Resolution-bandwidth weight tables on an FFT grid, their weighted sums
// over power traces in FFT order, and the video-bandwidth filter.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The one-sided weight table of a filter shape of bandWidth on a grid of
// resolution: weight[0] for the centre bin, weight[k] for the bins k to
// either side, each the shape's mean over its bin. The one-element table
// [1.0] when there is no shape (bandwidth or resolution not above 0, an
// unknown name at 4 bins or more). At most the first longest weights (the
// later ones are not needed by the caller). Empty when the table cannot be
// had.
std::optional<std::vector<double>> WeightTable(double bandWidth, double resolution, const char* filter,
                                               double rollOff, double longest = 1e300);

// sum over the weights at index p of data (read along its frequency axis,
// held at its lowest and highest frequency), divided by enbw. weight not
// empty, p inside data.
double WeightedPower(size_t p, double enbw, std::span<const double> weight, std::span<const double> data);

enum class VideoFilterResult { Done, NoMemory, TooLong };

// |inverse FFT(weights · FFT(data, halves swapped))|, halves swapped back,
// with every bin outside the Gaussian table of vbw on a grid of 0.5/sweep
// set to 0. out has data's length.
VideoFilterResult VideoFilter(double vbw, double sweep, std::span<const double> data, std::span<double> out);
