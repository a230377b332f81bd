#include "familyb/setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "driver/setting_lines.h"
#include "driver/setup_record.h"
#include "driver/value_helpers.h"
#include "familyb/load_lock.h"
#include "tavik/eng_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {
namespace {

using receiver::kCoarseMixerLevelItems;
using receiver::kCoarseRfAttItems;
using receiver::kFineMixerLevelItems;
using receiver::kFineRfAttItems;
using receiver::kWideSpanItems;
using receiver::kWideSpanRange;

long double Number(const std::string& text) { return tavik::EngToFloatDef(text, 0); }
std::string Eng(long double x) { return tavik::FloatToEng(x); }

std::string Range(const char* type, int32_t low, int32_t high) {
  return std::string(type) + "," + std::to_string(low) + "," + std::to_string(high);
}

int32_t UnitsPerFrame(const TSetupRecord& r) {
  return static_cast<int32_t>(DivideNano(r.UnitPeriod, r.UnitPeriod / 2 + r.FramePeriod));
}

// The settings text as it is kept in a shared block: comma text and a NUL.
std::string ReadText(const SharedBlock& block) {
  const char* text = static_cast<const char*>(block.Data());
  return std::string(text, strnlen(text, block.Size() - 1));
}

void WriteText(SharedBlock& block, const std::string& text) {
  char* data = static_cast<char*>(block.Data());
  const size_t n = std::min(text.size(), block.Size() - 1);
  std::memcpy(data, text.data(), n);
  data[n] = '\0';
}

}  // namespace

SetupProfile Mzr460SetupProfile(std::string hardware, int32_t maxBlockSize, int32_t maxFrameSlots) {
  SetupProfile p;
  p.hardware = std::move(hardware);
  p.maxBlockSize = maxBlockSize;
  p.maxFrameSlots = maxFrameSlots;
  return p;
}

SetupProfile Ktv460SetupProfile(std::string hardware, int32_t maxBlockSize, int32_t maxFrameSlots) {
  SetupProfile p = Mzr460SetupProfile(std::move(hardware), maxBlockSize, maxFrameSlots);
  p.receiver = receiver::NarrowRfProfile();
  p.iqTrigger = false;
  p.slotsPerBlockReserve = 0;
  return p;
}

TSetup::TSetup(SetupHost host)
    : host_(std::move(host)),
      state_("SetupState"),
      lines_("DrvSU", kLinesSize),
      savedLines_("DrvSaveSU", kLinesSize),
      settings_(*this, BuildRows()) {
  if (state_.Created()) {
    *state_ = 0;
    InitSettings();
    PublishChange();
  } else {
    SyncChangeCount();
  }
}

std::string TSetup::BandName(uint8_t band) const {
  static const char* const kNames[] = {"None", "Baseband", "RF1", "RF2", "RF3", "IQ", "Cal"};
  if (band == kBandRf1 && (host_.profile.hardware == "KTV410" || host_.profile.hardware == "MZR410")) return "RF";
  return band < std::size(kNames) ? kNames[band] : "";
}

void TSetup::InitSettings() {
  TSetupRecord& r = R();
  settings_.Table().Clear();
  settings_.AddDefaults();
  r.Band = kBandRf1;  // "RF" on the single-RF models names it too
  r.HwTriggerMask.fill(0);
  r.TriggerMaskCount = 0;
  UpdateRanges();
  UpdateSpanItems();
  UpdateTriggerTimesRange();
  UpdateTriggerItems();
  UpdateCenterFrequencyStep();
  const receiver::Tuning tuning = receiver::SplitCenterFrequency(host_.profile.receiver, Band(), r.CenterFrequency, false);
  r.DCCenterFrequency = tuning.dc;
  r.BBCenterFrequency = tuning.bb;
  r.HwFrequencyReverse = 0;
  r.BBSpan = r.Span;
  settings_.Write("DCCenterFrequency", Eng(r.DCCenterFrequency));
  settings_.Write("BBCenterFrequency", Eng(r.BBCenterFrequency));
  settings_.Write("HwFrequencyReverse", "Off");
  settings_.Write("BBSpan", settings_.Value("Span"));
  UpdateDerived(r);
  WriteTimingLines();
  r.Nth = UnitsPerFrame(r);
  settings_.Write("Nth", std::to_string(r.Nth));
}

// ---- Shared state ----

void TSetup::BumpSetupChangeCount() {
  *state_ = *state_ == INT32_MAX ? 1 : *state_ + 1;
  localCount_ = *state_;
}

// Another process changed the settings: take over its table.
void TSetup::SyncChangeCount() {
  if (localCount_ == *state_) return;
  LoadLock lock;
  if (!lock.Held()) return;
  localCount_ = *state_;
  settings_.Table().SetCommaText(ReadText(lines_));
}

// The text first, then the counter that tells the other processes to re-read
// it, both while the lock is held, so that no process takes over the new
// count with the old text.
void TSetup::PublishChange() {
  LoadLock lock;
  if (lock.Held()) WriteText(lines_, settings_.Table().CommaText());
  BumpSetupChangeCount();
}

// ---- Interface ----

int32_t TSetup::SetValue(const std::string& name, const std::string& value) {
  if (tavik::SameText(name, "Initialize")) {
    InitSettings();
    PublishChange();
    if (host_.abortRun) host_.abortRun();
    return kSettingOk;
  }
  SyncChangeCount();
  const tavik::TMyStringList table = settings_.Table();
  const TSetupRecord record = R();
  const int32_t result = settings_.Set(name, value);
  if (result != kSettingOk) return result;
  if (static_cast<int32_t>(settings_.Table().CommaText().size()) > kLinesLimit) {
    settings_.Table() = table;
    R() = record;
    return kSettingRejected;
  }
  PublishChange();
  if (settings_.Changed() && host_.abortRun) host_.abortRun();
  return kSettingOk;
}

int32_t TSetup::GetValue(const std::string& name, std::string& value) {
  value.clear();
  SyncChangeCount();
  if (tavik::SameText(name, "Hardware"))
    value = host_.profile.hardware.substr(0, 32);
  else if (tavik::SameText(name, "Zoom:FFTType:_Items_"))
    value = "SW";
  else if (tavik::SameText(name, "Zoom:FFTWindow:_Items_"))
    value = "Blackman,Hamming,Rect";
  else if (tavik::SameText(name, "Band"))
    value = BandName(R().Band);
  else
    value = settings_.Get(name);
  return value.empty() ? kSettingNotFound : kSettingOk;
}

void TSetup::SetTriggerMask(const double* mask, int32_t n) {
  if (!mask || n != kMaskPoints) return;
  TSetupRecord& r = R();
  const double low = CompareCoarse(15e6, r.BBSpan) < 0 ? -70 : -60;
  for (size_t i = 0; i < kMaskPoints; ++i) {
    double v = mask[i];
    if (CompareFine(v, low) > 0)
      v = low;
    else if (CompareFine(v, 0) < 0)
      v = 0;
    r.TriggerMask[i] = v;
    r.HwTriggerMask[i] = v - 2.0;
  }
  r.TriggerMaskCount = NextChangeCount(r.TriggerMaskCount);
  if (host_.abortRun) host_.abortRun();
}

void TSetup::GetTriggerMask(double* mask, int32_t n) const {
  if (!mask || n != kMaskPoints) return;
  std::copy(R().TriggerMask.begin(), R().TriggerMask.end(), mask);
}

void TSetup::SaveSetup() {
  SyncChangeCount();
  LoadLock lock;
  WriteText(savedLines_, settings_.Table().CommaText());
  *host_.save = R();
}

void TSetup::RestoreSetup() {
  SyncChangeCount();
  LoadLock lock;
  const std::string text = ReadText(savedLines_);
  // A slot never written holds no table: the settings stay as they are.
  if (text.empty()) return;
  R() = *host_.save;
  settings_.Table().SetCommaText(text);
  PublishChange();
}

void TSetup::InitSetupRecord(TSetupRecord& r) const {
  r.Band = kBandRf1;
  r.InputCoupling = 0;
  r.FFTPoints = 1024;
  r.CenterFrequency = 50e6;
  r.FrequencyOffset = 0;
  r.Span = 2e6;
  r.ReferenceLevel = -13;
  r.LevelOffset = 0;
  r.ReferenceOsc = 0;
  r.FrameUpdate = 1;
  r.BlockSize = 10;
  r.TriggerSource = kSourceIf;
  r.Trigger = kTriggerAuto;
  r.TriggerCount = 1;
  r.TriggerTimes = 1;
  r.TriggerInterval = 60;
  r.TriggerDomain = 0;
  r.TriggerSlope = 0;
  r.TriggerPosition = 50;
  r.TriggerDelayed = 0;
  r.TriggerTimeout = 0;
  r.ADOEnable = 1;
  r.IQOEnable = 1;
  r.FrequencyReverse = 0;
  r.Manual = 1;
  r.RFAtt = 8;
  r.MixerLevel = -25;
  r.SyntheShift = 0;
  r.IFTriggerLevel = 10;
  r.InternalTriggerLevel = -40;
  r.HwTriggerMask.fill(0);
  r.TriggerMaskCount = 0;
  r.DCCenterFrequency = 51e6;
  r.BBCenterFrequency = -1e6;
  r.HwFrequencyReverse = 0;
  r.BBSpan = 2e6;
  UpdateDerived(r);
  r.Nth = UnitsPerFrame(r);
  r.FrameBlockSize = 10;
  r.BlockNum = 1;
  r.Bins = tavik::RoundHalfEven(static_cast<long double>(r.BBSpan) * r.FrameLength) + 1;
  r.ZoomCenterFrequency = r.CenterFrequency;
  r.ZoomFactor = 1;
  r.ZoomTimeScale = 1;
  r.ZoomBins = r.Bins;
  r.ZoomHold = 0;
}

void TSetup::UpdateDerived(TSetupRecord& r) {
  const receiver::FrameTiming timing = receiver::FrameTimingFor(r.BBSpan, r.FrameUpdate == 1);
  r.FrameLength = timing.length;
  r.FramePeriod = timing.period;
  r.UnitPeriod = r.FramePeriod;
}

void TSetup::WriteTimingLines() {
  settings_.Write("FrameLength", Eng(R().FrameLength));
  settings_.Write("UnitPeriod", Eng(R().UnitPeriod));
  settings_.Write("FramePeriod", Eng(R().FramePeriod));
}

// ---- Rules ----

std::string TSetup::GrantCenterFrequency(const std::string& requested) {
  TSetupRecord& r = R();
  const double v = receiver::CenterFrequencyWithin(host_.profile.receiver, Band(), r.Span, Number(requested));
  if (receiver::IsRf(Band())) {
    const receiver::Tuning t = receiver::SplitCenterFrequency(host_.profile.receiver, Band(), v, r.SyntheShift == 1);
    if (t.dc != r.DCCenterFrequency || t.bb != r.BBCenterFrequency) {
      settings_.MarkChanged();
      r.DCCenterFrequency = t.dc;
      r.BBCenterFrequency = t.bb;
      settings_.Write("DCCenterFrequency", Eng(t.dc));
      settings_.Write("BBCenterFrequency", Eng(t.bb));
    }
  }
  return Eng(v);
}

std::string TSetup::GrantSpan(const std::string& requested) {
  oldBBSpan_ = settings_.Value("BBSpan");
  const std::string item = named_settings::FirstEntryAtMost(settings_.Value("Span:_Items_"), Number(requested));
  return item.empty() ? settings_.Value("Span") : item;
}

std::string TSetup::GrantReferenceLevel(const std::string& requested) const {
  return std::to_string(receiver::ReferenceLevelWithin(host_.profile.receiver, Band(), Levels(), Number(requested)));
}

// Nothing happens in the bands without the RF section.
std::string TSetup::GrantRfAtt(const std::string& requested) const {
  if (receiver::NoRfPath(Band())) return settings_.Value("RFAtt");
  return std::to_string(receiver::RfAttFor(host_.profile.receiver, Band(), Levels(), Number(requested)));
}

std::string TSetup::GrantMixerLevel(const std::string& requested) const {
  if (receiver::NoRfPath(Band())) return settings_.Value("MixerLevel");
  return std::to_string(receiver::MixerLevelWithin(host_.profile.receiver, Band(), Number(requested)));
}

std::string TSetup::GrantBlockSize(const std::string& requested) const {
  const int32_t low = R().Trigger == kTriggerAuto ? 1 : 5;
  return std::to_string(std::min(std::max(tavik::StrToIntDef(requested, 1), low), host_.profile.maxBlockSize));
}

std::string TSetup::GrantTriggerTimes(const std::string& requested) const {
  const int32_t slots = std::max(R().BlockSize + host_.profile.slotsPerBlockReserve, 1);
  const int32_t most = host_.profile.maxFrameSlots / slots;
  const int32_t times = tavik::StrToIntDef(requested, 1);
  return std::to_string(times <= 0 ? 1 : std::min(times, most));
}

// A time as a whole number of periods, halves rounded up, within 0 .. 60 s.
std::string TSetup::GrantQuantisedTime(const char* name, double period, const std::string& requested) {
  settings_.Write(std::string(name) + kStepSuffix, Eng(period));
  std::string text = requested;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const double v = static_cast<double>(std::clamp<long double>(Number(text), -1, 61));
  const double t = static_cast<double>(DivideNano(period, period / 2 + v)) * period;
  return Eng(std::clamp(t, 0.0, 60.0));
}

// ---- Follow-up steps ----

void TSetup::BandChanged() {
  TSetupRecord& r = R();
  r.HwFrequencyReverse = r.Band == kBandRf3 ? 1 : 0;
  settings_.Write("HwFrequencyReverse", r.HwFrequencyReverse ? "On" : "Off");
  settings_.Apply("InputCoupling", r.Band == kBandIq ? "DC" : "AC");
  setting_lines::ReapplyLevels(settings_, MixerMode());
  UpdateSpanItems();
  settings_.Reapply("Span");
  settings_.Reapply("CenterFrequency");
  UpdateRanges();
  UpdateCenterFrequencyStep();
}

void TSetup::SpanChanged() {
  TSetupRecord& r = R();
  settings_.Write("BBSpan", settings_.Value("Span"));
  UpdateDerived(r);
  WriteTimingLines();
  for (const char* name : {"BlockSize", "CenterFrequency", "Trigger", "TriggerTimes", "TriggerTimeout", "TriggerDelayed"})
    settings_.Reapply(name);
  if (CompareCoarse(Number(oldBBSpan_), 15e6) > 0 && CompareCoarse(r.BBSpan, 15e6) <= 0) {
    for (size_t i = 0; i < kMaskPoints; ++i) {
      if (CompareFine(r.TriggerMask[i], -60) > 0) r.TriggerMask[i] = -60;
      r.HwTriggerMask[i] = r.TriggerMask[i] - 2;
    }
    r.TriggerMaskCount = NextChangeCount(r.TriggerMaskCount);
  }
  UpdateCenterFrequencyStep();
}

// ---- Meta lines ----

void TSetup::UpdateRanges() {
  const TSetupRecord& r = R();
  const uint8_t band = r.Band;
  const bool rfPath = !receiver::NoRfPath(Band());
  settings_.Write("InputCoupling:_Items_", band == kBandIq ? "AC,DC" : kNothingOffered);
  if (band == kBandBaseband || band == kBandIq) {
    const int32_t step = band == kBandIq ? 10 : host_.profile.receiver.basebandLevelStep;
    settings_.Write("ReferenceLevel:_Range_", band == kBandIq ? "INT,-10,20" : "INT,-30,20");
    settings_.Write("ReferenceLevel:_Step_:_Range_", Range("INT", step, step));
    settings_.Write("ReferenceLevel:_Step_", std::to_string(step));
  } else {
    int32_t low = r.RFAtt - 50, high = std::min(r.RFAtt - 5, 30);
    if (MixerMode()) {
      high = 30;
      low = receiver::MixerModeLevelFloor(host_.profile.receiver, Band(), r.MixerLevel);
    }
    settings_.Write("ReferenceLevel:_Range_", Range("INT", low, high));
    settings_.Write("ReferenceLevel:_Step_:_Range_", "INT,1,1");
    settings_.Write("ReferenceLevel:_Step_", "1");
  }
  switch (band) {
    case kBandBaseband: settings_.Write("CenterFrequency:_Range_", "ENG,0,20.0e6"); break;
    case kBandIq: settings_.Write("CenterFrequency:_Range_", "ENG,0,0"); break;
    case kBandRf2: settings_.Write("CenterFrequency:_Range_", "ENG,3.5e9,6.5e9"); break;
    case kBandRf3: settings_.Write("CenterFrequency:_Range_", "ENG,5.0e9,8.0e9"); break;
    case kBandCal: settings_.Write("CenterFrequency:_Range_", "ENG,50e6,50e6"); break;
    default: settings_.Write("CenterFrequency:_Range_", "ENG,0,3.5e9");
  }
  if (band == kBandBaseband)
    settings_.Write("CenterFrequency:_Step_:_Range_", "ENG,0.1,1.0e6");
  else if (band != kBandIq)
    settings_.Write("CenterFrequency:_Step_:_Range_", "ENG,0.1,100.0e6");
  settings_.Write("Manual:_Items_", rfPath ? "Mixer,RFAtt" : kNothingOffered);
  if (!rfPath) {
    settings_.Write("RFAtt:_Range_", "INT");
    settings_.Write("RFAtt:_Items_", kNothingOffered);
  } else if (MixerMode()) {
    settings_.Write("RFAtt:_Range_", Range("INT", r.RFAtt, r.RFAtt));
    settings_.Write("RFAtt:_Items_", std::to_string(r.RFAtt));
  } else {
    settings_.Write("RFAtt:_Range_", "INT,0,50");
    settings_.Write("RFAtt:_Items_", receiver::Coarse(host_.profile.receiver, Band()) ? kCoarseRfAttItems : kFineRfAttItems);
  }
  const bool mixer = rfPath && MixerMode();
  settings_.Write("MixerLevel:_Range_", mixer ? "INT,-25,-5" : "INT");
  settings_.Write("MixerLevel:_Items_", !mixer ? kNothingOffered : receiver::Coarse(host_.profile.receiver, Band()) ? kCoarseMixerLevelItems : kFineMixerLevelItems);
}

void TSetup::UpdateSpanItems() {
  const bool wide = receiver::NoRfPath(Band());
  settings_.Write("Span:_Range_", wide ? kWideSpanRange : host_.profile.receiver.rfSpanRange);
  settings_.Write("Span:_Items_", wide ? kWideSpanItems : host_.profile.receiver.rfSpanItems);
}

void TSetup::UpdateTriggerTimesRange() {
  settings_.Write("TriggerTimes:_Range_", R().TriggerCount == 1 ? "INT,1,500" : "INT,1,1");
}

void TSetup::UpdateTriggerItems() {
  const TSetupRecord& r = R();
  const uint8_t mode = r.Trigger;
  const bool untriggered =
      mode == kTriggerAuto || mode == kTriggerInterval || mode == kTriggerQuickInterval || mode == kTriggerNever;
  if (untriggered) {
    settings_.Write("TriggerSource:_Items_", kNothingOffered);
    settings_.Write("TriggerDomain:_Items_", kNothingOffered);
    settings_.Write("IFTriggerLevel:_Range_", "INT");
    settings_.Write("InternalTriggerLevel:_Range_", "INT");
  } else {
    settings_.Write("TriggerSource:_Items_", host_.profile.iqTrigger ? "Ext,IF,IQ" : "Ext,IF");
    settings_.Write("TriggerDomain:_Items_", r.TriggerSource == kSourceIq ? "Freq,Time" : kNothingOffered);
    settings_.Write("IFTriggerLevel:_Range_", r.TriggerSource == kSourceIf ? "INT,1,100" : "INT");
    const bool time = r.TriggerSource == kSourceIq && r.TriggerDomain == 1;
    settings_.Write("InternalTriggerLevel:_Range_", time ? "INT,-40,0" : "INT");
  }
  if (mode > kTriggerNever) return;
  const bool sloped = !untriggered;
  const bool positioned = mode == kTriggerNormal || mode == kTriggerQuick || mode == kTriggerTimeout;
  const bool delayed = mode == kTriggerDelayed || mode == kTriggerQuickDelayed;
  const bool interval = mode == kTriggerInterval || mode == kTriggerQuickInterval;
  settings_.Write("TriggerSlope:_Items_", sloped && r.TriggerSource != kSourceIf ? setting_lines::kSlopeItems : kNothingOffered);
  settings_.Write("TriggerPosition:_Range_", positioned ? "FLT,0,100" : "FLT");
  settings_.Write("TriggerTimeout:_Range_", mode == kTriggerTimeout ? "ENG,0,60" : "ENG");
  settings_.Write("TriggerDelayed:_Range_", delayed ? "ENG,0,60" : "ENG");
  settings_.Write("TriggerInterval:_Range_", interval ? "INT,1,3600" : "INT");
}

void TSetup::UpdateCenterFrequencyStep() {
  settings_.Write("CenterFrequency:_Step_", Eng(tavik::Trunc1_2_5(R().Span / 100.0L)));
}

}  // namespace driver::familyb
