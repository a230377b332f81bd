#pragma once

// TLuxFrameUpdateRate: frames per second of the persistence picture, measured
// over every hundred frames on the process's monotonic millisecond clock.

#include <cstdint>
#include <string>

namespace tavik::graphs {

class TLuxFrameUpdateRate {
 public:
  TLuxFrameUpdateRate() { Reset(); }

  // Forgets the last measurement ("---"); the frame count stays.
  void Reset();
  // A change of the cell format (the low four bits of the result) resets.
  void SetFormat(int32_t ret);
  // One frame; every hundredth measures the rate since the one before.
  void Tick();

  const std::string& RateText() const { return rateText_; }
  uint32_t Frames() const { return frames_; }

 private:
  uint32_t frames_ = 0;
  uint32_t lastTime_ = 0;
  bool timed_ = false;
  int32_t format_ = 0;
  std::string rateText_;
};

}  // namespace tavik::graphs
