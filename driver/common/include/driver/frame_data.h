#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "driver/access.h"
#include "driver/cal_record.h"
#include "driver/frame_file_library.h"
#include "driver/frame_source_requests.h"
#include "driver/frame_format.h"
#include "driver/frame_records.h"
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

// The band names of the frame headers: family A's, and those of the newer
// board set (no code 5, code 6 "Cal").
inline std::vector<std::string> FamilyABandNames() { return {"Baseband", "RF1", "RF2", "RF3", "IQ", "Cal25M", "Cal100M"}; }
inline std::vector<std::string> NewBoardBandNames() { return {"Baseband", "RF1", "RF2", "RF3", "IQ", "", "Cal"}; }

// What the frame data works with.
struct FrameDataHost {
  TAccess& access;
  const SetupRecords& records;
  const CalRecord& cal;
  RunState& run;
  RunTables& tables;
  std::function<double()> now;  // the date-time, days since 1899-12-30
  // The frame-file library that serves loaded and simulation files; null
  // when there is none.
  const FrameFileLibrary* files = nullptr;
  // The "Band" header value of each band code; empty past the list.
  std::vector<std::string> bandNames = FamilyABandNames();
};

// The data side of the driver: frame n = 0 is the newest frame, n = 1 the
// one before. A request goes to the loaded frame file when there is one,
// else to the card's acquisition memory with hardware access, else to the
// simulation file; the frame-file library serves the two files. One frame
// at a time is read from the card and kept as the current frame. Requests
// must not overlap.
class TData66 final : private FrameSourceRequests {
 public:
  static constexpr int32_t kCalFrames = 10;
  static constexpr uint32_t kStatusInvalid = FrameRecords::kStatusInvalid;
  // Longest full path of a loaded file.
  static constexpr size_t kMaxPath = 260;
  // Header values and frame date-times are cut to this length.
  using FrameSourceRequests::kMaxValueText;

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
  // The position of frame n in a simulation file; -1 when n has no frame.
  int32_t FrameToAddress(int32_t n) const;
  // Makes frame n current: its attributes, and its samples when valid.
  void LoadFrame(int32_t n);

  // Makes the file (a full path) the data source of every request until the
  // next run preparation; its range: (1 - z, 0) in file order, (0, 1 - z)
  // for a file of reversed frames. False for a path that is too long.
  bool LoadHeader(int32_t& beginZ, int32_t& endZ, const std::string& fullPath);
  // Prepares frames BeginZ .. EndZ of the file source for later reads.
  void LoadFrames(int32_t beginZ, int32_t endZ);
  using FrameSourceRequests::SaveHeaderToBuf;

  using FrameSourceRequests::GetData;
  // The frame's ticks, date-time text and status flags; 1 for an invalid frame.
  uint32_t GetFrameHeader(std::string_view sourceName, int32_t n, uint32_t& ticks, std::string& dateTime);
  // The trigger positions of frame n's block.
  void GetTriggerPosition(std::string_view sourceName, int32_t n, int32_t& trigOutPos, int32_t& trigPos);
  // One header value of the source as text (at most 256 characters); a
  // file source answers through the library; without hardware and file the
  // setup records answer.
  using FrameSourceRequests::GetHeaderText;
  // Builds the saved-file header of frames BeginZ .. EndZ; its length in
  // characters (each line ended by CR LF), 0 without hardware and file.
  int32_t BuildHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ);
  using FrameSourceRequests::HeaderLines;
  // Writes the header of the range as a new file behind its length prefix.
  int32_t SaveHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);
  // Appends the date-time block of frame EndZ.
  int32_t SaveDateTime(std::string_view sourceName, int32_t endZ, const std::string& name);
  // The amplitude (dB) and phase (degrees) flatness of the source, FFTPoints each.
  void GetFlatness(std::string_view sourceName, double* ampl, double* phase);
  // Appends a flatness record of the source's flatness.
  int32_t SaveFlatness(std::string_view sourceName, const std::string& name);
  using FrameSourceRequests::GetPointsWithMask;
  // Samples Points[p0] + (i - p0) of the record as display points i.
  uint32_t GetTimePointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                 int32_t p0, int32_t p1, int32_t pointNum, const int32_t* points,
                                 double* dataMin, double* dataMax, int32_t* mask, double& timeStamp);
  using FrameSourceRequests::GetEdge;
  using FrameSourceRequests::GetMinMax;
  using FrameSourceRequests::GetPeaks;
  // Appends frames a .. b (older first) as frame records to the file.
  int32_t SaveFrame(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);

  const DataSourceState& Source() const { return source_; }
  const FrameAttr& CurrentAttr() const { return host_.tables.lastLoaded; }
  const std::array<uint32_t, kFftPoints>& CurrentSamples() const { return samples_; }

 private:
  // The file a request goes to: the loaded file, or the simulation file
  // without hardware access; null for the card or no source.
  struct FileSource {
    const std::string& name;
    bool simulation;
  };
  std::optional<FileSource> File() const;
  // Frame n of the file source as the library numbers it: Z = -n of the
  // loaded file, minus the simulated memory address (1 for no frame) of the
  // simulation file.
  int32_t FileZ(const FileSource& file, int32_t n) const;

  bool HasAccess() const { return host_.access.HasActiveWindow(); }
  const TSetupRecord& Setup() const { return *source_.setup; }
  int32_t Frames() const;
  // n itself, or -1 while an acquisition runs.
  int32_t Requested(int32_t n) const;
  void EnsureLoaded(int32_t n);

  // The card's frames as the data requests read them.
  int32_t Points() const override;
  double FramePeriod() const override { return Setup().framePeriod; }
  double FrameLength() const override { return Setup().frameLength; }
  SampleScaling Scaling() const override;
  bool InRange(int32_t n) const override;
  void Load(int32_t n) override { EnsureLoaded(n); }
  const FrameAttr& Attr() const override { return CurrentAttr(); }
  uint32_t Sample(int32_t i) const override { return samples_[size_t(i)]; }
  const FrameMinMax* Extremes(int32_t n) const override;
  bool Live() const override { return !source_.isCal; }
  double TimeStamp() const override;

  // The header hooks.
  const FrameFileLibrary* HeaderFiles() const override { return host_.files; }
  std::optional<std::string> HeaderFileName() const override;
  int32_t FileFrame(int32_t n) const override;
  bool CardReady() const override { return HasAccess(); }
  void SelectCardSource(std::string_view sourceName) override { SelectSource(sourceName); }
  int32_t RequestedFrame(int32_t n) const override { return Requested(n); }
  bool SelectHeaderSource(std::string_view sourceName) override;
  std::string SettingValue(const std::string& name) const override;
  std::string CommonValue(const std::string& name) const;
  // The date-time text of frame n relative to the newest frame.
  std::string FrameDateTime(int32_t n);
  void SetRangeTriggerPosition(int32_t a, int32_t b, std::string& triggerPosition);

  FrameDataHost host_;
  DataSourceState source_;
  std::array<uint32_t, kFftPoints> samples_{};
};

}  // namespace driver
