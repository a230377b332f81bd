#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "driver/access.h"
#include "driver/cal_record.h"
#include "driver/frame_format.h"
#include "driver/run_state.h"
#include "driver/setup_record.h"
#include "tavik/peak_search.h"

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
  std::function<double()> now;  // the date-time, days since 1899-12-30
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
  // The position of frame n in a simulation file; -1 when n has no frame.
  int32_t FrameToAddress(int32_t n) const;
  // Makes frame n current: its attributes, and its samples when valid.
  void LoadFrame(int32_t n);

  // Data: the letter's quantity of every sample of frame n; status flags.
  uint32_t GetData(std::string_view sourceName, std::string_view formatName, int32_t n,
                   double* data, double& timeStamp);
  // The frame's ticks, date-time text and status flags; 1 for an invalid frame.
  uint32_t GetFrameHeader(std::string_view sourceName, int32_t n, uint32_t& ticks, std::string& dateTime);
  // The trigger positions of frame n's block.
  void GetTriggerPosition(std::string_view sourceName, int32_t n, int32_t& trigOutPos, int32_t& trigPos);
  // One header value of the source as text; also answered without
  // hardware, from the setup records.
  std::string GetHeaderText(std::string_view sourceName, std::string_view formatName, std::string_view name);
  // Builds the saved-file header of frames BeginZ .. EndZ; its length in
  // characters (each line ended by CR LF), 0 without hardware.
  int32_t BuildHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ);
  const std::vector<std::string>& HeaderLines() const { return headerLines_; }
  // Writes the header of the range as a new file behind its length prefix.
  int32_t SaveHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name);
  // Appends the date-time block of frame EndZ.
  int32_t SaveDateTime(std::string_view sourceName, int32_t endZ, const std::string& name);
  // The amplitude (dB) and phase (degrees) flatness of the source, FFTPoints each.
  void GetFlatness(std::string_view sourceName, double* ampl, double* phase);
  // Appends a flatness record of the source's flatness.
  int32_t SaveFlatness(std::string_view sourceName, const std::string& name);
  // Display points p0 .. p1 of the record that starts at frame n; status flags.
  uint32_t GetPointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t p0,
                             int32_t p1, int32_t minMax, int32_t pointNum, const int32_t* points,
                             double* dataMin, double* dataMax, int32_t* mask, double& timeStamp);
  // Samples Points[p0] + (i - p0) of the record as display points i.
  uint32_t GetTimePointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                 int32_t p0, int32_t p1, int32_t pointNum, const int32_t* points,
                                 double* dataMin, double* dataMax, int32_t* mask, double& timeStamp);
  void GetMinMax(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0, int32_t n1,
                 int32_t& nMin, int32_t& nMax, double& min, double& max);
  void GetEdge(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0, int32_t n1,
               int32_t fall, double threshold, int32_t& nEdge, double& edge);
  void GetPeaks(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0, int32_t n1,
                int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks);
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
  std::string FormatValue(char letter, const std::string& name) const;
  std::string CommonValue(const std::string& name) const;
  // The date-time text of frame n relative to the newest frame.
  std::string FrameDateTime(int32_t n);
  void SetRangeTriggerPosition(int32_t a, int32_t b, std::string& triggerPosition);
  // Where sample a of the record starting at frame n lies: frame and sample,
  // frame -1 when nowhere.
  struct RecordPoint {
    int32_t frame = -1;
    int32_t sample = 0;
  };
  RecordPoint Locate(int32_t n, int32_t a) const;
  // The point and range readers of the record starting at frame n.
  tavik::TPeakSeekData RecordReader(char letter, int32_t n, double fill);
  void ReadRecordPoint(char letter, int32_t n, int32_t a, double fill, double& value, int32_t& flag);
  void ReadPowerRange(int32_t n, int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex,
                      double& minValue, double& maxValue, int32_t& flag);
  // Live power searches take whole frames from the memory's extremes table.
  void AddPowerRange(tavik::TPeakSeekData& reader, int32_t n);
  uint32_t PointsResult(int32_t p0, int32_t p1, const int32_t* mask, double& timeStamp) const;

  FrameDataHost host_;
  DataSourceState source_;
  std::array<uint32_t, kFftPoints> samples_{};
  std::vector<std::string> headerLines_;
};

}  // namespace driver
