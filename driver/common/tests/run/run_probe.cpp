// An acquisition run on the simulated card's SDRAM under C names, for the
// comparison of the transferred frames with Python's own evaluation of the
// card's frame generator in this folder's tests.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../run_session.h"

namespace {

using driver::testing::RunSession;

RunSession* Of(void* session) { return static_cast<RunSession*>(session); }

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// A session whose runs use blocks of blockSize frames in a ring of blockNum,
// on SDRAM frames of the seed; reversed: the setup's frequency reverse differs
// from the hardware's. Null on failure.
PROBE_EXPORT void* RunProbeOpen(uint64_t seed, int32_t blockSize, int32_t blockNum, int32_t reversed) {
  try {
    auto* s = new RunSession();
    s->card->SetSdramSeed(seed);
    s->records.setup.blockSize = blockSize;
    s->records.setup.blockNum = blockNum;
    s->records.setup.frequencyReverse = reversed ? 1 : 0;
    s->records.setup.hwFrequencyReverse = 0;
    return s;
  } catch (...) {
    return nullptr;
  }
}

PROBE_EXPORT void RunProbeClose(void* session) { delete Of(session); }

// Starts a run and beats until its first block is done (step code 5); the
// step codes in codes (up to n), their count.
PROBE_EXPORT int32_t RunProbeFirstBlock(void* session, int32_t* codes, int32_t n) {
  RunSession& s = *Of(session);
  s.run->Operate(driver::RunOperation::Start);
  int32_t count = 0;
  for (int beats = 0; beats < 1000; ++beats) {
    const int32_t code = s.Beat();
    if (count < n) codes[count] = code;
    ++count;
    if (code == 5) break;
  }
  return count;
}

// The current block: first, last, last written frame and wrapped (0 or 1).
PROBE_EXPORT void RunProbeBlock(void* session, int32_t* out) {
  RunSession& s = *Of(session);
  const driver::BlockAttr& b = s.run->Tables().blocks[static_cast<size_t>(std::max(s.State().currentBlock, 0))];
  out[0] = b.first;
  out[1] = b.last;
  out[2] = b.lastWritten;
  out[3] = b.wrapped ? 1 : 0;
}

// Frames first .. first + n - 1 of the memory: tick, then the index and the
// I and Q halves of the smallest and of the largest power, seven int64 a frame.
PROBE_EXPORT void RunProbeFrames(void* session, int32_t first, int32_t n, int64_t* out) {
  RunSession& s = *Of(session);
  for (int32_t k = 0; k < n; ++k) {
    const size_t f = static_cast<size_t>(first + k);
    const driver::FrameMinMax& e = s.run->Tables().extremes[f];
    const int64_t row[7] = {s.run->Tables().frames[f].tick, e.minIndex, e.minI, e.minQ, e.maxIndex, e.maxI, e.maxQ};
    std::copy(row, row + 7, out + 7 * k);
  }
}

// The acquisitions the card has run so far (the frames an acquisition fills
// hold the samples of its number).
PROBE_EXPORT uint32_t RunProbeAcquisitions(void* session) { return Of(session)->card->Acquisitions(); }

// The samples of the frame transferred last.
PROBE_EXPORT void RunProbeLastFrame(void* session, uint32_t* out) {
  const auto& buffer = Of(session)->run->Tables().frameBuffers[0];
  std::memcpy(out, buffer.data(), sizeof(buffer));
}
