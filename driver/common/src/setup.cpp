/*
 * Decides which values a setting may take and what follows from each change. The Grant methods
 * turn a requested text into the one allowed in the present state, the Changed methods renew
 * whatever depends on a setting, the Derive methods fill computed fields of a record, and the
 * Write methods refresh the ranges and items shown for it. Texts live in the settings_ table and
 * numbers in records_.setup, and the two have to stay in step. Accepted changes abort a running
 * acquisition through abortRun_.
 */
#include "driver/setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "driver/setting_lines.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

// The entries must fall from large to small, because GrantSpan takes the first one that does not
// exceed the request.
constexpr const char* kSpanItems40 = "40M,20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100";
constexpr const char* kSpanItems36 = "36M,20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100";
constexpr const char* kRfAttItems = "55,50,45,40,35,30,25,20,15,10,5,0";
constexpr const char* kMixerLevelItems = "0,-5,-10,-15,-20,-25";

constexpr uint8_t kTriggerIf = 0, kTriggerExt = 1, kTriggerIq = 2;
constexpr uint8_t kDomainTime = 1;

// A text that cannot be read counts as 0.
double Number(const std::string& text) { return static_cast<double>(tavik::EngToFloatDef(text, 0)); }
int32_t Rounded(const std::string& text) { return tavik::RoundHalfEven(tavik::EngToFloatDef(text, 0)); }
std::string Eng(double x) { return tavik::FloatToEng(x); }

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer results are cut to 127 characters.
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Baseband, IQ and Cal25M bypass the RF board.
bool IsLowBand(uint8_t band) { return !IsRfBand(band); }

// Centre-frequency limits and knob-step range shown per band.
struct CenterFrequencyLimits {
  uint8_t band;
  double low;
  double high;
  const char* stepRange;  // null: left as it is
};
constexpr CenterFrequencyLimits kCenterFrequencyLimits[] = {
    {kBandBaseband, 0, 40e6, "ENG,0.1,1.0e6"},   {kBandRf1, 20e6, 3.5e9, "ENG,0.1,100.0e6"},
    {kBandRf2, 3.5e9, 6.5e9, "ENG,0.1,100.0e6"}, {kBandRf3, 5e9, 8e9, "ENG,0.1,100.0e6"},
    {kBandIq, 0, 0, nullptr},                     {kBandCal25M, 25e6, 25e6, nullptr},
    {kBandCal100M, 100e6, 100e6, "ENG,0.1,100.0e6"},
};
// The same for the newer board set's receiver.
constexpr CenterFrequencyLimits kReceiverCenterFrequencyLimits[] = {
    {kBandBaseband, 0, 20e6, "ENG,0.1,1.0e6"},   {kBandRf1, 15e6, 3.5e9, "ENG,0.1,100.0e6"},
    {kBandRf2, 3.5e9, 6.5e9, "ENG,0.1,100.0e6"}, {kBandRf3, 5e9, 8e9, "ENG,0.1,100.0e6"},
    {kBandIq, 0, 0, nullptr},                     {kBandCal, 50e6, 50e6, "ENG,0.1,100.0e6"},
};

// Frame length by span; any other span (100 Hz) takes 8 s.
struct FrameLengthBySpan {
  double span;
  double frameLength;
};
// Span times length is 800 in each row except 36 MHz, where it is 720; a 100 Hz span with the 8 s
// default gives 800 as well.
constexpr FrameLengthBySpan kFrameLengths[] = {
    {40e6, 20e-6}, {36e6, 20e-6},  {20e6, 40e-6}, {10e6, 80e-6}, {5e6, 160e-6}, {2e6, 400e-6},
    {1e6, 800e-6}, {500e3, 1.6e-3}, {200e3, 4e-3}, {100e3, 8e-3}, {50e3, 16e-3}, {20e3, 40e-3},
    {10e3, 80e-3}, {5e3, 160e-3},  {2e3, 0.4},    {1e3, 0.8},    {500, 1.6},    {200, 4},
};
constexpr double kLongestFrame = 8;

}  // namespace

bool IsRfBand(uint8_t band) {
  return band == kBandRf1 || band == kBandRf2 || band == kBandRf3 || band == kBandCal100M;
}

TSetup::TSetup(SetupRecords& records, SetupModel model, std::function<void()> abortRun)
    : records_(records), model_(std::move(model)), abortRun_(std::move(abortRun)), settings_(*this, BuildRows()) {
  Initialize();
}

bool TSetup::SingleRfModel() const { return model_.hardware == "KTV410" || model_.hardware == "MZR410"; }

std::string TSetup::BandName(uint8_t band) const {
  static const char* const kNames[] = {"Baseband", "RF1", "RF2", "RF3", "IQ", "Cal25M", "Cal100M"};
  // The tables are indexed by the band number, so both need the same length. The empty name marks
  // a band the receiver does not have.
  static const char* const kReceiverNames[] = {"Baseband", "RF1", "RF2", "RF3", "IQ", "", "Cal"};
  if (band == kBandRf1 && SingleRfModel()) return "RF";
  if (band >= std::size(kNames)) return "";
  return model_.receiver ? kReceiverNames[band] : kNames[band];
}

void TSetup::Initialize() {
  TSetupRecord& r = records_.setup;
  settings_.Table().Clear();
  r.initialised = 1;
  r.triggerMask.fill(0);
  // The defaults fill the record first, since the derived fields and the ranges after them are
  // worked out from its band, span and modes.
  settings_.AddDefaults();
  r.changeCounter = NextChangeCount(r.changeCounter);
  DeriveAll(r, true);
  WriteInputCouplingItems();
  WriteCenterFrequencyRange();
  WriteSpanRange();
  WriteReferenceLevelRange();
  WriteTriggerSourceItems();
  WriteTriggerTimesRange();
  WriteTriggerDomainItems();
  WriteTriggerSlopeItems();
  WriteTriggerPositionRange();
  WriteManualItems();
  WriteRfAttRange();
  WriteMixerLevelRange();
  WriteIfTriggerLevelRange();
  WriteInternalTriggerLevelRange();
  WriteExternalTriggerLevelRange();
}

// ---- Interface ----

int32_t TSetup::SetValue(const std::string& name, const std::string& value) {
  // This name is a command: its value is ignored, and the run is aborted whether or not anything
  // changed.
  if (tavik::SameText(name, "Initialize")) {
    Initialize();
    if (abortRun_) abortRun_();
    return kSettingOk;
  }
  const int32_t result = settings_.Set(name, value);
  // A refused value, or one that changes nothing, leaves the run going.
  if (result == kSettingOk && settings_.Changed() && abortRun_) abortRun_();
  return result;
}

int32_t TSetup::GetValue(const std::string& name, std::string& value) const {
  // The band is named from the record, because its name depends on the model. An empty text is
  // reported as not found.
  value = tavik::SameText(name, "Band") ? BandName(records_.setup.band) : settings_.Get(name);
  return value.empty() ? kSettingNotFound : kSettingOk;
}

void TSetup::SetTriggerMask(const double* mask, int32_t n) {
  // A null mask or a wrong length is ignored without a message, and the run is not disturbed.
  if (!mask || n != kTriggerMaskPoints) return;
  TSetupRecord& r = records_.setup;
  for (int i = 0; i < kTriggerMaskPoints; ++i) {
    const double v = mask[i];
    r.triggerMask[size_t(i)] = CompareFine(v, -60) > 0 ? -60 : CompareFine(v, 0) < 0 ? 0 : v;
  }
  r.changeCounter = NextChangeCount(r.changeCounter);
  if (abortRun_) abortRun_();
}

void TSetup::GetTriggerMask(double* mask, int32_t n) const {
  if (!mask || n != kTriggerMaskPoints) return;
  std::copy(records_.setup.triggerMask.begin(), records_.setup.triggerMask.end(), mask);
}

void TSetup::SaveSetup() {
  // Table and record are kept as a pair, so that a restore brings back texts and numbers that
  // match.
  saveList_ = settings_.Table();
  records_.save = records_.setup;
}

void TSetup::RestoreSetup() {
  // Nothing saved yet: the current settings stay.
  if (saveList_.Count() == 0) return;
  settings_.Table() = saveList_;
  records_.setup = records_.save;
}

void TSetup::InitSetupRecord(uint8_t ifBandWidth, uint8_t band, TSetupRecord& r, double span) {
  // Chooses between the calibrator at 25 MHz, measured through the baseband path, and the one at
  // 100 MHz.
  const bool low = band == kBandBaseband || band == kBandCal25M;
  r.initialised = 1;
  r.band = band;
  r.span = span;
  r.ifBandWidth = ifBandWidth;
  r.inputCoupling = 0;
  r.fftPoints = 1024;
  r.centerFrequency = low ? 25e6 : 100e6;
  r.frequencyOffset = 0;
  r.referenceLevel = low ? -10 : -16;
  r.levelOffset = 0;
  r.referenceOsc = 0;
  r.frameUpdate = 1;
  r.blockSize = 10;
  r.triggerSource = kTriggerExt;
  r.triggerMode = 0;
  r.triggerCount = 1;
  r.triggerTimes = 1;
  r.triggerDomain = 0;
  r.triggerSlope = 0;
  r.triggerPosition = 50;
  r.frequencyReverse = 0;
  r.manualMode = 0;
  r.rfAtt = low ? 25 : 0;
  r.mixerLevel = low ? -25 : -10;
  r.ifTriggerLevel = 10;
  r.internalTriggerLevel = -40;
  r.externalTriggerLevel = -1.4;
  r.triggerMask.fill(0);
  if (model_.receiver) {
    // The newer board set measures its calibrator at 50 MHz in every band.
    const bool baseband = band == kBandBaseband || band == kBandCal25M;
    // These values replace the ones set above, so they must come after them and before DeriveAll,
    // which reads the centre frequency.
    r.ifBandWidth = 0;
    r.centerFrequency = 50e6;
    r.referenceLevel = baseband ? -10 : -13;
    r.rfAtt = baseband ? 20 : 0;
    r.mixerLevel = baseband ? -25 : -5;
  }
  r.changeCounter = NextChangeCount(r.changeCounter);
  // No lines are written, because the record may be a calibration setup and the table holds the
  // user's settings.
  DeriveAll(r, false);
}

// ---- Rules ----

std::string TSetup::GrantCenterFrequency(const std::string& requested) const {
  if (model_.receiver) return ReceiverCenterFrequency(requested);
  const TSetupRecord& r = records_.setup;
  double f = Number(requested);
  double low = 0, high = 0;
  switch (r.band) {
    // Half a span is kept free at both ends. With a span of 10 MHz the centre runs from 5 to 35
    // MHz, so a request for 2 MHz is granted as 5 MHz.
    case kBandBaseband: low = r.span / 2, high = 40e6 - r.span / 2; break;
    case kBandRf1: low = r.span / 2 + 20e6, high = 3.5e9; break;
    case kBandRf2: low = 3.5e9, high = 6.5e9; break;
    case kBandRf3: low = 5e9, high = 8e9; break;
    // Here and for the calibrator bands both limits are equal, so any request ends at the one
    // fixed frequency.
    case kBandIq: low = high = 0; break;
    case kBandCal25M: low = high = 25e6; break;
    default: low = high = 100e6; break;
  }
  if (f < low)
    f = low;
  else if (f > high)
    f = high;
  return Eng(f);
}

std::string TSetup::GrantSpan(const std::string& requested) const {
  // A request for 3 MHz gets 2 MHz. One below the smallest entry finds nothing, and the present
  // span stays.
  const std::string last = named_settings::FirstEntryAtMost(settings_.Value("Span:_Items_"), Number(requested));
  return last.empty() ? settings_.Value("Span") : last;
}

std::string TSetup::GrantReferenceLevel(const std::string& requested) const {
  if (model_.receiver) return ReceiverReferenceLevel(requested);
  const TSetupRecord& r = records_.setup;
  int32_t level = Rounded(requested);
  if (IsLowBand(r.band)) {
    const int32_t low = r.band == kBandIq ? -10 : -30;
    // The whole-number division cuts towards zero, so 13 becomes 10 and -13 becomes -10.
    level = std::clamp(level, low, 20) / 5 * 5;
  } else if (MixerMode()) {
    level = std::clamp(level, -50, 30);
  } else {
    // The attenuator sets the window: at 10 the level may run from -40 to 10, at 40 from -10 to
    // 30.
    level = std::clamp(level, r.rfAtt - 50, std::min(r.rfAtt, 30));
  }
  return std::to_string(level);
}

std::string TSetup::GrantRfAtt(const std::string& requested) const {
  if (model_.receiver) return ReceiverRfAtt(requested);
  const TSetupRecord& r = records_.setup;
  if (IsLowBand(r.band)) return settings_.Value("RFAtt");
  int32_t att;
  if (MixerMode()) {
    // In Mixer mode the request is ignored and the attenuation follows from the two levels.
    // Reference 3 and mixer -10 give 13 / 5, rounded up to 3 steps or 15. Rounding up keeps the
    // mixer at or below the level asked for, here -12.
    att = CeilChecked((r.referenceLevel - r.mixerLevel) / 5.0) * 5;
  } else {
    att = CeilChecked(std::clamp(Rounded(requested), 0, 55) / 5.0) * 5;
  }
  return std::to_string(std::clamp(att, 0, 55));
}

std::string TSetup::GrantMixerLevel(const std::string& requested) const {
  if (model_.receiver) return ReceiverMixerLevel(requested);
  if (IsLowBand(records_.setup.band)) return settings_.Value("MixerLevel");
  // Rounded down to a step of 5, so -12 becomes -15.
  return std::to_string(tavik::FloorChecked(std::clamp(Rounded(requested), -25, 0) / 5.0L) * 5);
}

std::string TSetup::GrantBlockSize(const std::string& requested) const {
  // Trigger mode 0 allows single-frame blocks, the other modes need at least 5 frames. A text that
  // is no number counts as 1 and is then raised to that minimum.
  const int32_t low = records_.setup.triggerMode == 0 ? 1 : 5;
  int32_t size = tavik::StrToIntDef(requested, 1);
  if (size < low)
    size = low;
  else if (size > model_.maxBlockSize)
    size = model_.maxBlockSize;
  return std::to_string(size);
}

std::string TSetup::GrantTriggerTimes(const std::string& requested) const {
  const int32_t blockSize = std::max(records_.setup.blockSize, 1);
  // The triggers' blocks must fit into the frame slots together: with 1000 slots and blocks of 10,
  // a request for 200 is cut to 100.
  const int32_t most = model_.acqFrameSlots / blockSize;
  int32_t times = tavik::StrToIntDef(requested, 1);
  if (times <= 0)
    times = 1;
  else if (times > most)
    times = most;
  return std::to_string(times);
}

// ---- Follow-up steps ----

void TSetup::BandChanged() {
  TSetupRecord& r = records_.setup;
  // Fields first, then the shown ranges, then the settings granted again under the new band.
  // GrantSpan reads the span items back from the table, so WriteSpanRange has to run before Span
  // is reapplied.
  DeriveHwFrequencyReverse(r, true);
  DeriveCenterFrequencies(r, true);
  DeriveFrameLength(r, true);
  DeriveFramePeriod(r, true);
  WriteInputCouplingItems();
  WriteCenterFrequencyRange();
  WriteSpanRange();
  WriteReferenceLevelRange();
  WriteManualItems();
  WriteRfAttRange();
  WriteMixerLevelRange();
  // A change of band resets the coupling to DC for IQ and to AC for the others.
  settings_.Apply("InputCoupling", r.band == kBandIq ? "DC" : "AC");
  setting_lines::ReapplyLevels(settings_, MixerMode());
  settings_.Reapply("Span");
  // Comes after the span, because the limits of the baseband and RF1 centre frequency depend on
  // it.
  settings_.Reapply("CenterFrequency");
}

void TSetup::SpanChanged() {
  DeriveFrameLength(records_.setup, true);
  WriteCenterFrequencyRange();
  // The block size goes before TriggerTimes, whose upper limit is calculated from it.
  settings_.Reapply("BlockSize");
  settings_.Reapply("CenterFrequency");
  settings_.Reapply("Trigger");
  settings_.Reapply("TriggerTimes");
  if (model_.receiver) ReceiverSpanRaised();
}

void TSetup::ManualChanged() {
  WriteReferenceLevelRange();
  WriteRfAttRange();
  WriteMixerLevelRange();
  if (MixerMode()) {
    // The attenuator comes last, since in Mixer mode it is computed from the two levels reapplied
    // before it.
    settings_.Reapply("MixerLevel");
    settings_.Reapply("ReferenceLevel");
    settings_.Reapply("RFAtt");
  } else {
    settings_.Apply("RFAtt", std::to_string(records_.setup.rfAtt));
    // Reapplied after the attenuator, which sets the limits of the reference level in this mode.
    settings_.Reapply("ReferenceLevel");
  }
}

void TSetup::RfAttChanged() {
  WriteReferenceLevelRange();
  // In Mixer mode the attenuator's own range shows its value.
  WriteRfAttRange();
  // In Mixer mode the dependency runs the other way, the attenuator following the reference level,
  // so the level is left alone.
  if (!MixerMode()) settings_.Reapply("ReferenceLevel");
}

void TSetup::MixerLevelChanged() {
  WriteReferenceLevelRange();
  // Outside Mixer mode the mixer level decides neither the reference level nor the attenuator.
  if (MixerMode()) {
    settings_.Reapply("ReferenceLevel");
    settings_.Reapply("RFAtt");
  }
}

// ---- Derived fields ----

void TSetup::DeriveHwFrequencyReverse(TSetupRecord& r, bool lines) {
  r.hwFrequencyReverse = r.band == kBandRf3 ? 1 : 0;
  if (lines) settings_.Write("HwFrequencyReverse", r.hwFrequencyReverse ? "On" : "Off");
}

void TSetup::DeriveCenterFrequencies(TSetupRecord& r, bool lines) {
  if (model_.receiver) {
    ReceiverSplit(r);
  } else {
    SplitCenterFrequency(r);
  }
  if (lines) {
    settings_.Write("DCCenterFrequency", Eng(r.dcCenterFrequency));
    settings_.Write("BBCenterFrequency", Eng(r.bbCenterFrequency));
  }
}

// Splits the centre frequency into a whole-megahertz part and a small rest. RF2 at 5.0003 GHz is
// first lowered by 3.5 GHz to 1500.3 MHz, which gives 1500 MHz and a rest of 0.3 MHz.
void TSetup::SplitCenterFrequency(TSetupRecord& r) {
  double f = r.centerFrequency;
  if (r.band == kBandRf2) f -= 3.5e9;
  if (r.band == kBandRf3) f -= 4.5e9;
  double dc = std::trunc((f + 5e5) / 1e6) * 1e6;
  double bb = f - dc;
  // The first part may not go below 40 MHz in these bands, so RF1 at 30 MHz becomes 40 MHz with a
  // rest of -10 MHz. The 0.01 keeps a value that misses 40 MHz only by rounding out of this
  // branch.
  if ((r.band == kBandRf1 || r.band == kBandCal100M) && dc < 40e6 - 0.01) {
    dc = 40e6;
    bb = f - 40e6;
  }
  // RF3 is the band with hwFrequencyReverse set, so its offset counts in the opposite direction.
  if (r.band == kBandRf3) bb = -bb;
  r.dcCenterFrequency = dc;
  r.bbCenterFrequency = bb;
}

void TSetup::DeriveFrameLength(TSetupRecord& r, bool lines) {
  r.frameLength = kLongestFrame;
  for (const FrameLengthBySpan& entry : kFrameLengths)
    if (CompareCoarse(r.span, entry.span) == 0) {
      r.frameLength = entry.frameLength;
      break;
    }
  // The receiver has its own timing, which replaces the table's value before the bins and periods
  // are derived from it.
  if (model_.receiver) r.frameLength = receiver::FrameTimingFor(r.span, r.frameUpdate == 1).length;
  if (lines) settings_.Write("FrameLength", Eng(r.frameLength));
  DeriveBins(r, lines);
  DeriveFramePeriod(r, lines);
}

void TSetup::DeriveBins(TSetupRecord& r, bool lines) {
  // Both edges of the span count, hence the extra one: 36 MHz over 20 us gives 720 + 1 = 721 bins.
  r.bins = tavik::RoundHalfEven(static_cast<long double>(r.span) * r.frameLength) + 1;
  if (lines) settings_.Write("Bins", std::to_string(r.bins));
}

// The newer board set's receiver starts frames faster than they last when
// FrameUpdate is Min.
void TSetup::DeriveFramePeriod(TSetupRecord& r, bool lines) {
  r.framePeriod = model_.receiver ? receiver::FrameTimingFor(r.span, r.frameUpdate == 1).period : r.frameLength;
  if (lines) settings_.Write("FramePeriod", Eng(r.framePeriod));
  // The unit period copies the frame period, so it has to be renewed each time that one changes.
  DeriveUnitPeriod(r, lines);
}

void TSetup::DeriveUnitPeriod(TSetupRecord& r, bool lines) {
  r.unitPeriod = r.framePeriod;
  if (lines) settings_.Write("UnitPeriod", Eng(r.unitPeriod));
}

void TSetup::DeriveBlockNum(TSetupRecord& r, bool lines) {
  // A block size of 0 gives no blocks instead of a division by zero. With 1000 slots, blocks of 30
  // give 33.
  r.blockNum = r.blockSize > 0 ? model_.acqFrameSlots / r.blockSize : 0;
  if (lines) settings_.Write("BlockNum", std::to_string(r.blockNum));
}

// The order follows the dependencies: the bins need the frame length, and the unit period needs
// the frame period. Lines may be asked for only with records_.setup, because the table describes
// that record.
void TSetup::DeriveAll(TSetupRecord& r, bool lines) {
  DeriveHwFrequencyReverse(r, lines);
  DeriveCenterFrequencies(r, lines);
  DeriveFrameLength(r, lines);
  DeriveBins(r, lines);
  DeriveFramePeriod(r, lines);
  DeriveUnitPeriod(r, lines);
  DeriveBlockNum(r, lines);
}

// ---- State-dependent meta lines ----

// The newer board set's I/Q input may couple either way.
void TSetup::WriteInputCouplingItems() {
  const bool offered = model_.receiver && records_.setup.band == kBandIq;
  settings_.Write("InputCoupling:_Items_", offered ? "AC,DC" : kNothingOffered);
}

void TSetup::WriteCenterFrequencyRange() {
  const TSetupRecord& r = records_.setup;
  const std::span<const CenterFrequencyLimits> table =
      model_.receiver ? std::span<const CenterFrequencyLimits>(kReceiverCenterFrequencyLimits)
                      : std::span<const CenterFrequencyLimits>(kCenterFrequencyLimits);
  for (const CenterFrequencyLimits& limits : table) {
    if (limits.band != r.band) continue;
    // The shown range belongs to the band alone. GrantCenterFrequency may be narrower, as it also
    // takes the span into account.
    settings_.Write("CenterFrequency:_Range_", Format("ENG,%.15g,%.15g", limits.low, limits.high));
    if (limits.stepRange) settings_.Write("CenterFrequency:_Step_:_Range_", limits.stepRange);
  }
  // The knob step is about a hundredth of the span, so 10 MHz gives 100 kHz.
  settings_.Write("CenterFrequency:_Step_", Eng(static_cast<double>(tavik::Trunc1_2_5(r.span / 100))));
}

void TSetup::WriteSpanRange() {
  const bool wide = IsLowBand(records_.setup.band);
  if (model_.receiver) {
    settings_.Write("Span:_Range_", wide ? receiver::kWideSpanRange : model_.receiver->rfSpanRange);
    // These items are more than a display: GrantSpan chooses from them, so they decide which spans
    // can be set.
    settings_.Write("Span:_Items_", wide ? receiver::kWideSpanItems : model_.receiver->rfSpanItems);
    return;
  }
  settings_.Write("Span:_Range_", wide ? "ENG,100,40e6" : "ENG,100,36e6");
  settings_.Write("Span:_Items_", wide ? kSpanItems40 : kSpanItems36);
}

void TSetup::WriteReferenceLevelRange() {
  if (model_.receiver) return WriteReceiverReferenceLevelRange();
  const TSetupRecord& r = records_.setup;
  // The limits repeat those in GrantReferenceLevel and must be changed together with them, or the
  // range shown would differ from what is granted.
  int32_t low, high, step;
  if (IsLowBand(r.band)) {
    low = r.band == kBandIq ? -10 : -30, high = 20, step = 5;
  } else if (MixerMode()) {
    low = -50, high = 30, step = 1;
  } else {
    low = r.rfAtt - 50, high = std::min(r.rfAtt, 30), step = 1;
  }
  settings_.Write("ReferenceLevel:_Range_", Format("INT,%d,%d", low, high));
  // Both ends of the step range are the step itself, so the knob step cannot be altered.
  settings_.Write("ReferenceLevel:_Step_:_Range_", Format("INT,%d,%d", step, step));
  settings_.Write("ReferenceLevel:_Step_", Format("%d", step));
}

void TSetup::WriteTriggerSourceItems() {
  settings_.Write("TriggerSource:_Items_", NormalTrigger() ? "Ext,IQ" : kNothingOffered);
}

void TSetup::WriteTriggerTimesRange() {
  // The upper end shown is fixed; GrantTriggerTimes may still cut a value further to what the
  // memory holds.
  settings_.Write("TriggerTimes:_Range_", records_.setup.triggerCount == 1 ? "INT,1,500" : "INT,1,1");
}

void TSetup::WriteTriggerDomainItems() {
  // The domain matters only when the trigger comes from the IQ data.
  const bool offered = NormalTrigger() && records_.setup.triggerSource == kTriggerIq;
  settings_.Write("TriggerDomain:_Items_", offered ? "Freq,Time" : kNothingOffered);
}

void TSetup::WriteTriggerSlopeItems() {
  const bool offered = NormalTrigger() && records_.setup.triggerSource != kTriggerIf;
  settings_.Write("TriggerSlope:_Items_", offered ? setting_lines::kSlopeItems : kNothingOffered);
}

void TSetup::WriteTriggerPositionRange() {
  // A bare type without limits is written where the value cannot be adjusted. The trigger level
  // ranges below follow the same rule.
  settings_.Write("TriggerPosition:_Range_", NormalTrigger() ? "FLT,0,100" : "FLT");
}

void TSetup::WriteManualItems() {
  settings_.Write("Manual:_Items_", IsLowBand(records_.setup.band) ? kNothingOffered : "Mixer,RFAtt");
}

void TSetup::WriteRfAttRange() {
  if (model_.receiver) return WriteReceiverRfAttRange();
  const TSetupRecord& r = records_.setup;
  if (IsLowBand(r.band)) {
    settings_.Write("RFAtt:_Range_", "INT");
    settings_.Write("RFAtt:_Items_", kNothingOffered);
  } else if (MixerMode()) {
    // In Mixer mode the range shrinks to the computed value, so an attenuation of 15 shows as
    // "INT,15,15" with the single item 15.
    settings_.Write("RFAtt:_Range_", Format("INT,%d,%d", r.rfAtt, r.rfAtt));
    settings_.Write("RFAtt:_Items_", std::to_string(r.rfAtt));
  } else {
    settings_.Write("RFAtt:_Range_", "INT,0,55");
    settings_.Write("RFAtt:_Items_", kRfAttItems);
  }
}

void TSetup::WriteMixerLevelRange() {
  if (model_.receiver) return WriteReceiverMixerLevelRange();
  // The mixer level can be set only for RF bands in Mixer mode; elsewhere nothing is offered.
  const bool offered = !IsLowBand(records_.setup.band) && MixerMode();
  settings_.Write("MixerLevel:_Range_", offered ? "INT,-25,0" : "INT");
  settings_.Write("MixerLevel:_Items_", offered ? kMixerLevelItems : kNothingOffered);
}

void TSetup::WriteIfTriggerLevelRange() {
  // Each of the three trigger levels belongs to one source, so at most one of them has limits at a
  // time.
  const bool adjustable = NormalTrigger() && records_.setup.triggerSource == kTriggerIf;
  settings_.Write("IFTriggerLevel:_Range_", adjustable ? "INT,1,100" : "INT");
}

void TSetup::WriteInternalTriggerLevelRange() {
  const TSetupRecord& r = records_.setup;
  // The IQ source also has to be in the time domain. In the frequency domain this level gets no
  // limits.
  const bool adjustable = NormalTrigger() && r.triggerSource == kTriggerIq && r.triggerDomain == kDomainTime;
  settings_.Write("InternalTriggerLevel:_Range_", adjustable ? "INT,-40,0" : "INT");
}

void TSetup::WriteExternalTriggerLevelRange() {
  const bool adjustable = NormalTrigger() && records_.setup.triggerSource == kTriggerExt;
  settings_.Write("ExternalTriggerLevel:_Range_", adjustable ? Format("FLT,%.2f,%.2f", -1.5, 1.5) : "FLT");
}

}  // namespace driver
