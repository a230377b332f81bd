#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "driver/lux_bitmap.h"

namespace driver {

// One simulated persistence frame: the bitmap in size-1 and size-2 packing
// (kept consistent), the maximum and minimum traces, the 64-bit average
// accumulators and the number of waveforms (at least 1).
class TSimData {
 public:
  TSimData();
  virtual ~TSimData() = default;

  // A frame from a caller's bitmap in the packing of size (1, 2 or 4; other
  // sizes leave the bitmap empty), its traces and waveform count.
  static std::unique_ptr<TSimData> FromCaller(int32_t size, std::span<const uint32_t> bitmap,
                                              std::span<const int32_t> maxTrace, std::span<const int32_t> minTrace,
                                              std::span<const int32_t> averageTrace, int32_t wfmsPerFrame);

  // The bitmap in the packing of size into out (which holds its word count);
  // other sizes leave out untouched.
  void CopyBitmap(int32_t size, std::span<uint32_t> out) const;
  // Both packings from 32-bit cells.
  void SetCells(std::span<const uint32_t> cells);

  std::vector<uint32_t> bitmap1;
  std::vector<uint32_t> bitmap2;
  std::array<int32_t, kLuxColumns> maxTrace{};
  std::array<int32_t, kLuxColumns> minTrace{};
  std::array<uint64_t, kLuxColumns> accumulator{};
  int32_t waveforms = 1;
};

// The generator of the default frames: SplitMix64 from a fixed seed, each
// value r = (x >> 11) * 2^-53 in [0, 1).
class LuxRandom {
 public:
  static constexpr uint64_t kSeed = 0x4C55585345454431ull;
  double Next();

 private:
  uint64_t state_ = kSeed;
};

// A simulated frame that fills itself: four peaks of level 0.1 at columns
// 50, 150, 350 and 450 with a little noise, 100 waveforms.
class TDefaultSimData final : public TSimData {
 public:
  static constexpr int32_t kWaveforms = 100;
  explicit TDefaultSimData(LuxRandom& random);
};

// A queue of simulated frames served in turn.
class TSimDataList {
 public:
  void Add(std::unique_ptr<TSimData> frame) { frames_.push_back(std::move(frame)); }
  void Clear() {
    frames_.clear();
    index_ = -1;
  }
  // The next frame (after the last the first again); null when empty.
  const TSimData* Next();
  void Rewind() { index_ = -1; }
  int32_t Count() const { return static_cast<int32_t>(frames_.size()); }
  bool Empty() const { return frames_.empty(); }

 private:
  std::vector<std::unique_ptr<TSimData>> frames_;
  int32_t index_ = -1;
};

}  // namespace driver
