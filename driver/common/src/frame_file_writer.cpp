#include "driver/frame_file_writer.h"

#include <cstdio>
#include <cstring>

#include "tavik/rounding.h"

namespace driver {

namespace {

void AppendLe(std::string& out, const void* data, size_t size) {
  out.append(static_cast<const char*>(data), size);
}

// Writes and closes the stream, telling a failed write from other failures.
int32_t WriteAndClose(std::FILE* file, const std::string& bytes) {
  int32_t result = kSaveDone;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    result = kSaveWriteError;
  if (result == kSaveDone && std::fflush(file) != 0) result = kSaveWriteError;
  if (std::fclose(file) != 0 && result == kSaveDone) result = kSaveStreamError;
  return result;
}

}  // namespace

std::string LengthPrefix(size_t length) {
  if (length > kMaxHeaderText) return {};
  char text[8];
  std::snprintf(text, sizeof text, "4%04u", unsigned(length));
  return text;
}

std::string HeaderText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string HeaderBlock(const std::vector<std::string>& lines) {
  const std::string text = HeaderText(lines);
  const std::string prefix = LengthPrefix(text.size());
  if (text.empty() || prefix.empty()) return {};
  return prefix + text;
}

std::vector<std::string> RangeHeaderLines(const std::string& type, const std::string& blockSize,
                                          const std::string& validFrames, const std::string& dateTime,
                                          const std::function<std::string(const char* name)>& value) {
  std::string at = dateTime;
  for (char& c : at)
    if (c == ' ') c = '@';
  return {
      "Type=" + type,
      "FrameReverse=Off",
      "FramePadding=Before",
      "Band=" + value("Band"),
      "MemoryMode=Zoom",
      "FFTPoints=" + value("FFTPoints"),
      "Bins=" + value("Bins"),
      "MaxInputLevel=" + value("ReferenceLevel"),
      "LevelOffset=" + value("LevelOffset"),
      "CenterFrequency=" + value("CenterFrequency"),
      "FrequencyOffset=" + value("FrequencyOffset"),
      "Span=" + value("Span"),
      "BlockSize=" + blockSize,
      "ValidFrames=" + validFrames,
      "FramePeriod=" + value("FramePeriod"),
      "UnitPeriod=" + value("UnitPeriod"),
      "FrameLength=" + value("FrameLength"),
      "DateTime=" + at,
      "GainOffset=" + value("GainOffset"),
      "MultiFrames=1",
      "MultiAddr=0",
      "IOffset=" + value("IOffset"),
      "QOffset=" + value("QOffset"),
  };
}

FrameAttr WithRangeTrigger(FrameAttr attr, int32_t frameOffset, int32_t sample) {
  attr.triggerDistance =
      int32_t((uint32_t(attr.triggerDistance) & 0xFFFF0000u) | (uint32_t(frameOffset) & 0xFFFF));
  attr.attribute = static_cast<uint16_t>(sample * 32 + 16);
  return attr;
}

void AppendTriggerLines(std::vector<std::string>& lines, const std::string& position,
                        const std::function<std::string(const char* name)>& value) {
  const std::string source = value("TriggerSource");
  lines.push_back("TriggerPosition=" + position);
  lines.push_back("TriggerSource=" + source);
  if (source == "Ext") {
    lines.push_back("TriggerSlope=" + value("TriggerSlope"));
  } else if (source == "IF") {
    lines.push_back("IFTriggerLevel=" + value("IFTriggerLevel"));
  } else {
    lines.push_back("TriggerSlope=" + value("TriggerSlope"));
    const std::string domain = value("TriggerDomain");
    lines.push_back("TriggerDomain=" + domain);
    if (domain == "Time") lines.push_back("InternalTriggerLevel=" + value("InternalTriggerLevel"));
  }
}

std::string DateTimeBlock(const std::string& dateTimeText) {
  std::string line = "DateTime=" + dateTimeText;
  for (char& c : line)
    if (c == ' ') c = '@';
  line += "\r\n";
  return LengthPrefix(line.size()) + line;
}

std::string FrameRecordBytes(const FrameAttr& attr, std::span<const uint32_t> samples) {
  std::string out;
  out.reserve(sizeof attr + samples.size_bytes());
  AppendLe(out, &attr, sizeof attr);
  AppendLe(out, samples.data(), samples.size_bytes());
  return out;
}

namespace {

// The attributes of a flatness record: amplitude and phase present, no I or Q.
std::string FlatnessAttrBytes(FrameAttr attr) {
  attr.flags1 = 0xFFFF;
  attr.flags2 = 0xFFFF;
  attr.iValid = 0;
  attr.qValid = 0;
  std::string out;
  AppendLe(out, &attr, sizeof attr);
  return out;
}

}  // namespace

std::string FlatnessRecordBytes(FrameAttr attr, std::span<const double> ampl,
                                std::span<const double> phase) {
  const size_t n = std::min(ampl.size(), phase.size());
  std::vector<int32_t> a(n), p(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = tavik::FloorChecked(static_cast<long double>(ampl[i]) * 32768 + 0.5L);
    p[i] = -tavik::FloorChecked(static_cast<long double>(phase[i]) * 32768 + 0.5L);
  }
  std::string out = FlatnessAttrBytes(attr);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t word = (uint32_t(p[i] >> 8) << 16) | (uint32_t(a[i] >> 8) & 0xFFFF);
    AppendLe(out, &word, sizeof word);
  }
  out += "40000";
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(a[i] & 0xFF);
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(p[i] & 0xFF);
  return out;
}

std::string CoarseFlatnessRecordBytes(FrameAttr attr, std::span<const double> ampl,
                                      std::span<const double> phase) {
  const size_t n = std::min(ampl.size(), phase.size());
  std::string out = FlatnessAttrBytes(attr);
  for (size_t i = 0; i < n; ++i) {
    const int32_t a = tavik::FloorChecked(static_cast<long double>(ampl[i]) * 128 + 0.5L);
    const int32_t p = -tavik::FloorChecked(static_cast<long double>(phase[i]) * 128 + 0.5L);
    if (a < INT16_MIN || a > INT16_MAX || p < INT16_MIN || p > INT16_MAX) throw tavik::IntOverflow();
    const uint32_t word = (uint32_t(uint16_t(p)) << 16) | uint16_t(a);
    AppendLe(out, &word, sizeof word);
  }
  return out;
}

int32_t WriteNewFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return kSaveCannotCreate;
  return WriteAndClose(file, bytes);
}

int32_t AppendToFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) file = std::fopen(path.c_str(), "w+b");
  if (!file) return kSaveCannotCreate;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return kSaveStreamError;
  }
  return WriteAndClose(file, bytes);
}

}  // namespace driver
