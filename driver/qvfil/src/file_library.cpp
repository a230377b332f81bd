/*
 * Answers queries about saved frame files held in numbered buffers, and writes ranges of them out
 * again as files of the same layout. Each call names its buffer and its source; Take loads the
 * source when the buffer does not hold it yet. The mutex covers only the buffers: methods fetch a
 * shared pointer to the read-only file under the lock and work on it afterwards without the lock.
 * A buffer also keeps extremes and the last header text, which last until its source changes. A
 * complete output file needs SaveHeader first, then SaveFrame, SaveFlatness and SaveDateTime,
 * which append.
 */
#include "qvfil/file_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "driver/frame_file_writer.h"
#include "driver/frame_format.h"
#include "driver/frame_records.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "win/drives.h"

namespace qvfil {

namespace {

using driver::kSaveRefused;

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the cast for characters above
  // 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Frames a = n(BeginZ) and b = n(EndZ) ordered a >= b; false when the range
// leaves the file.
bool RangeOf(const FrameFileData& file, int32_t beginZ, int32_t endZ, int32_t& a, int32_t& b) {
  a = driver::FrameOfNumber(beginZ), b = driver::FrameOfNumber(endZ);
  if (a < b) std::swap(a, b);
  // With a >= b, one test at each end covers both. In a file of 3 frames, 2 and 0 pass while 3 and
  // 0 fail; an empty file has no valid range.
  return b >= 0 && a < file.Frames();
}

}  // namespace

// A name without a host path becomes an empty string, which the save methods test for before they
// do anything else.
std::string HostPath(const std::string& name) { return win::HostFilePath(name).value_or(std::string()); }

std::string FrameDateTime(const FrameFileData& file, int32_t n) {
  if (file.DateTime() == 0) return {};
  // An index outside the file means the stored time itself; Header passes -1 to get it.
  if (n < 0 || n >= file.Frames()) return driver::DateTimeToText(file.DateTime());
  const double delta = driver::TickDelta(file.Attr(n).tick, file.Attr(0).tick, file.Number("UnitPeriod"));
  // The stored time belongs to frame 0 and counts in days, so the tick distance in seconds is
  // divided by 86400: a delta of 43.2 moves it by 0.0005 day.
  return driver::DateTimeToText(file.DateTime() + delta / 86400);
}

// The caller must hold mutex_, and may use the pointer only while holding it. The result is null
// only for a buffer number out of range; a file that could not be read shows as a null file
// member.
FileLibrary::Buffer* FileLibrary::Take(int32_t buf, const std::string& name) {
  if (buf < 0 || buf >= kBuffers) return nullptr;
  Buffer& b = buffers_[size_t(buf)];
  // A failed read is tried again on the next call, so a file that appears later is found. One that
  // was read stays as it is in memory, even if it changes on disk, until the buffer gets another
  // name.
  if (b.name != name || (!b.file && !name.empty())) {
    // Replaces the whole buffer, because the extremes and the header text belong to the file that
    // is leaving.
    b = Buffer{};
    b.name = name;
    std::string error;
    if (!name.empty()) b.file = FrameFileData::Read(HostPath(name), error);
  }
  return &b;
}

// The shared pointer keeps the data alive for the caller even if another call gives the buffer a
// new source meanwhile.
std::shared_ptr<const FrameFileData> FileLibrary::File(int32_t buf, const std::string& name) {
  std::lock_guard lock(mutex_);
  Buffer* b = Take(buf, name);
  return b ? b->file : nullptr;
}

// The frames get the extremes as they stand now. CalcFrameMinMax puts a new list in place instead
// of changing the old one, so no half-filled list is seen.
std::unique_ptr<FileFrames> FileLibrary::Frames(int32_t buf, const std::string& name) {
  std::lock_guard lock(mutex_);
  Buffer* b = Take(buf, name);
  if (!b || !b->file) return nullptr;
  return std::make_unique<FileFrames>(b->file, b->extremes);
}

void FileLibrary::CalcFrameMinMax(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ) {
  const auto file = File(buf, name);
  if (!file) return;
  // Sized for the whole file so that frame indexes apply directly; frames outside the range keep a
  // default entry, and a range that leaves the file gives a list of defaults only.
  auto extremes = std::make_shared<std::vector<driver::FrameMinMax>>(size_t(file->Frames()));
  int32_t a = 0, b = 0;
  if (RangeOf(*file, beginZ, endZ, a, b))
    for (int32_t n = b; n <= a; ++n)
      (*extremes)[size_t(n)] =
          driver::ExtremesOf(std::span<const uint32_t>(file->Samples(n), size_t(file->Points())));
  std::lock_guard lock(mutex_);
  Buffer* held = Take(buf, name);
  // The scan ran without the lock, so the buffer may have been reloaded since. Comparing the
  // pointers drops results that were computed from another copy of the file.
  if (held && held->file == file) held->extremes = std::move(extremes);
}

// Derived keys are answered first, in any letter case, and everything else comes from the header
// lines; an unknown key gives an empty text. The format matters only for the keys of the y axis.
std::string FileLibrary::Header(int32_t buf, const std::string& name, const std::string& format,
                                const std::string& key) {
  const auto file = File(buf, name);
  if (!file) return {};
  const std::string k = Lower(key);
  const driver::SampleScaling s = file->Scaling();
  std::string value;
  if (k == "znum" || k == "frames") return std::to_string(file->Frames());
  if (k == "xnum") return std::to_string(file->Points());
  if (k == "xscale") return file->Value("FrameLength");
  if (k == "xstart") return "0";
  if (k == "xunit") return "s";
  if (k == "xleftlabel") return "Start";
  if (k == "xrightlabel") return "Scale";
  if (k == "zunit") return "frame";
  if (k == "referencelevel") return file->Value("MaxInputLevel");
  if (k == "iqscale") return tavik::FloatToStr(s.iqScale);
  // With a GainOffset of 0.5 this is about -84.29 - 0.5 = -84.79.
  if (k == "caloffset") return tavik::FloatToStr(-10 * std::log10(268402689.0) - s.gainOffset);
  if (k == "datetime") return FrameDateTime(*file, -1);
  if ((k == "yscale" || k == "ystart" || k == "yunit" || k == "ymiddleunit") &&
      driver::FormatAxisValue(driver::FormatLetter(format), k, s.referenceLevel + s.levelOffset, value))
    return value;
  return file->Value(key);
}

void FileLibrary::TriggerPosition(int32_t buf, const std::string& name, int32_t z, int32_t& trigOutPos,
                                  int32_t& trigPos) {
  const auto file = File(buf, name);
  if (!file) return;
  // The clamp keeps the product below inside int32_t: at most 1024 * 65535 = 67107840.
  const int32_t blockSize = int32_t(std::clamp<double>(file->Number("BlockSize"), 0, 65535));
  // The position just behind the block is the answer for a frame outside the file or without a
  // trigger.
  trigOutPos = trigPos = file->Points() * blockSize;
  const int32_t n = driver::FrameOfNumber(z);
  if (n < 0 || n >= file->Frames()) return;
  const driver::FrameAttr& attr = file->Attr(n);
  // Taken as an unsigned 16-bit number, so a stored -1 counts as 65535 and not as a negative
  // distance.
  const int32_t distance = int32_t(uint32_t(attr.triggerDistance) & 0xFFFF);
  if (!(attr.attribute & 0x10) || distance >= driver::kNoTriggerDistance) return;
  // Counts back from the last sample of the block. With 1024 points, a block of 10, distance 2 and
  // attribute 3216 (bit 0x10 set, 3216 >> 5 = 100) the result is 10240 - 1 - 2048 - 100 = 8091.
  const int64_t position =
      int64_t(file->Points()) * blockSize - 1 - int64_t(distance) * file->Points() - (attr.attribute >> 5);
  trigOutPos = trigPos = int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

int32_t FileLibrary::FrameHeader(int32_t buf, const std::string& name, int32_t z, uint32_t& ticks,
                                 std::string& dateTime) {
  ticks = 0;
  dateTime.clear();
  const auto file = File(buf, name);
  const int32_t n = driver::FrameOfNumber(z);
  if (!file || n < 0 || n >= file->Frames()) return int32_t(driver::FrameRecords::kStatusInvalid);
  ticks = file->Attr(n).tick;
  dateTime = FrameDateTime(*file, n);
  return int32_t(driver::FrameHeaderFlags(file->Attr(n), true));
}

// Copies the header lines in their order and rewrites those that depend on the range; a key the
// file lacks is not added. For frames 5 to 3 of a file with BlockSize 10, ValidFrames and
// BlockSize both become 3.
std::vector<std::string> FileLibrary::RangeHeader(const FrameFileData& file, int32_t beginZ, int32_t endZ) const {
  int32_t a = 0, b = 0;
  const bool valid = RangeOf(file, beginZ, endZ, a, b);
  const int32_t count = valid ? a - b + 1 : 0;
  std::vector<std::string> lines;
  for (const auto& [key, value] : file.Lines()) {
    const std::string k = Lower(key);
    std::string v = value;
    if (k == "framereverse") v = "Off";  // records are written oldest first
    if (k == "validframes") v = std::to_string(count);
    if (k == "blocksize" && valid && count < file.Number("BlockSize")) v = std::to_string(count);
    if (k == "datetime" && valid) {
      // Frame b becomes frame 0 of the new file, and the stored time is that of frame 0. The '@'
      // in place of the space is the form that Parse turns back.
      v = FrameDateTime(file, b);
      std::replace(v.begin(), v.end(), ' ', '@');
    }
    lines.push_back(key + "=" + v);
  }
  return lines;
}

int32_t FileLibrary::HeaderSize(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ) {
  const auto file = File(buf, name);
  if (!file) return 0;
  const std::string text = driver::HeaderText(RangeHeader(*file, beginZ, endZ));
  std::lock_guard lock(mutex_);
  Buffer* held = Take(buf, name);
  // Kept for LastHeader, so that the text fetched later has exactly the size returned here.
  if (held) held->lastHeader = text;
  return int32_t(text.size());
}

std::string FileLibrary::LastHeader(int32_t buf, const std::string& name) {
  const auto file = File(buf, name);
  if (!file) return {};
  {
    std::lock_guard lock(mutex_);
    Buffer* held = Take(buf, name);
    // File has already run Take for this name, so a text left from another source is gone by now.
    // Without an earlier HeaderSize call the file's own lines are used unchanged.
    if (held && !held->lastHeader.empty()) return held->lastHeader;
  }
  std::vector<std::string> lines;
  for (const auto& [key, value] : file->Lines()) lines.push_back(key + "=" + value);
  return driver::HeaderText(lines);
}

int32_t FileLibrary::SaveHeader(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ,
                                const std::string& to) {
  const std::string host = HostPath(to);
  if (host.empty()) return kSaveRefused;
  const auto file = File(buf, name);
  if (!file) return kSaveRefused;
  const std::string block = driver::HeaderBlock(RangeHeader(*file, beginZ, endZ));
  if (block.empty()) return kSaveRefused;
  return driver::WriteNewFile(host, block);
}

std::string FileLibrary::FrameBytes(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ) {
  const auto file = File(buf, name);
  int32_t a = 0, b = 0;
  if (!file || !RangeOf(*file, beginZ, endZ, a, b)) return {};
  std::string bytes;
  // Counts down, so the oldest frame is written first, as the "FrameReverse=Off" from RangeHeader
  // promises. Frames 2, 1, 0 are read back with the last record as frame 0 again.
  for (int32_t n = a; n >= b; --n)
    bytes += driver::FrameRecordBytes(file->Attr(n), std::span<const uint32_t>(file->Samples(n), size_t(file->Points())));
  return bytes;
}

int32_t FileLibrary::SaveFrame(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ,
                               const std::string& to) {
  const std::string host = HostPath(to);
  // Positive frame numbers are refused here only; FrameBytes itself goes by RangeOf alone.
  if (host.empty() || beginZ > 0 || endZ > 0) return kSaveRefused;
  const std::string bytes = FrameBytes(buf, name, beginZ, endZ);
  if (bytes.empty()) return kSaveRefused;
  return driver::AppendToFile(host, bytes);
}

int32_t FileLibrary::SaveFlatness(int32_t buf, const std::string& name, const std::string& to) {
  const std::string host = HostPath(to);
  if (host.empty()) return kSaveRefused;
  const auto file = File(buf, name);
  if (!file) return kSaveRefused;
  // The record needs attributes even if the file had no flatness: those of frame 0 serve then, or
  // default ones in a file without frames.
  const driver::FrameAttr attr = file->HasFlatness() ? file->FlatnessAttr()
                                 : file->Frames() > 0 ? file->Attr(0)
                                                      : driver::FrameAttr{};
  try {
    // The record is built before AppendToFile is entered, so a throw while building it leaves the
    // target file untouched.
    return driver::AppendToFile(host,
                                driver::FlatnessRecordBytes(attr, file->FlatnessAmpl(), file->FlatnessPhase()));
  } catch (...) {
    return kSaveRefused;
  }
}

int32_t FileLibrary::SaveDateTime(int32_t buf, const std::string& name, int32_t endZ, const std::string& to) {
  const std::string host = HostPath(to);
  if (host.empty()) return kSaveRefused;
  const auto file = File(buf, name);
  if (!file) return kSaveRefused;
  // An endZ outside the file does not refuse the save: FrameDateTime then gives the file's stored
  // time.
  const std::string block = driver::DateTimeBlock(FrameDateTime(*file, driver::FrameOfNumber(endZ)));
  return driver::AppendToFile(host, block);
}

}  // namespace qvfil
