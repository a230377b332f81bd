/*
 * Reads a saved frame file into memory and serves its header values, frames and flatness. Read
 * loads the bytes and Parse checks them in file order: length prefix, header lines, frame records,
 * then an optional flatness record. Each length is compared with the bytes left before it is used,
 * and the first failure returns null with a reason. After Parse the object is handed out as const
 * and owns copies of its data, so the input bytes may go. FileFrames adds a current frame and the
 * optional extremes on top of it.
 */
#include "qvfil/frame_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "driver/frame_format.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"

namespace qvfil {

namespace {

using driver::FrameAttr;
using driver::kFftPoints;

// Records are copied byte for byte into FrameAttr, so its size and field layout are part of the
// file format.
constexpr size_t kAttrBytes = sizeof(FrameAttr);
// The file type whose flatness record is kept in 1/128 steps (family B).
constexpr const char* kCoarseFlatnessType = "MZR560";
// Files beyond this size are not read.
constexpr size_t kMaxFileBytes = size_t(1) << 31;

bool SameKey(const std::string& a, const std::string& b) {
  // The sizes must be compared first, because std::equal takes the length from a alone and would
  // run past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A text of blanks only must leave here, since substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A length prefix at offset: one digit d, then d decimal digits. Its length
// and the offset after it; false when the bytes are no prefix.
bool ReadPrefix(const std::string& bytes, size_t& offset, size_t& length) {
  if (offset >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[offset]))) return false;
  const size_t digits = size_t(bytes[offset] - '0');
  // Checked before the loop, so that the digits announced are known to lie inside the bytes. For
  // "41234" the first 4 announces four digits, the length is 1234 and the offset moves on by 5.
  if (digits == 0 || digits > 9 || offset + 1 + digits > bytes.size()) return false;
  size_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = bytes[offset + 1 + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + size_t(c - '0');
  }
  // Offset and length change only after the whole prefix has proved good.
  offset += 1 + digits;
  length = value;
  return true;
}

// A whole number of the header: digits only, at most 9 of them.
bool ReadCount(const std::string& text, int64_t& value) {
  // Nine digits give at most 999999999, which fits the int32_t the counts end up in. A sign is no
  // digit, so "-2" is refused.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::shared_ptr<const FrameFileData> Fail(std::string& error, const char* reason) {
  error = reason;
  return nullptr;
}

}  // namespace

std::shared_ptr<const FrameFileData> FrameFileData::Read(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open the file");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which is caught here along with the size limit, before memory is
  // taken for the contents.
  if (size < 0 || size_t(size) > kMaxFileBytes) return Fail(error, "the file is too large");
  in.seekg(0, std::ios::beg);
  std::string bytes(size_t(size), '\0');
  if (!in.read(bytes.data(), size)) return Fail(error, "cannot read the file");
  return Parse(bytes, error);
}

std::shared_ptr<const FrameFileData> FrameFileData::Parse(const std::string& bytes, std::string& error) {
  auto file = std::shared_ptr<FrameFileData>(new FrameFileData());
  FrameFileData& f = *file;
  size_t offset = 0, length = 0;
  if (!ReadPrefix(bytes, offset, length)) return Fail(error, "no header length");
  // Cannot wrap around, because ReadPrefix leaves the offset at or before the end. Adding offset
  // and length is avoided for the same reason.
  if (length > bytes.size() - offset) return Fail(error, "the header runs past the end of the file");
  const std::string text = bytes.substr(offset, length);
  size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line, so "\r\n" gives an extra empty line, which is skipped below.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (line.empty() || equals == std::string::npos) continue;
    // Split at the first '=', so further ones stay in the value. Repeated keys are all kept, but
    // Value finds the first.
    f.lines_.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  int64_t points = 0, frames = 0;
  if (!ReadCount(f.Value("FFTPoints"), points) || points < 1 || points > kFftPoints)
    return Fail(error, "FFTPoints outside 1 to 1024");
  if (!ReadCount(f.Value("ValidFrames"), frames)) return Fail(error, "no frame count");
  f.points_ = int32_t(points);
  f.stride_ = kAttrBytes + size_t(points) * 4;
  f.firstRecord_ = offset + length;
  const size_t rest = bytes.size() - f.firstRecord_;
  // Dividing avoids an overflow in frames * stride. With 200 bytes left and a stride of 88 two
  // frames fit and three are refused; the 24 bytes over are allowed, as other records may follow.
  if (size_t(frames) > rest / f.stride_) return Fail(error, "the frames run past the end of the file");
  f.frames_ = int32_t(frames);
  // Any value but "Off" counts as reversed, while a missing or empty one does not. This decides
  // which record frame 0 is.
  f.reverse_ = !SameKey(f.Value("FrameReverse"), "Off") && !f.Value("FrameReverse").empty();
  f.attrs_.resize(size_t(frames));
  f.samples_.resize(size_t(frames) * size_t(points));
  for (size_t r = 0; r < size_t(frames); ++r) {
    const char* record = bytes.data() + f.firstRecord_ + r * f.stride_;
    // memcpy, because a record may start at any byte offset and a cast pointer could be
    // misaligned.
    std::memcpy(&f.attrs_[r], record, kAttrBytes);
    std::memcpy(&f.samples_[r * size_t(points)], record + kAttrBytes, size_t(points) * 4);
  }
  driver::SampleScaling& s = f.scaling_;
  s.iOffset = f.Number("IOffset");
  s.qOffset = f.Number("QOffset");
  s.gainOffset = f.Number("GainOffset");
  s.referenceLevel = f.Number("MaxInputLevel");
  s.levelOffset = f.Number("LevelOffset");
  // Without a stored scale the volts follow the level: a sample of one count
  // carries the power the A format gives it, into 50 ohms.
  const std::string scale = f.Value("IQScale");
  // Levels adding up to 0 give sqrt(0.05), about 0.224; 0.5 - 10 + 2.5 = -7 gives about 0.0999.
  s.iqScale = scale.empty() ? std::sqrt(0.05 * std::pow(10.0, (s.gainOffset + s.referenceLevel + s.levelOffset) / 10))
                            : f.Number("IQScale");
  std::string dateTime = f.Value("DateTime");
  std::replace(dateTime.begin(), dateTime.end(), '@', ' ');
  f.dateTime_ = driver::TextToDateTime(dateTime);
  // Zeros for each point first, so that both lists have their full length even when no flatness
  // record follows.
  f.flatnessAmpl_.assign(size_t(points), 0.0);
  f.flatnessPhase_.assign(size_t(points), 0.0);
  f.ReadFlatness(bytes, f.firstRecord_ + size_t(frames) * f.stride_);
  return file;
}

// A flatness record behind the frames: attribute words 2 and 4 both -1,
// one word a point. Family B's files ("Type=MZR560IQT") hold the amplitude
// and the negated phase in 1/128 steps in the low and high halves; the
// others the codes in 1/32768 steps shifted down by 8 bits, then optionally
// "40000" and the low bytes of the amplitude and phase codes.
void FrameFileData::ReadFlatness(const std::string& bytes, size_t offset) {
  // Parse has shown that the offset does not pass the end, so the subtraction holds. Too few bytes
  // for a record mean no flatness, which is no error.
  if (bytes.size() - offset < stride_) return;
  FrameAttr attr;
  std::memcpy(&attr, bytes.data() + offset, kAttrBytes);
  if (int16_t(attr.flags1) != -1 || int16_t(attr.flags2) != -1) return;
  hasFlatness_ = true;
  flatnessAttr_ = attr;
  const size_t n = size_t(points_);
  if (SameKey(Value("Type").substr(0, std::strlen(kCoarseFlatnessType)), kCoarseFlatnessType)) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t word = 0;
      std::memcpy(&word, bytes.data() + offset + kAttrBytes + 4 * i, 4);
      // A code of 64 gives 0.5; a phase code of -11520 gives 90.
      flatnessAmpl_[i] = driver::SampleQ(word) / 128.0;
      flatnessPhase_[i] = -driver::SampleI(word) / 128.0;
    }
    return;
  }
  std::vector<int32_t> a(n), p(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset + kAttrBytes + 4 * i, 4);
    // Makes room for the low byte, which is added as an unsigned value: code -3 is stored as high
    // part -1 and low byte 253, and -256 + 253 = -3.
    a[i] = int32_t(driver::SampleQ(word)) * 256;
    p[i] = int32_t(driver::SampleI(word)) * 256;
  }
  const size_t low = offset + stride_;
  // Needs 5 marker bytes, then n amplitude and n phase bytes. If they are absent or cut short, the
  // values keep the coarser step of 256 codes.
  if (bytes.size() - low >= 5 + 2 * n && bytes.compare(low, 5, "40000") == 0) {
    for (size_t i = 0; i < n; ++i) {
      a[i] += static_cast<unsigned char>(bytes[low + 5 + i]);
      p[i] += static_cast<unsigned char>(bytes[low + 5 + n + i]);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    flatnessAmpl_[i] = a[i] / 32768.0;
    flatnessPhase_[i] = -p[i] / 32768.0;
  }
}

// A missing key and an empty value look the same to the caller; Parse relies on this for IQScale
// and FrameReverse.
std::string FrameFileData::Value(const std::string& key) const {
  for (const auto& [k, v] : lines_)
    if (SameKey(k, key)) return v;
  return {};
}

// The default of 0 covers a missing key, so an offset absent from the header has no effect.
double FrameFileData::Number(const std::string& key) const {
  return double(tavik::EngToFloatDef(Value(key), 0));
}

// Does not check n: callers must keep it from 0 to Frames() - 1.
const FrameAttr& FrameFileData::Attr(int32_t n) const { return attrs_[Record(n)]; }

// Points to Points() words owned by this object, so the file must be held for as long as they are
// read.
const uint32_t* FrameFileData::Samples(int32_t n) const { return &samples_[Record(n) * size_t(points_)]; }

// Falls back to a member, so the reference is valid even when no frame is current.
const FrameAttr& FileFrames::Attr() const { return InRange(current_) ? file_->Attr(current_) : none_; }

// Null until CalcFrameMinMax has run for the buffer these frames came from.
const driver::FrameMinMax* FileFrames::Extremes(int32_t n) const {
  if (!extremes_ || n < 0 || size_t(n) >= extremes_->size()) return nullptr;
  return &(*extremes_)[size_t(n)];
}

double FileFrames::TimeStamp() const {
  // Frame 0 is the zero of the time scale and must exist before its tick is read.
  if (!InRange(current_) || file_->Frames() == 0) return 0;
  return driver::TickDelta(Attr().tick, file_->Attr(0).tick, file_->Number("UnitPeriod"));
}

}  // namespace qvfil
