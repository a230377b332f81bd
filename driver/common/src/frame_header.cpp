// The header values of the card's frames and the saved-file header.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "driver/frame_data.h"
#include "driver/frame_file_calls.h"
#include "driver/frame_file_writer.h"
#include "driver/frame_records.h"
#include "driver/header_values.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"

namespace driver {

using namespace header_values;

std::string TData66::CommonValue(const std::string& name) const {
  const TSetupRecord& s = Setup();
  const bool normal = s.triggerMode == 1;
  if (name == "frames") return HasAccess() ? Int(Frames()) : "0";
  if (name == "multiaddr") return "0";
  if (name == "triggeroutputdelay") return Int(host_.run.triggerOutputDelay);
  if (name == "datetime") {
    double t = host_.now ? host_.now() : 0;
    if (!source_.isCal) {
      if (!host_.run.endTimeText.empty()) return host_.run.endTimeText;
      if (host_.run.endTime > 0) t = host_.run.endTime;
    }
    return DateTimeToText(t);
  }
  if (name == "band") return s.band < host_.bandNames.size() ? host_.bandNames[s.band] : "";
  if (name == "inputcoupling") return Word(s.inputCoupling, {"AC", "DC"});
  if (name == "fftpoints") return Int(Points());
  if (name == "centerfrequency") return Eng(s.centerFrequency);
  if (name == "frequencyoffset") return Eng(s.frequencyOffset);
  if (name == "span") return Eng(s.span);
  if (name == "referencelevel") return Eng(s.referenceLevel);
  if (name == "leveloffset") return Eng(s.levelOffset);
  if (name == "referenceosc") return Word(s.referenceOsc, {"Int", "Ext"});
  if (name == "frameperiod") return Eng(s.framePeriod);
  if (name == "blocksize") return Int(s.blockSize);
  if (name == "triggersource") return normal ? Word(s.triggerSource, {"IF", "Ext", "IQ"}) : "";
  if (name == "trigger") return Word(s.triggerMode, {"Auto", "Normal", "Never"});
  if (name == "triggercount") return s.triggerCount == 1 ? "On" : "Off";
  if (name == "triggertimes") return Int(s.triggerTimes);
  if (name == "triggerdomain") return normal && s.triggerSource == 2 ? Word(s.triggerDomain, {"Freq", "Time"}) : "";
  if (name == "triggerslope")
    return normal && (s.triggerSource == 1 || s.triggerSource == 2)
               ? Word(s.triggerSlope, {"Rise", "Fall", "Rise/Fall", "Fall/Rise"})
               : "";
  if (name == "triggerposition") return normal ? Eng(s.triggerPosition) : "";
  if (name == "iftriggerlevel") return normal && s.triggerSource == 0 ? Int(s.ifTriggerLevel) : "";
  if (name == "internaltriggerlevel")
    return normal && s.triggerSource == 2 && s.triggerDomain == 1 ? Int(s.internalTriggerLevel) : "";
  if (name == "frequencyreverse") return s.frequencyReverse ? "On" : "Off";
  if (name == "manual") return s.manualMode == 1 ? "Mixer" : "RFAtt";
  if (name == "rfatt") return Int(s.rfAtt);
  if (name == "mixerlevel") return Int(s.mixerLevel);
  if (name == "dccenterfrequency") return Eng(s.dcCenterFrequency);
  if (name == "bbcenterfrequency") return Eng(s.bbCenterFrequency);
  if (name == "multiframes") return "1";
  if (name == "framelength") return Eng(s.frameLength);
  if (name == "unitperiod") return Eng(s.unitPeriod);
  if (name == "blocknum") return Int(s.blockNum);
  if (name == "bins") return Int(s.bins);
  return "";
}

std::optional<std::string> TData66::HeaderFileName() const {
  if (const auto file = File()) return file->name;
  return std::nullopt;
}

bool TData66::SelectHeaderSource(std::string_view sourceName) {
  SelectSource(sourceName);
  return Setup().initialised != 0;
}

std::string TData66::SettingValue(const std::string& name) const {
  const TSetupRecord& s = Setup();
  if (name == "caloffset") return tavik::FloatToStr(-10 * std::log10(268402689.0) - s.gainOffset);
  if (name == "xnum") return Int(Points());
  if (name == "xscale") return Eng(s.frameLength);
  if (name == "xstart") return "0";
  if (name == "xunit") return "s";
  if (name == "xleftlabel") return "Start";
  if (name == "xrightlabel") return "Scale";
  if (name == "znum") return CommonValue("frames");
  if (name == "zunit") return "frame";
  return CommonValue(name);
}

std::string TData66::FrameDateTime(int32_t n) {
  const std::string header = GetHeaderText(source_.isCal ? "Cal" : "Live", "", "DateTime");
  if (header.empty()) return DateTimeToText(host_.now ? host_.now() : 0);
  const double base = TextToDateTime(header);
  if (n < 0) return DateTimeToText(base);
  EnsureLoaded(0);
  const uint32_t newest = CurrentAttr().tick;
  EnsureLoaded(n);
  return DateTimeToText(base + TickDelta(CurrentAttr().tick, newest, Setup().unitPeriod) / 86400);
}

void TData66::SetRangeTriggerPosition(int32_t a, int32_t b, std::string& triggerPosition) {
  const int32_t size = Setup().blockSize, points = Setup().fftPoints;
  const int32_t count = a - b + 1;
  if (a < 0 || b < 0 || size <= 0 || count >= size) return;
  EnsureLoaded(b);
  const FrameAttr attr = CurrentAttr();
  const int32_t p = int32_t(uint32_t(attr.triggerDistance) & 0xFFFF);
  if (!(attr.attribute & 0x10) || p >= kNoTriggerDistance) return;
  source_.triggerRewrite = 1;
  int32_t trigOutPos = 0, trigPos = 0;
  GetTriggerPosition(source_.isCal ? "Cal" : "Live", b, trigOutPos, trigPos);
  const int64_t bm = b % size, am = a % size;
  const int64_t r = int64_t(points) * size - trigPos;
  const int64_t q = am * points + points - 1;
  if (p < bm || am < p || int64_t(trigPos) >= int64_t(points) * kNoTriggerDistance || r < bm * points || q < r) {
    source_.savedTriggerFrame = kNoTriggerDistance;
    source_.savedTriggerWord = 0;
    return;
  }
  source_.savedTriggerFrame = int32_t(p - bm);
  source_.savedTriggerWord = attr.attribute >> 5;
  triggerPosition = Int((q - r) * 100 / (int64_t(count) * points));
}

int32_t TData66::BuildHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ) {
  if (const auto file = File())
    return file_calls::HeaderSize(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)));
  if (!HasAccess()) return 0;
  SelectSource(sourceName);
  const std::string source = source_.isCal ? "Cal" : "Live";
  int32_t a = driver::FrameOfNumber(beginZ), b = driver::FrameOfNumber(endZ);
  if (a >= 0) {
    if (a < b) std::swap(a, b);
    if (b < 0) a = -1;
  }
  auto value = [&](const char* name, const char* format = "") { return GetHeaderText(source, format, name); };
  const bool valid = a >= 0 && b >= 0;
  const int32_t count = a - b + 1;
  std::vector<std::string> lines =
      RangeHeaderLines("KTV5210AIQT", valid && count < Setup().blockSize ? Int(count) : value("BlockSize"),
                       valid ? Int(count) : "0", FrameDateTime(b), [&](const char* name) { return value(name); });
  source_.triggerRewrite = 0;
  if (value("Trigger") == "Normal") {
    std::string position = value("TriggerPosition");
    SetRangeTriggerPosition(a, b, position);
    AppendTriggerLines(lines, position, [&](const char* name) { return value(name); });
    lines.push_back("TriggerOutputDelay=" + value("TriggerOutputDelay"));
  }
  headerLines_ = std::move(lines);
  return int32_t(HeaderText(headerLines_).size());
}

int32_t TData66::SaveHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveHeader(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (BuildHeader(sourceName, beginZ, endZ) <= 0) return kSaveRefused;
  const std::string block = HeaderBlock(headerLines_);
  if (block.empty()) return kSaveRefused;
  return WriteNewFile(name, block);
}

int32_t TData66::SaveDateTime(std::string_view sourceName, int32_t endZ, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveDateTime(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (!HasAccess()) return kSaveRefused;
  SelectSource(sourceName);
  return AppendToFile(name, DateTimeBlock(FrameDateTime(Requested(driver::FrameOfNumber(endZ)))));
}

void TData66::GetFlatness(std::string_view sourceName, double* ampl, double* phase) {
  if (const auto file = File())
    return file_calls::Flatness(host_.files, file->name, ampl, phase);
  if (!HasAccess()) return;
  SelectSource(sourceName);
  const size_t points = size_t(std::clamp(Setup().fftPoints, 0, kCorrectionPoints));
  for (size_t i = 0; i < points; ++i) {
    ampl[i] = source_.isCal ? 0 : Setup().amplitudeCorrection[i];
    phase[i] = source_.isCal ? 0 : Setup().phaseCorrection[i];
  }
}

int32_t TData66::SaveFlatness(std::string_view sourceName, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveFlatness(host_.files, file->name, name);
  if (!HasAccess()) return kSaveRefused;
  SelectSource(sourceName);
  const size_t points = size_t(std::clamp(Setup().fftPoints, 0, kCorrectionPoints));
  std::vector<double> ampl(points), phase(points);
  GetFlatness(sourceName, ampl.data(), phase.data());
  try {
    return AppendToFile(name, FlatnessRecordBytes(CurrentAttr(), ampl, phase));
  } catch (...) {
    return kSaveRefused;
  }
}

}  // namespace driver
