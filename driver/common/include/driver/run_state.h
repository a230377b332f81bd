#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/card_frame.h"

namespace driver {

// A trigger distance that means "no trigger in this block".
inline constexpr int32_t kNoTriggerDistance = 64000;

// The states of an acquisition run.
enum RunStateCode : int32_t {
  kRunIdle = 0,
  kRunAcquiring = 2,
  kRunNextBlock = 3,
  kRunStopping = 4,
  kRunStarting = 8,
  kRunTransferring = 9,
};

// Bits of the run's status word.
namespace run_flag {
inline constexpr uint16_t kNotAcquiring = 1;
inline constexpr uint16_t kTriggered = 2;
inline constexpr uint16_t kUnused = 4;
inline constexpr uint16_t kOverRange = 8;
inline constexpr uint16_t kTemperatureDrift = 16;
inline constexpr uint16_t kFreeRun = 32;
inline constexpr uint16_t kInputIq = 64;
inline constexpr uint16_t kInputCal = 128;
inline constexpr uint16_t kSettled = 256;
inline constexpr uint16_t kGainCalFailed = 512;
inline constexpr uint16_t kOverRangeB = 16384;
}  // namespace run_flag

// What an acquisition run keeps between two beats.
struct RunState {
  int32_t state = kRunIdle;
  uint16_t flags = 0;
  uint8_t flushRequest = 0;
  uint8_t firstBlock = 0;
  uint8_t startRequest = 0;
  uint8_t stopRequest = 0;
  uint8_t endBlockRequest = 0;
  uint8_t abortRequest = 0;
  int32_t blockCount = -1;
  int32_t currentBlock = -1;
  int32_t validFramesOfBlock = 0;
  int32_t validFramesInMemory = 0;
  int32_t slopePhase = 0;
  int32_t triggerOutputDelay = 0;  // samples
  uint32_t blockTimeStamp = 0;
  double endTime = 0;  // days since 1899-12-30
  std::string endTimeText;
  double creationTime = 0;
  std::string loadedFileName;
  std::string simulationFileName;
  int32_t simulationFrames = 0;
  int32_t simulationBlockSize = 1;
};

// Bookkeeping of one block of the acquisition memory's ring.
struct BlockAttr {
  uint16_t first = 0;
  uint16_t last = 0;
  int16_t wrapped = 0;
  uint16_t lastWritten = 0;
  int16_t triggered = 0;
  uint16_t overRange = 0;
  uint16_t triggerFrame = 0;
  uint32_t tickCount = 0;
  uint16_t triggerDistance = 0;
  uint16_t triggerSample = 0;
  int32_t triggerPosition = 0;
  int32_t correctedTriggerPosition = 0;
};

// The attributes of one frame of the memory, laid out as saved frame files
// hold them (24 bytes, little-endian).
#pragma pack(push, 1)
struct FrameAttr {
  uint16_t attribute = 0;  // trigger sample × 32 + 16
  uint16_t flags1 = 0;
  uint16_t flags2 = 0;
  int16_t iValid = 0;
  int16_t qValid = 0;
  uint16_t bins = 0;
  int32_t triggerDistance = 0;
  uint16_t overRange = 0;
  int16_t endOfBlock = 0;
  uint32_t tick = 0;
};
#pragma pack(pop)
static_assert(sizeof(FrameAttr) == 24);

// The first sample of smallest and the first of largest power in a frame.
struct FrameMinMax {
  int32_t minIndex = -1;
  int16_t minI = 0, minQ = 0;
  int32_t maxIndex = -1;
  int16_t maxI = 0, maxQ = 0;
};
static_assert(sizeof(FrameMinMax) == 16);

// The tables of the acquisition memory, one entry a frame slot.
struct RunTables {
  explicit RunTables(size_t frameSlots) : blocks(frameSlots), frames(frameSlots), extremes(frameSlots) {}
  std::vector<BlockAttr> blocks;
  std::vector<FrameAttr> frames;
  std::vector<FrameMinMax> extremes;
  FrameAttr lastLoaded;
  // Frame buffers; the first receives the samples of the frame being transferred.
  std::array<std::array<uint32_t, kFftPoints>, 4> frameBuffers{};
  std::vector<uint8_t> largeBuffer = std::vector<uint8_t>(16384);
};

}  // namespace driver
