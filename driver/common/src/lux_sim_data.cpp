#include "driver/lux_sim_data.h"

#include <algorithm>
#include <cmath>

namespace driver {
namespace {

constexpr double kPeakLevel = 0.1;
constexpr int32_t kPeaks[] = {50, 150, 350, 450};
constexpr double kNoise = 0.0001;
constexpr uint32_t kHitDensity = 1638;

}  // namespace

TSimData::TSimData() : bitmap1(size_t(kLuxWords1), 0), bitmap2(size_t(kLuxWords2), 0) {}

void TSimData::SetCells(std::span<const uint32_t> cells) {
  bitmap1 = PackLuxCells(cells, 1);
  bitmap2 = PackLuxCells(cells, 2);
}

std::unique_ptr<TSimData> TSimData::FromCaller(int32_t size, std::span<const uint32_t> bitmap,
                                               std::span<const int32_t> maxTrace, std::span<const int32_t> minTrace,
                                               std::span<const int32_t> averageTrace, int32_t wfmsPerFrame) {
  auto frame = std::make_unique<TSimData>();
  if (size == 1 || size == 2) {
    std::vector<uint32_t>& given = size == 1 ? frame->bitmap1 : frame->bitmap2;
    std::copy_n(bitmap.begin(), std::min(bitmap.size(), given.size()), given.begin());
    const std::vector<uint32_t> cells = UnpackLuxCells(given, size);
    (size == 1 ? frame->bitmap2 : frame->bitmap1) = PackLuxCells(cells, size == 1 ? 2 : 1);
  } else if (size == 4) {
    frame->SetCells(bitmap);
  }
  frame->waveforms = std::max(wfmsPerFrame, 1);
  std::copy_n(maxTrace.begin(), std::min<size_t>(maxTrace.size(), kLuxColumns), frame->maxTrace.begin());
  std::copy_n(minTrace.begin(), std::min<size_t>(minTrace.size(), kLuxColumns), frame->minTrace.begin());
  for (size_t c = 0; c < std::min<size_t>(averageTrace.size(), kLuxColumns); ++c)
    frame->accumulator[c] = LuxAccumulatorOf(static_cast<uint32_t>(averageTrace[c]), frame->waveforms);
  return frame;
}

void TSimData::CopyBitmap(int32_t size, std::span<uint32_t> out) const {
  if (size == 1 || size == 2) {
    const std::vector<uint32_t>& words = size == 1 ? bitmap1 : bitmap2;
    std::copy_n(words.begin(), std::min(words.size(), out.size()), out.begin());
  } else if (size == 4) {
    const std::vector<uint32_t> cells = UnpackLuxCells(bitmap2, 2);
    std::copy_n(cells.begin(), std::min(cells.size(), out.size()), out.begin());
  }
}

double LuxRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1p-53;
}

// Each waveform adds one hit to the cell of its level in every column: row
// 200 - round(-40 log10 a), half a dB per row below full scale.
TDefaultSimData::TDefaultSimData(LuxRandom& random) {
  waveforms = kWaveforms;
  std::array<double, kLuxColumns> level{};
  for (int32_t i = 0; i < kLuxColumns; ++i) {
    double sum = 0;
    for (int32_t p : kPeaks) sum += std::exp(-double((i - p) * (i - p)) / 8);
    level[size_t(i)] = kPeakLevel * sum;
  }
  std::vector<uint32_t> cells(size_t(kLuxCells), 0);
  for (int32_t w = 0; w < kWaveforms; ++w) {
    for (int32_t i = 0; i < kLuxColumns; ++i) {
      const double a = level[size_t(i)] + kNoise * random.Next();
      const auto q = static_cast<int32_t>(std::trunc(a * 0x1p30));
      int32_t& high = maxTrace[size_t(i)];
      int32_t& low = minTrace[size_t(i)];
      if (w == 0 || q > high) high = q;
      if (w == 0 || q < low) low = q;
      accumulator[size_t(i)] += static_cast<uint64_t>(std::trunc(a * a * 0x1p44));
      const double h = a > 0 ? std::clamp(std::nearbyint(-40 * std::log10(a)), 0.0, 200.0) : 200.0;
      cells[size_t(kLuxRows * i + 200 - static_cast<int32_t>(h))] += kHitDensity;
    }
  }
  SetCells(cells);
}

const TSimData* TSimDataList::Next() {
  if (frames_.empty()) return nullptr;
  index_ = index_ + 1 >= Count() ? 0 : index_ + 1;
  return frames_[size_t(index_)].get();
}

}  // namespace driver
