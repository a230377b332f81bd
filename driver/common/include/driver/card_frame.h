#pragma once

#include <algorithm>
#include <cstdint>

namespace driver {

// Samples (32-bit words, I in the high and Q in the low half) of one frame
// slot of the acquisition card. The card acquires every frame at this size,
// so frames lie in its memory and its window one slot after another, at this
// stride, whatever FFTPoints the setup names.
inline constexpr int32_t kFftPoints = 1024;
inline constexpr int32_t kCardFrameBytes = 4 * kFftPoints;

// The byte offset of frame slot `frame` of a run of card frames that starts
// at the window's byte 0.
constexpr uint32_t CardFrameOffset(uint32_t frame) { return frame * uint32_t{kCardFrameBytes}; }

// The samples a frame holds for a setup of fftPoints: the first fftPoints of
// its slot, never more than the slot holds. The data requests give these,
// the header names their count and a saved frame record carries exactly
// them.
constexpr int32_t FramePoints(int32_t fftPoints) { return std::clamp(fftPoints, 0, kFftPoints); }

}  // namespace driver
