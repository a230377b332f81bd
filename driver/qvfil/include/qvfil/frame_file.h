#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/frame_records.h"

namespace qvfil {

// A saved frame file as read: the length-prefixed header text, the frame
// records (24 attribute bytes and FFTPoints sample words each), then
// optionally a flatness record and a date-time block. Every length and count
// taken from the file is checked against the file before it is used.
class FrameFileData {
 public:
  // The file read in full; null when it cannot be read or breaks a bound
  // (the reason in error).
  static std::shared_ptr<const FrameFileData> Read(const std::string& path, std::string& error);
  static std::shared_ptr<const FrameFileData> Parse(const std::string& bytes, std::string& error);

  // The header lines as key and value, in file order.
  const std::vector<std::pair<std::string, std::string>>& Lines() const { return lines_; }
  // The value of a key (compared without regard to case); empty when absent.
  std::string Value(const std::string& key) const;
  double Number(const std::string& key) const;

  int32_t Points() const { return points_; }
  int32_t Frames() const { return frames_; }
  // Frame n (0 the newest) of the file; n must be in 0 .. Frames() - 1.
  const driver::FrameAttr& Attr(int32_t n) const;
  const uint32_t* Samples(int32_t n) const;
  driver::SampleScaling Scaling() const { return scaling_; }
  // The header's date-time (blanks restored), days since 1899-12-30; 0 when none.
  double DateTime() const { return dateTime_; }

  bool HasFlatness() const { return hasFlatness_; }
  const driver::FrameAttr& FlatnessAttr() const { return flatnessAttr_; }
  // Amplitude (dB) and phase (degrees) a point; zeros without a flatness record.
  const std::vector<double>& FlatnessAmpl() const { return flatnessAmpl_; }
  const std::vector<double>& FlatnessPhase() const { return flatnessPhase_; }

 private:
  // The record index of frame n.
  size_t Record(int32_t n) const { return size_t(reverse_ ? n : frames_ - 1 - n); }
  void ReadFlatness(const std::string& bytes, size_t offset);

  std::vector<std::pair<std::string, std::string>> lines_;
  int32_t points_ = 0;
  int32_t frames_ = 0;
  bool reverse_ = false;
  size_t firstRecord_ = 0;
  size_t stride_ = 0;
  driver::SampleScaling scaling_;
  double dateTime_ = 0;
  std::vector<driver::FrameAttr> attrs_;
  std::vector<uint32_t> samples_;
  bool hasFlatness_ = false;
  driver::FrameAttr flatnessAttr_;
  std::vector<double> flatnessAmpl_, flatnessPhase_;
};

// One request's view of a file's frames for the shared record readers.
class FileFrames final : public driver::FrameRecords {
 public:
  FileFrames(std::shared_ptr<const FrameFileData> file,
             std::shared_ptr<const std::vector<driver::FrameMinMax>> extremes)
      : file_(std::move(file)), extremes_(std::move(extremes)) {}

  int32_t Points() const override { return file_->Points(); }
  double FramePeriod() const override { return file_->Number("FramePeriod"); }
  double FrameLength() const override { return file_->Number("FrameLength"); }
  driver::SampleScaling Scaling() const override { return file_->Scaling(); }
  bool InRange(int32_t n) const override { return n >= 0 && n < file_->Frames(); }
  void Load(int32_t n) override { current_ = n; }
  const driver::FrameAttr& Attr() const override;
  uint32_t Sample(int32_t i) const override { return InRange(current_) ? file_->Samples(current_)[i] : 0; }
  const driver::FrameMinMax* Extremes(int32_t n) const override;
  bool Live() const override { return true; }
  double TimeStamp() const override;

 private:
  std::shared_ptr<const FrameFileData> file_;
  std::shared_ptr<const std::vector<driver::FrameMinMax>> extremes_;
  int32_t current_ = -1;
  driver::FrameAttr none_;
};

}  // namespace qvfil
