// Persistence frames: read from the engine's FIFO with the frame-count and
// transfer self tests, or served from the simulated frame queues.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "driver/lux.h"
#include "pci/card_layout.h"

namespace driver {

using namespace pci::engine_reg;

namespace {

constexpr uint8_t kSelfTestWarning = 2;
constexpr uint32_t kTestModeMask = 7;
constexpr uint32_t kFrameCountTest = 1, kTransferTest = 4;
constexpr uint32_t kWaveformsMask = 0x7FFF;
constexpr int32_t kOverflowReported = 0x20;
constexpr size_t kAverageWord = 33;  // header word of AverageHi[0]; AverageLo[0] follows
constexpr double kSimulatedVScale = 100.0;
constexpr int32_t kPatternBytes = 1024;
constexpr int32_t kPieceWords = 256;
constexpr int32_t kPattern16Offset = 1024;  // window byte of the 16-bit pattern
constexpr int32_t kTransferReadBytes = 8148;

int32_t FifoBytes(size_t words) { return static_cast<int32_t>(4 * words); }

std::span<uint32_t> AsWords(std::span<int32_t> values) {
  return {reinterpret_cast<uint32_t*>(values.data()), values.size()};
}
std::span<const uint32_t> AsWords(std::span<const int32_t> values) {
  return {reinterpret_cast<const uint32_t*>(values.data()), values.size()};
}

double Thousandths(double x) { return std::nearbyint(x * 1000) / 1000; }

}  // namespace

int32_t TLux::GetLuxData64(int32_t size, std::span<uint32_t> bitmap, std::span<int32_t> maxTrace,
                           std::span<int32_t> minTrace, std::span<int32_t> averageHi, std::span<int32_t> averageLo,
                           double& vScale, double& vOffset, int32_t& wfmsPerFrame) {
  if (!added_.Empty() || size != 2 || !present_) {
    SimulateTransfer(size, bitmap);
    const TSimData& frame = NextSimFrame();
    frame.CopyBitmap(size, bitmap);
    std::copy(frame.maxTrace.begin(), frame.maxTrace.end(), maxTrace.begin());
    std::copy(frame.minTrace.begin(), frame.minTrace.end(), minTrace.begin());
    for (size_t c = 0; c < kLuxColumns; ++c) {
      averageHi[c] = static_cast<int32_t>(frame.accumulator[c] >> 32);
      averageLo[c] = static_cast<int32_t>(frame.accumulator[c] & 0xFFFFFFFFu);
    }
    wfmsPerFrame = frame.waveforms;
    vScale = kSimulatedVScale;
    vOffset = 0.0;
    return size;
  }
  int32_t result = size;
  overflow_.Latch();
  if (overflow_.ReportedA() || overflow_.ReportedB()) result |= kOverflowReported;
  ReadFifoFrame(bitmap, maxTrace, minTrace, averageHi, averageLo);
  wfmsPerFrame = static_cast<int32_t>(ReadField(kFrameControl, kWaveformsMask, 0));
  vScale = Thousandths(VerticalScale());
  vOffset = Thousandths(VerticalOffset());
  return result;
}

void TLux::ReadFifoFrame(std::span<uint32_t> bitmap, std::span<int32_t> maxTrace, std::span<int32_t> minTrace,
                         std::span<int32_t> averageHi, std::span<int32_t> averageLo) {
  const uint32_t mode = ReadField(kTestMode, kTestModeMask, 0);
  std::span<uint32_t> header(receive_.data(), kHeaderWords);
  access_.KBReadFifo(kFrameFifo, FifoBytes(kHeaderWords), 0, header);
  for (size_t c = 0; c < kLuxColumns; ++c) {
    averageHi[c] = static_cast<int32_t>(header[kAverageWord + 2 * c]);
    averageLo[c] = static_cast<int32_t>(header[kAverageWord + 2 * c + 1]);
  }
  if (mode == kFrameCountTest) {
    const auto count = static_cast<uint16_t>(header[0] >> 16);
    uint16_t expected = 0;
    if (!frameCount_.Check(count, expected)) {
      char text[96];
      std::snprintf(text, sizeof text, "LUX Frame Count Test failed: %d (%d was expected)", count, expected);
      access_.SetWarning(kSelfTestWarning, text);
      CountError();
    }
  }
  access_.KBReadFifo(kFrameFifo, FifoBytes(kLuxColumns), 0, AsWords(maxTrace.first(kLuxColumns)));
  access_.KBReadFifo(kFrameFifo, FifoBytes(kLuxColumns), 0, AsWords(minTrace.first(kLuxColumns)));
  access_.KBReadFifo(kFrameFifo, FifoBytes(kLuxWords2), 0, bitmap.first(kLuxWords2));
  if (mode == kTransferTest) CheckTransfer(bitmap, maxTrace, minTrace);
}

// The transfer test's ramp: every word as two 16-bit values (high half
// first); from value 2 on each is one more than the one before, and no two
// neighbours are both 0.
void TLux::CheckTransfer(std::span<const uint32_t> bitmap, std::span<const int32_t> maxTrace,
                         std::span<const int32_t> minTrace) {
  size_t n = 0;
  auto store = [&](std::span<const uint32_t> words) {
    for (uint32_t w : words) {
      transferTest_[n++] = static_cast<uint16_t>(w >> 16);
      transferTest_[n++] = static_cast<uint16_t>(w);
    }
  };
  store(std::span<const uint32_t>(receive_.data(), kHeaderWords));
  store(AsWords(maxTrace.first(kLuxColumns)));
  store(AsWords(minTrace.first(kLuxColumns)));
  store(bitmap.first(kLuxWords2));
  for (size_t k = 2; k < n; ++k) {
    const uint16_t before = transferTest_[k - 1], value = transferTest_[k];
    std::string text = "LUX Frame Transfer Test failed";
    if (before == 0 && value == 0) {
      text += ", Adjacent values were zero";
    } else if (value != static_cast<uint16_t>(before + 1)) {
      char pair[64];
      std::snprintf(pair, sizeof pair, ", %d: %04x, %d: %04x", static_cast<int>(k - 1), before, static_cast<int>(k),
                    value);
      text += pair;
    } else {
      continue;
    }
    access_.SetWarning(kSelfTestWarning, text);
    CountError();
    return;
  }
}

// The bus traffic of a real transfer: a moving test pattern written into the
// window and read back into the caller's bitmap, then a read of the
// transfer's length whose data are not used.
void TLux::SimulateTransfer(int32_t size, std::span<uint32_t> bitmap) {
  if (size != 1 && size != 2) return;
  std::array<uint32_t, kPieceWords> piece{};
  int32_t offset = 0;
  if (size == 1) {
    patternCounter_ = patternCounter_ + 1 >= kPatternBytes ? 0 : patternCounter_ + 1;
    for (size_t i = 0; i < pattern8_.size(); ++i) pattern8_[i] = static_cast<uint8_t>((patternCounter_ + i) % 256);
    for (size_t w = 0; w < piece.size(); ++w)
      piece[w] = static_cast<uint32_t>(pattern8_[4 * w]) | static_cast<uint32_t>(pattern8_[4 * w + 1]) << 8 |
                 static_cast<uint32_t>(pattern8_[4 * w + 2]) << 16 | static_cast<uint32_t>(pattern8_[4 * w + 3]) << 24;
  } else {
    patternCounter_ = patternCounter_ + 1 >= int32_t(pattern16_.size()) ? 0 : patternCounter_ + 1;
    for (size_t i = 0; i < pattern16_.size(); ++i) pattern16_[i] = static_cast<uint16_t>(patternCounter_ + i);
    for (size_t w = 0; w < piece.size(); ++w)
      piece[w] = static_cast<uint32_t>(pattern16_[2 * w]) | static_cast<uint32_t>(pattern16_[2 * w + 1]) << 16;
    offset = kPattern16Offset;
  }
  const bool window = access_.HasActiveWindow();
  if (window)
    for (size_t w = 0; w < piece.size(); ++w)
      access_.PciWrite32(offset / 4 + static_cast<int32_t>(w), static_cast<int32_t>(piece[w]));
  const auto words = static_cast<size_t>(LuxWordCount(size));
  for (size_t first = 0; first < words && first < bitmap.size(); first += kPieceWords) {
    const size_t n = std::min<size_t>({kPieceWords, words - first, bitmap.size() - first});
    if (window)
      access_.CopyWords(offset, FifoBytes(n), 0, bitmap.subspan(first, n));
    else
      std::copy_n(piece.begin(), n, bitmap.begin() + static_cast<std::ptrdiff_t>(first));
  }
  // Each piece lands at the start of the 8-bit pattern buffer.
  std::array<uint32_t, kPatternBytes / 4> read{};
  for (int32_t done = 0; done < kTransferReadBytes; done += kPatternBytes) {
    const int32_t bytes = std::min(kPatternBytes, kTransferReadBytes - done);
    access_.CopyWords(0, bytes, 0, read);
    std::memcpy(pattern8_.data(), read.data(), static_cast<size_t>(bytes));
  }
}

const TSimData& TLux::NextSimFrame() {
  const TSimData* frame = added_.Empty() ? defaults_.Next() : added_.Next();
  return *frame;
}

int32_t TLux::GetLuxData(int32_t size, std::span<uint32_t> bitmap, std::span<int32_t> maxTrace,
                         std::span<int32_t> minTrace, std::span<int32_t> averageTrace, int32_t& wfmsPerFrame) {
  SimulateTransfer(size, bitmap);
  const TSimData& frame = NextSimFrame();
  frame.CopyBitmap(size, bitmap);
  std::copy(frame.maxTrace.begin(), frame.maxTrace.end(), maxTrace.begin());
  std::copy(frame.minTrace.begin(), frame.minTrace.end(), minTrace.begin());
  for (size_t c = 0; c < kLuxColumns; ++c)
    averageTrace[c] = static_cast<int32_t>(LuxAverageOf(frame.accumulator[c], frame.waveforms));
  wfmsPerFrame = frame.waveforms;
  return size;
}

void TLux::AddSimData(int32_t size, std::span<const uint32_t> bitmap, std::span<const int32_t> maxTrace,
                      std::span<const int32_t> minTrace, std::span<const int32_t> averageTrace,
                      int32_t wfmsPerFrame) {
  added_.Add(TSimData::FromCaller(size, bitmap, maxTrace, minTrace, averageTrace, wfmsPerFrame));
}

}  // namespace driver
