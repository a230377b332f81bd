#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/access.h"
#include "driver/cal_record.h"
#include "driver/frame_format.h"
#include "driver/run_state.h"
#include "driver/setup_record.h"

namespace driver {

// Which acquisition the card requests read and which frame sits in the
// current-frame buffer.
struct DataSourceState {
  uint8_t isCal = 0;
  const TSetupRecord* setup = nullptr;
  int32_t currentFrame = -1;
  uint8_t triggerRewrite = 0;
  int32_t savedTriggerFrame = kNoTriggerDistance;
  int32_t savedTriggerWord = 0;
};

// What the frame data works with.
struct FrameDataHost {
  TAccess& access;
  const SetupRecords& records;
  const CalRecord& cal;
  RunState& run;
  RunTables& tables;
};

// The data side of the driver over the acquisition memory: frame n = 0 is
// the newest frame, n = 1 the one before. One frame at a time is read from
// the card and kept as the current frame. Requests must not overlap.
class TData66 {
 public:
  static constexpr int32_t kCalFrames = 10;
  static constexpr uint32_t kStatusInvalid = 0x01;

  explicit TData66(FrameDataHost host);
  TData66(const TData66&) = delete;
  TData66& operator=(const TData66&) = delete;

  // "Cal" (any case) selects the calibration buffer, any other name the live
  // acquisition.
  void SelectSource(std::string_view sourceName);
  // Forgets the current frame; the memory control calls it when its blocks
  // change.
  void ResetCache() { source_.currentFrame = -1; }

  // The block and the memory slot of frame n; -1 when n has no frame.
  int32_t FrameToBlock(int32_t n) const;
  int32_t FrameToSlot(int32_t n) const;
  // Makes frame n current: its attributes, and its samples when valid.
  void LoadFrame(int32_t n);

  // Data: the letter's quantity of every sample of frame n; status flags.
  uint32_t GetData(std::string_view sourceName, std::string_view formatName, int32_t n,
                   double* data, double& timeStamp);
  // The frame's ticks and status flags; 1 for an invalid frame.
  uint32_t GetFrameHeader(std::string_view sourceName, int32_t n, uint32_t& ticks);
  // The trigger positions of frame n's block.
  void GetTriggerPosition(std::string_view sourceName, int32_t n, int32_t& trigOutPos, int32_t& trigPos);
  // Appends frames a .. b (older first) as frame records to the file.
  int32_t SaveFrame(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);

  const DataSourceState& Source() const { return source_; }
  const FrameAttr& CurrentAttr() const { return host_.tables.lastLoaded; }
  const std::array<uint32_t, kFftPoints>& CurrentSamples() const { return samples_; }

 private:
  bool HasAccess() const { return host_.access.HasActiveWindow(); }
  const TSetupRecord& Setup() const { return *source_.setup; }
  SampleScaling Scaling() const;
  int32_t Frames() const;
  // n itself, or -1 while an acquisition runs.
  int32_t Requested(int32_t n) const;
  bool InRange(int32_t n) const;
  void EnsureLoaded(int32_t n);
  uint32_t LiveFlags() const;

  FrameDataHost host_;
  DataSourceState source_;
  std::array<uint32_t, kFftPoints> samples_{};
};

}  // namespace driver
