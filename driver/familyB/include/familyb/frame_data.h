#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/frame_file_library.h"
#include "driver/frame_source_requests.h"
#include "driver/frame_records.h"
#include "familyb/access.h"
#include "familyb/cal_record.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// The shared block Data66State: the data source the requests read and the
// trigger fields of the last saved-file header.
struct Data66Record {
  uint8_t Source;      // kActive, kZoom or kCal
  uint8_t SetupInUse;  // 0 the current setup table, 1 the calibration table
  uint16_t Reserved;
  int32_t CurrentFrame;  // frame of the last load by any process; -1 none
  uint8_t TriggerAdjusted;
  uint8_t Reserved2[3];
  int32_t TriggerFrameOffset;  // kNoTrigger when no trigger lies in the saved range
  int32_t TriggerPoint;        // 11 bits
  uint32_t BlockEnds;          // counts the block ends; a change drops every process's frame
};
static_assert(sizeof(Data66Record) == 24, "the data state fills its 24-byte block");

// What the frame data works with. The tables are the run's shared ones.
struct DataHost {
  TAccess* access = nullptr;
  RunRecord* run = nullptr;
  const TSetupRecord* current = nullptr;      // CurSetupTable
  const TSetupRecord* calibration = nullptr;  // CalSetupTable
  const CalRecord* cal = nullptr;
  std::span<const BlockEntry> blocks;
  std::span<const FrameAttr> frames;
  std::span<const FrameMinMax> minMax;
  std::span<const FrameAttr> zoomFrames;
  const FrameFileLibrary* files = nullptr;  // null: no file is ever read
  std::function<double()> now;              // local date-time, days since 1899-12-30
  FetchGuard underFetchLock;  // around a command-46 fetch and its window read; may be empty
  const AcquisitionLayout* layout = &kMzr460Layout;
};

// The frame data of family B: frame z = 0 is the newest frame. A request
// goes to the frame-file library for a loaded file, or without hardware for
// the simulation file; else it reads the card's acquisition memory. The
// frame header and samples of the current frame are this process's own and
// are read again after any block end; requests of one process must not
// overlap.
class TData66 final : private FrameSourceRequests {
 public:
  enum Source : uint8_t { kActive = 0, kZoom = 1, kCal = 3 };
  static constexpr int32_t kCalFrames = 10;
  static constexpr size_t kMaxPath = 260;
  using FrameSourceRequests::kMaxValueText;

  // Opens Data66State; throws BlockRefused when it cannot be used.
  explicit TData66(DataHost host);
  TData66(const TData66&) = delete;
  TData66& operator=(const TData66&) = delete;

  bool CreatedState() const { return created_; }
  const Data66Record& State() const { return *state_; }

  // A block ended: every process reads its frames again.
  void DropCurrentFrame();

  // "Cal" and "Zoom" (any case) pick those sources, any other name the
  // active acquisition.
  void SelectSource(std::string_view sourceName);
  int32_t FrameToBlock(int32_t z) const;
  int32_t FrameToSlot(int32_t z) const;
  int32_t FrameToAddress(int32_t z) const;

  using FrameSourceRequests::GetHeaderText;
  void GetTriggerPosition(std::string_view sourceName, int32_t z, int32_t& trigOutPos, int32_t& trigPos);
  uint32_t GetFrameHeader(std::string_view sourceName, int32_t z, uint32_t& ticks, std::string& dateTime);
  using FrameSourceRequests::GetData;
  using FrameSourceRequests::GetEdge;
  using FrameSourceRequests::GetMinMax;
  using FrameSourceRequests::GetPeaks;
  using FrameSourceRequests::GetPointsWithMask;
  void GetFlatness(std::string_view sourceName, double* ampl, double* phase);

  // The saved-file header of frames BeginZ .. EndZ (Z = -z); its length with
  // every line ended by CR LF; 0 without a source.
  int32_t BuildHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ);
  using FrameSourceRequests::HeaderLines;
  using FrameSourceRequests::SaveHeaderToBuf;
  int32_t SaveHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);
  int32_t SaveFrame(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);
  int32_t SaveFlatness(std::string_view sourceName, const std::string& name);
  int32_t SaveDateTime(std::string_view sourceName, int32_t endZ, const std::string& name);

  // Makes the file (a full path) the data source of every process until the
  // next run; its range in Z. False for a path that is too long.
  bool LoadHeader(int32_t& beginZ, int32_t& endZ, const std::string& fullPath);
  void LoadFrames(int32_t beginZ, int32_t endZ);

  // The edge search of the memory control over the active source: the first
  // crossing of level in the "TimeS" quantity of frame z from sample from to
  // sample to; negative when none.
  int32_t FindEdge(int32_t z, int32_t from, int32_t to, int32_t fall, int32_t level);

 private:
  struct FileSource {
    std::string name;
    bool simulation;
  };
  std::optional<FileSource> File() const;
  int32_t FileZ(const FileSource& file, int32_t z) const;

  bool HasCard() const { return host_.access && host_.access->HasCardWindow(); }
  const TSetupRecord& Setup() const;
  bool IsZoom() const { return state_->Source == kZoom; }
  bool IsCal() const { return state_->Source == kCal; }
  int32_t TimeScale() const;
  int32_t FrameCount() const;
  int32_t Requested(int32_t z) const { return host_.run->State == kStateAcquiring ? -1 : z; }
  void LoadFrame(int32_t z);
  void FetchIntoSamples(int32_t slot);
  void ReadWindow(uint32_t byteOffset);
  void EnsureLoaded(int32_t z);
  uint32_t ReferenceTicks() const;

  // The frames as the shared record readers see them.
  int32_t Points() const override;
  double FramePeriod() const override { return Setup().FramePeriod * TimeScale(); }
  double FrameLength() const override { return Setup().FrameLength * TimeScale(); }
  SampleScaling Scaling() const override;
  bool InRange(int32_t z) const override { return z >= 0 && z < FrameCount(); }
  void Load(int32_t z) override { EnsureLoaded(z); }
  const driver::FrameAttr& Attr() const override { return attr_; }
  uint32_t Sample(int32_t i) const override { return samples_[size_t(i)]; }
  const driver::FrameMinMax* Extremes(int32_t z) const override;
  bool Live() const override { return !IsCal(); }
  double TimeStamp() const override;

  // Header values.
  const char* SourceName() const;
  const FrameFileLibrary* HeaderFiles() const override { return host_.files; }
  std::optional<std::string> HeaderFileName() const override;
  int32_t FileFrame(int32_t z) const override;
  bool CardReady() const override { return HasCard(); }
  void SelectCardSource(std::string_view sourceName) override { SelectSource(sourceName); }
  int32_t RequestedFrame(int32_t z) const override { return Requested(z); }
  bool SelectHeaderSource(std::string_view sourceName) override;
  std::string SettingValue(const std::string& name) const override;
  std::string DateTimeValue() const;
  std::string FrameDateTime(int32_t z);
  void AdjustTrigger(int32_t hi, int32_t lo, std::string& triggerPosition);

  DataHost host_;
  SharedRecord<Data66Record> state_;
  bool created_;
  // This process's current frame: its header, samples, and what it was read for.
  driver::FrameAttr attr_{};
  std::array<uint32_t, kFftPoints> samples_{};
  int32_t loadedFrame_ = -1;
  uint8_t loadedSource_ = kActive;
  uint32_t loadedBlockEnds_ = 0;
  mutable driver::FrameMinMax extremes_{};
};

}  // namespace driver::familyb
