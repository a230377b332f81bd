// The header values of family B's frames, the saved-file header and the
// four save formats.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "driver/frame_file_calls.h"
#include "driver/frame_file_writer.h"
#include "driver/frame_records.h"
#include "driver/header_values.h"
#include "driver/value_helpers.h"
#include "familyb/frame_data.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

using namespace header_values;

namespace {

constexpr const char* kFileType = "MZR560IQT";

std::string OnOff(uint8_t x) { return x != 0 ? "On" : "Off"; }

}  // namespace

const char* TData66::SourceName() const { return IsCal() ? "Cal" : IsZoom() ? "Zoom" : "Active"; }

std::string TData66::DateTimeValue() const {
  double t = host_.now ? host_.now() : 0;
  if (!IsCal()) {
    const RunRecord& r = *host_.run;
    if (r.EndTimeText[0] != '\0') return std::string(r.EndTimeText, strnlen(r.EndTimeText, sizeof r.EndTimeText));
    if (r.BlockEndTime > 0) t = r.BlockEndTime;
  }
  return DateTimeToText(t);
}

// The values read from the setup record, with the zoom's factors for the
// zoom source.
std::string TData66::SettingValue(const std::string& name) const {
  const TSetupRecord& s = Setup();
  const bool zoom = IsZoom();
  const int32_t factor = zoom ? std::max(s.ZoomFactor, 1) : 1;
  const double scale = TimeScale(), center = zoom ? s.ZoomCenterFrequency : 0;
  const bool normal = s.Trigger == kTriggerNormal;
  if (name == "xnum" || name == "fftpoints") return Int(Points());
  if (name == "xscale") return Eng(scale * s.FrameLength);
  if (name == "xstart") return "0";
  if (name == "xunit") return "s";
  if (name == "xleftlabel") return "Start";
  if (name == "xrightlabel") return "Scale";
  if (name == "znum" || name == "frames") return HasCard() ? Int(FrameCount()) : "0";
  if (name == "zunit") return "frame";
  if (name == "multiaddr") return "0";
  if (name == "datetime") return DateTimeValue();
  if (name == "band") return Word(s.Band, {"None", "Baseband", "RF1", "RF2", "RF3", "IQ", "Cal"});
  if (name == "inputcoupling") return Word(s.InputCoupling, {"AC", "DC"});
  if (name == "centerfrequency") return Eng(s.CenterFrequency - center);
  if (name == "frequencyoffset") return Eng(s.FrequencyOffset);
  if (name == "referencelevel") return Eng(s.ReferenceLevel);
  if (name == "leveloffset") return Eng(s.LevelOffset);
  if (name == "dccenterfrequency") return Eng(s.DCCenterFrequency);
  if (name == "bbcenterfrequency") return Eng(s.BBCenterFrequency);
  if (name == "bbspan") return Eng(s.BBSpan);
  if (name == "span") return Eng(s.Span / factor);
  if (name == "referenceosc") return Word(s.ReferenceOsc, {"Int", "Ext"});
  if (name == "frameperiod") return Eng(scale * s.FramePeriod);
  if (name == "framelength") return Eng(scale * s.FrameLength);
  if (name == "unitperiod") return Eng(scale * s.UnitPeriod);
  if (name == "blocksize") return zoom ? Int(host_.cal ? host_.cal->MaxBlockSize / 2 : 0) : Int(s.BlockSize);
  if (name == "trigger")
    return Word(s.Trigger, {"Auto", "Normal", "Quick", "Delayed", "QuickDelayed", "Timeout", "Interval",
                            "QuickInterval", "Never"});
  if (name == "triggersource") return normal ? Word(s.TriggerSource, {"IF", "Ext", "IQ"}) : "";
  if (name == "triggercount") return OnOff(s.TriggerCount);
  if (name == "adoenable") return OnOff(s.ADOEnable);
  if (name == "iqoenable") return OnOff(s.IQOEnable);
  if (name == "frequencyreverse") return OnOff(s.FrequencyReverse);
  if (name == "triggertimes") return Int(s.TriggerTimes);
  if (name == "triggerinterval") return Int(s.TriggerInterval);
  if (name == "rfatt") return Int(s.RFAtt);
  if (name == "mixerlevel") return Int(s.MixerLevel);
  if (name == "nth") return Int(s.Nth);
  if (name == "frameblocksize") return Int(s.FrameBlockSize);
  if (name == "blocknum") return Int(s.BlockNum);
  if (name == "triggerdomain")
    return normal && s.TriggerSource == kSourceIq ? Word(s.TriggerDomain, {"Freq", "Time"}) : "";
  if (name == "triggerslope")
    return normal && (s.TriggerSource == kSourceExt || s.TriggerSource == kSourceIq)
               ? Word(s.TriggerSlope, {"Rise", "Fall", "Rise/Fall", "Fall/Rise"})
               : "";
  if (name == "triggerposition") return normal ? Eng(s.TriggerPosition) : "";
  if (name == "triggerdelayed") return Eng(s.TriggerDelayed);
  if (name == "triggertimeout") return Eng(s.TriggerTimeout);
  if (name == "iftriggerlevel") return normal && s.TriggerSource == kSourceIf ? Int(s.IFTriggerLevel) : "";
  if (name == "internaltriggerlevel")
    return normal && s.TriggerSource == kSourceIq && s.TriggerDomain == kDomainTime ? Int(s.InternalTriggerLevel)
                                                                                      : "";
  if (name == "manual") return s.Manual == 1 ? "Mixer" : "RFAtt";
  if (name == "multiframes") return "1";
  if (name == "bins") return Int(zoom ? s.ZoomBins : s.Bins);
  return "";
}

std::optional<std::string> TData66::HeaderFileName() const {
  if (auto file = File()) return std::move(file->name);
  return std::nullopt;
}

bool TData66::SelectHeaderSource(std::string_view sourceName) {
  SelectSource(sourceName);
  return Setup().Band != kBandNone;
}

// The date-time of frame z: the source's date-time moved by the ticks from
// the newest frame to frame z; the date-time itself for z < 0, now without one.
std::string TData66::FrameDateTime(int32_t z) {
  const std::string source = SourceName();
  const std::string header = GetHeaderText(source, "", "DateTime");
  if (header.empty()) return DateTimeToText(host_.now ? host_.now() : 0);
  const double base = TextToDateTime(header);
  if (z < 0) return DateTimeToText(base);
  EnsureLoaded(0);
  const uint32_t newest = attr_.tick;
  EnsureLoaded(z);
  return DateTimeToText(base + TickDelta(attr_.tick, newest, Setup().UnitPeriod * TimeScale()) / 86400);
}

// A range that holds its block's trigger gets the trigger position within
// the range, and its saved records the trigger frame relative to the range.
void TData66::AdjustTrigger(int32_t hi, int32_t lo, std::string& triggerPosition) {
  const int64_t size = tavik::StrToIntDef(GetHeaderText(SourceName(), "", "BlockSize"), 0);
  const int64_t points = tavik::StrToIntDef(GetHeaderText(SourceName(), "", "FFTPoints"), kFftPoints);
  const int64_t count = int64_t(hi) - lo + 1;
  if (hi < 0 || lo < 0 || count <= 0 || count >= size) return;
  EnsureLoaded(lo);
  const driver::FrameAttr attr = attr_;
  const int64_t q = int64_t(uint32_t(attr.triggerDistance) & 0xFFFF);
  if (!(attr.attribute & 0x10) || q >= kNoTrigger) return;
  state_->TriggerAdjusted = 1;
  int32_t trigOutPos = 0, trigPos = 0;
  GetTriggerPosition(SourceName(), lo, trigOutPos, trigPos);
  const int64_t low = lo % size, high = hi % size;
  const int64_t p = points * size - trigOutPos, e = high * points + points - 1;
  if (low <= q && q <= high && trigOutPos < points * kNoTrigger && low * points <= p && p <= e) {
    state_->TriggerFrameOffset = int32_t(q - low);
    state_->TriggerPoint = attr.attribute >> 5;
    triggerPosition = Int((e - p) * 100 / (count * points));
  } else {
    state_->TriggerFrameOffset = kNoTrigger;
    state_->TriggerPoint = 0;
  }
}

int32_t TData66::BuildHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ) {
  if (const auto file = File())
    return file_calls::HeaderSize(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)));
  if (!HasCard()) return 0;
  SelectSource(sourceName);
  const std::string source = SourceName();
  int32_t hi = driver::FrameOfNumber(beginZ), lo = driver::FrameOfNumber(endZ);
  if (hi >= 0 && lo >= 0) {
    if (hi < lo) std::swap(hi, lo);
  } else if (lo < 0) {
    std::swap(hi, lo);
  }
  auto value = [&](const char* name, const char* format = "") { return GetHeaderText(source, format, name); };
  const bool negative = hi < 0 || lo < 0;
  const int64_t count = int64_t(hi) - lo + 1;
  const int64_t blockSize = tavik::StrToIntDef(value("BlockSize"), 0);
  std::vector<std::string> lines =
      RangeHeaderLines(kFileType, !negative && count < blockSize ? Int(count) : value("BlockSize"),
                       negative ? std::string("0") : Int(count), FrameDateTime(lo),
                       [&](const char* name) { return value(name); });
  state_->TriggerAdjusted = 0;
  if (value("Trigger") == "Normal") {
    std::string position = value("TriggerPosition");
    AdjustTrigger(hi, lo, position);
    AppendTriggerLines(lines, position, [&](const char* name) { return value(name); });
  }
  headerLines_ = std::move(lines);
  return int32_t(HeaderText(headerLines_).size());
}

int32_t TData66::SaveHeader(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveHeader(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (BuildHeader(sourceName, beginZ, endZ) <= 0) return kSaveRefused;
  // The header of 10000 characters or more has no length prefix: refused.
  const std::string block = HeaderBlock(headerLines_);
  if (block.empty()) return kSaveRefused;
  return WriteNewFile(name, block);
}

int32_t TData66::SaveFrame(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name) {
  if (name.empty() || beginZ > 0 || endZ > 0) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveFrame(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (!HasCard()) return kSaveRefused;
  SelectSource(sourceName);
  const int32_t points = std::clamp(tavik::StrToIntDef(GetHeaderText(SourceName(), "", "FFTPoints"), kFftPoints), 0,
                                    kFftPoints);
  const int32_t older = std::max(driver::FrameOfNumber(beginZ), driver::FrameOfNumber(endZ)), newer = std::min(driver::FrameOfNumber(beginZ), driver::FrameOfNumber(endZ));
  std::string bytes;
  for (int32_t z = older; z >= newer; --z) {
    EnsureLoaded(Requested(z));
    const driver::FrameAttr attr =
        state_->TriggerAdjusted ? WithRangeTrigger(attr_, state_->TriggerFrameOffset, state_->TriggerPoint) : attr_;
    bytes += FrameRecordBytes(attr, std::span<const uint32_t>(samples_.data(), size_t(points)));
  }
  return AppendToFile(name, bytes);
}

int32_t TData66::SaveFlatness(std::string_view sourceName, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveFlatness(host_.files, file->name, name);
  if (!HasCard()) return kSaveRefused;
  SelectSource(sourceName);
  // The frame tables also for the calibration source, the zoom tables for zoom.
  const size_t points = size_t(Points()), table = IsZoom() ? 2 * kFftPoints : 0;
  const auto& correction = Setup().CorrectionTable;
  const std::span<const double> ampl(correction.data() + table, points);
  const std::span<const double> phase(correction.data() + table + kFftPoints, points);
  try {
    return AppendToFile(name, CoarseFlatnessRecordBytes(attr_, ampl, phase));
  } catch (const tavik::IntOverflow&) {
    return kSaveRefused;
  }
}

int32_t TData66::SaveDateTime(std::string_view sourceName, int32_t endZ, const std::string& name) {
  if (name.empty()) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveDateTime(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (!HasCard()) return kSaveRefused;
  SelectSource(sourceName);
  return AppendToFile(name, DateTimeBlock(FrameDateTime(driver::FrameOfNumber(endZ))));
}

}  // namespace driver::familyb
