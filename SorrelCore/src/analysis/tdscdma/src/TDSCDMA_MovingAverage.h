#pragma once

// The moving average of the power envelopes of both TD-SCDMA burst
// detectors.

#include <vector>

namespace Sorrel::tds {

// out[i] = (in[i - n + 1] + ... + in[i]) / n for i >= n - 1; the first n - 1
// outputs are in[0]; n <= 1 copies. False (out untouched) when the record
// holds fewer than n values.
inline bool MovingAverage(std::vector<float>& out, const std::vector<float>& in, int n) {
  const int size = static_cast<int>(in.size());
  if (n <= 1) {
    out = in;
    return true;
  }
  if (size < n) return false;
  out.resize(in.size());
  const float scale = 1.0f / static_cast<float>(n);
  double sum = 0;
  for (int i = 0; i < n - 1; ++i) sum += in[i];
  for (int i = 0; i < n - 1; ++i) out[i] = in[0];
  for (int i = n - 1; i < size; ++i) {
    sum += in[i];
    out[i] = static_cast<float>(sum) * scale;
    sum -= in[i - n + 1];
  }
  return true;
}

}  // namespace Sorrel::tds
