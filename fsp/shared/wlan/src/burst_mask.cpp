// Burst mask and block finder.

#include "fsp/shared/wlan/burst_mask.h"

#include <algorithm>
#include <cmath>

namespace fsp::wlan {

// Marks where a record holds signal by comparing smoothed power with a threshold set between its
// quietest and loudest windows, then cuts the marks into blocks. The step is rounded up to whole
// samples and is at least 1; mask entry k stands for sample k times step. BuildBurstMask leaves
// the mask in the given memory, and FindBlock reads it with the same step.
int32_t BurstMaskStep(double x) { return std::max(1, int32_t(std::ceil(x))); }

bool BuildBurstMask(const double* i, const double* q, int32_t n, double x, WlanMemory& memory, WlanBurstMask& out) {
  return BuildBurstMask(i, q, n, x, 8 * x, memory, out);
}

bool BuildBurstMask(const double* i, const double* q, int32_t n, double x, double window, WlanMemory& memory,
                    WlanBurstMask& out) {
  const int32_t d = BurstMaskStep(x);
  const int32_t m = std::max(n, 0) / d;
  // Rounded up to a multiple of 8, so 13 entries take 16 bytes.
  const size_t maskBytes = (size_t(m) + 7) / 8 * 8;
  // Taken before the smoothing scratch, because memory is given back from its end and the mask has
  // to stay.
  auto* mask = static_cast<uint8_t*>(memory.Allocate(maskBytes));
  if (mask == nullptr) return false;
  auto* smoothed = static_cast<double*>(memory.Allocate(size_t(m) * sizeof(double)));
  if (smoothed == nullptr && m > 0) {
    memory.Free(maskBytes);
    return false;
  }
  out = WlanBurstMask{mask, m, d};
  std::fill(mask, mask + m, uint8_t(0));
  if (m == 0) return true;

  // The window never reaches past the record.
  const int32_t w = std::clamp(int32_t(window / d), 1, m);
  auto power = [&](int32_t k) { return i[size_t(k) * d] * i[size_t(k) * d] + q[size_t(k) * d] * q[size_t(k) * d]; };
  double s = 0.0;
  for (int32_t k = 0; k < w; ++k) s += power(k);
  double largest = s, smallest = s;
  // Entries before the first centred window take the first window's sum.
  std::fill(smoothed, smoothed + (w - w / 2), s);
  for (int32_t k = w; k < m; ++k) {
    s += power(k) - power(k - w);
    // The sum is stored at the window's centre: with w = 8, the sum of entries 1 to 8 goes to
    // entry 4.
    smoothed[k - w / 2] = s;
    largest = std::max(largest, s);
    smallest = std::min(smallest, s);
  }
  std::fill(smoothed + (m - (w - w / 2)), smoothed + m, s);

  if (largest > 0) {
    // A floor 60 dB below the largest sum keeps the logarithm finite when a window is silent.
    smallest = std::max(smallest, largest * 1e-6);
    const double maxDb = 10 * std::log10(largest), minDb = 10 * std::log10(smallest);
    // With a maximum of 0 dB, a minimum of -40 gives -28, while a minimum of -5 gives -10 and
    // marks everything.
    const double thresholdDb = std::min(minDb + 0.3 * (maxDb - minDb), maxDb - 10);
    const double t = std::pow(10.0, thresholdDb / 10);
    for (int32_t k = 0; k < m; ++k) mask[k] = smoothed[k] > t ? 1 : 0;
  }
  memory.Free(size_t(m) * sizeof(double));
  return true;
}

int32_t FindBlock(const WlanBurstMask& mask, int32_t minimumRun, int32_t& position, int32_t& blockEnd) {
  const int32_t d = mask.step;
  const int32_t e = std::min(blockEnd / d, mask.length);
  int32_t i = std::max(position, 0) / d;
  int32_t run = 0;
  for (; i < e; ++i) {
    // A gap ends the search only after a run longer than minimumRun; shorter runs are dropped and
    // counting restarts.
    if (mask.mask[i] == 0 && run > minimumRun) break;
    run = mask.mask[i] != 0 ? run + d : 0;
  }
  const int32_t end = d * i, start = end - run;
  // position only moves forward and blockEnd only backward, so the block stays inside the caller's
  // limits.
  if (start > position) position = start;
  if (start < end && end < blockEnd) blockEnd = end;
  return run;
}

}  // namespace fsp::wlan
