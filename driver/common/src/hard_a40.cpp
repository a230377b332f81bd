// The digital IF board A40: the DIFP and trigger registers by name (read
// live), its reset, hold, command and text routines, the initial values, and
// the A40 part of a setup with the two IQ-trigger loads and the external
// trigger level DAC.
#include <cmath>
#include <limits>

#include "driver/hard.h"
#include "driver/setup.h"
#include "driver/value_helpers.h"
#include "hard_fields.h"
#include "pci/card_layout.h"
#include "tavik/eng_format.h"

namespace driver {

using hard::FieldChoice;
using hard::Integer;
using hard::Real;
namespace reg = pci::slave_reg;

namespace {

constexpr int32_t kDifpControl = 0x900004;
constexpr int32_t kPhaseLow = 0x900008, kPhaseHigh = 0x90000C;
constexpr int32_t kDecimationLow = 0x900010, kDecimationHigh = 0x900014;
constexpr int32_t kTriggerLevelDac = 0xEB0000;
constexpr int32_t kInitRegister = 0xEF0000;
constexpr int32_t kTriggerControl = static_cast<int32_t>(reg::kAcqControl);
constexpr int32_t kSdramControl = static_cast<int32_t>(reg::kSdramControl);
constexpr uint16_t kA40Run = 0, kA40ResetCode = 1, kA40HoldCode = 2;
constexpr uint16_t kBusy = 0x0001, kReady = 0x0002;
constexpr uint32_t kWaitSeconds = 10;
constexpr uint32_t kResetPollMs = 1, kCommandPollMs = 100, kIdlePollMs = 1;
constexpr size_t kFpgaVersionLength = 130;
constexpr int kTextWords = 64;
constexpr double kTwo32 = 4294967296.0;
constexpr int kBankEntries = 512;
constexpr uint32_t kNeverTriggers = 0xFFFFFFFF;
constexpr double kTimeTriggerScale = 1073741823.0;
constexpr double kMaskTriggerScale = 2281701376.0;

// DIFP control bits that a setup sets.
constexpr uint16_t kManualBit = 1u << 15, kIqInputBit = 1u << 13, kNcoBypassBit = 1u << 1;

struct A40Bit {
  FieldChoice field;
  int32_t address;
};
// The tables are built on first use: the driver builds its units from the
// library's load hook, which may run before this file's static initialisers.
const std::vector<A40Bit>& A40Bits() {
  static const std::vector<A40Bit> bits = {
    {{"A40DifpManCtrl", 15, 1, {"Normal", "Manual"}, {{"Manual", 1}}, 0, "Manual,Normal"}, kDifpControl},
    {{"A40DifpBypassDifp", 14, 1, {"Normal", "Bypass"}, {{"Bypass", 1}}, 0, "Bypass,Normal"}, kDifpControl},
    {{"A40DifpMuxCtrl", 13, 1, {"IF", "IQ"}, {{"IQ", 1}}, 0, "IQ,IF"}, kDifpControl},
    {{"A40DifpBypassHb", 6, 1, {"Normal", "Bypass"}, {{"Bypass", 1}}, 0, "Bypass,Normal"}, kDifpControl},
    {{"A40DifpBypassNco", 1, 1, {"Normal", "Bypass"}, {{"Bypass", 1}}, 0, "Bypass,Normal"}, kDifpControl},
    {{"A40ExternalTriggerSlope", 13, 1, {"Fall", "Rise"}, {{"Rise", 1}}, 0, "Rise,Fall"}, kTriggerControl},
    {{"A40ExternalTriggerOutputSelect", 5, 1, {"Software", "Hardware"}, {{"Hardware", 1}}, 0, "Hardware,Software"},
     kTriggerControl},
    {{"A40SoftwareTrigger", 4, 1, {"NoTrigger", "Trigger"}, {{"Trigger", 1}}, 0, "NoTrigger,Trigger"}, kTriggerControl},
    {{"A40TriggerEnable", 3, 1, {"Enable", "Disable"}, {{"Disable", 1}}, 0, "Disable,Enable"}, kTriggerControl},
    {{"A40HardwareTriggerSelect", 2, 1, {"RTT", "External"}, {{"External", 1}}, 0, "External,RTT"}, kTriggerControl},
    {{"A40TriggerSelect", 1, 1, {"Hardware", "Software"}, {{"Software", 1}}, 0, "Hardware,Software"}, kTriggerControl},
    {{"A40SdramDataSource", 3, 1, {"DIFP", "Counter"}, {{"Counter", 1}}, 0, "Counter,DIFP"}, kSdramControl},
  };
  return bits;
}
const A40Bit& DigitalIqOutputBit() {
  static const A40Bit bit = {{"A40DigitalIqOutput", 0, 1, {"Disable", "Enable"}, {{"Enable", 1}}, 0, "Disable,Enable"},
                             kSdramControl};
  return bit;
}

// The DIFP values that end with the wait for the processor.
bool IsDifpValue(const std::string& name) { return name.rfind("A40Difp", 0) == 0; }

// The low 32 bits of the threshold trunc(10^(dB / 10) * scale).
uint32_t Threshold(double dB, double scale) {
  const double t = std::trunc(std::pow(10.0, dB / 10.0) * scale);
  if (!(t >= 0)) return 0;
  return std::isfinite(t) ? static_cast<uint32_t>(std::fmod(t, kTwo32)) : kNeverTriggers;
}

}  // namespace

uint32_t THard::ReadSlave32(int32_t low, int32_t high) {
  return host_.access.SlaveRead16(low) | (uint32_t{host_.access.SlaveRead16(high)} << 16);
}

void THard::WriteSlave32(int32_t low, int32_t high, uint32_t value) {
  Queue({{low, static_cast<uint16_t>(value)}, {high, static_cast<uint16_t>(value >> 16)}});
}

void THard::DifpDone() {
  if (!withoutDone_) WaitSlaveIdle();
}

// By name the board runs at the rate the A10 control word selects.
const A40Rate& THard::ByNameRate() const {
  const A40Model& model = host_.a40;
  return model.wide && (image_.a10Control & 0x10) != 0 ? *model.wide : model.narrow;
}

// A setup's rate: the wide path's for the RF bands on it and for the bands
// outside the RF section.
const A40Rate& THard::SetupRate(const TSetupRecord& setup) const {
  const A40Model& model = host_.a40;
  const bool wide = !IsRfBand(setup.band) || IfPathOf(setup.band, setup.ifBandWidth) == 1;
  return model.wide && wide ? *model.wide : model.narrow;
}

// ---- Routines ----

void THard::A40Reset() {
  Queue({{reg::kA40Reset, kA40Run}, {reg::kA40Reset, kA40ResetCode}, {reg::kA40Reset, kA40Run}});
  if (!HasAccess()) return;
  Deadline deadline = Deadline::WholeSeconds(host_.clock, kWaitSeconds);
  while (!(host_.access.SlaveRead16(reg::kA40Status) & kReady) && !deadline.Expired()) host_.clock.SleepMs(kResetPollMs);
}

void THard::A40Hold() { Queue({{reg::kA40Reset, kA40Run}, {reg::kA40Reset, kA40HoldCode}}); }

void THard::A40Release() {
  Queue({{reg::kA40Reset, kA40Run}});
  host_.lux.SetIqClockResetPending(true);
}

void THard::A40Command(uint16_t code, uint16_t argument) {
  Queue({{reg::kA40Command, static_cast<uint16_t>((argument << 8) | code)}});
  if (!HasAccess()) return;
  Deadline deadline = Deadline::WholeSeconds(host_.clock, kWaitSeconds);
  while ((host_.access.SlaveRead16(reg::kA40Status) & kBusy) && !deadline.Expired())
    host_.clock.SleepMs(kCommandPollMs);
}

void THard::WaitSlaveIdle() {
  if (!HasAccess()) return;
  host_.access.SlaveWrite16(reg::kDifpUpdate, 1);
  Deadline deadline = Deadline::WholeSeconds(host_.clock, kWaitSeconds);
  while ((host_.access.SlaveRead16(reg::kDifpUpdate) & 1) && !deadline.Expired()) host_.clock.SleepMs(kIdlePollMs);
}

std::string THard::A40ReadText(int block) {
  A40Command(0, 0);
  std::string text;
  const int32_t first = static_cast<int32_t>(reg::kA40Data) + 128 * block;
  for (int i = 0; i < kTextWords; ++i) {
    const uint16_t word = host_.access.SlaveRead16(first + 2 * i);
    if (word == 13 || word == 0) break;
    text += static_cast<char>(word & 0xFF);
  }
  return text;
}

void THard::ReloadA10() {
  A40Hold();
  Queue({{0xE50006, 0x10}});
  A40Release();
}

// ---- Values ----

RegisterValues THard::BuildA40Values() {
  std::vector<RegisterValueRow> rows;
  rows.push_back({"A40DifpDec", [this] { return std::to_string(ReadSlave32(kDecimationLow, kDecimationHigh)); },
                  [this](const std::string& v) {
                    WriteSlave32(kDecimationLow, kDecimationHigh, static_cast<uint32_t>(Integer(v)));
                    DifpDone();
                    return kValueWritten;
                  },
                  {{kItemsSuffix, host_.a40.decimationItems}}});
  rows.push_back({"A40DifpDecSpan",
                  [this] { return SpanTextOf(ByNameRate(), ReadSlave32(kDecimationLow, kDecimationHigh)); },
                  [this](const std::string& v) {
                    WriteSlave32(kDecimationLow, kDecimationHigh, DecimationOfText(ByNameRate(), v));
                    DifpDone();
                    return kValueWritten;
                  },
                  {{kItemsSuffix, {}, [this] { return SpanItems(ByNameRate()); }}, {kUnitSuffix, "Hz"}}});
  rows.push_back({"A40DdsPhaseInc",
                  [this] {
                    const int32_t increment = static_cast<int32_t>(ReadSlave32(kPhaseLow, kPhaseHigh));
                    return tavik::FloatToEng(increment * ByNameRate().clock / kTwo32);
                  },
                  [this](const std::string& v) {
                    // An increment the board cannot take leaves the register as it is.
                    const double increment = std::trunc(Real(v) / ByNameRate().clock * kTwo32);
                    if (!(increment >= static_cast<double>(host_.a40.lowestIncrement) &&
                          increment <= static_cast<double>(host_.a40.highestIncrement)))
                      return kValueRefused;
                    WriteSlave32(kPhaseLow, kPhaseHigh, static_cast<uint32_t>(static_cast<int64_t>(increment)));
                    DifpDone();
                    return kValueWritten;
                  },
                  {{kRangeSuffix, host_.a40.phaseIncrementRange}, {kStepRangeSuffix, "ENG,0.1,1M"}, {kUnitSuffix, "Hz"}}});
  rows.push_back(hard::RealStepRow("A40DdsPhaseInc", image_.a40DdsStep));
  std::vector<const A40Bit*> bits;
  for (const A40Bit& bit : A40Bits()) bits.push_back(&bit);
  if (host_.a40.digitalIqOutput) bits.push_back(&DigitalIqOutputBit());
  for (const A40Bit* b : bits) {
    const A40Bit& bit = *b;
    const int32_t address = bit.address;
    const bool difp = IsDifpValue(bit.field.name);
    rows.push_back(hard::ChoiceRow(
        bit.field, [this, address] { return uint32_t{host_.access.SlaveRead16(address)}; },
        [this, address, difp](uint32_t w) {
          Queue({{address, static_cast<uint16_t>(w)}});
          if (difp) DifpDone();
        }));
  }
  auto& im = image_;
  rows.push_back({"A40FpgaVersion", [&im] { return im.a40FpgaVersion; }, nullptr,
                  {{kItemsSuffix, {}, [&im] { return im.a40FpgaVersion; }}}});
  // Tells that the board carries the newer programmable logic.
  if (host_.a40.ecr30645) rows.push_back({"ECR30645", [] { return std::string("On"); }});
  return RegisterValues(std::move(rows));
}

void THard::InitA40Board() {
  int32_t status = 0;
  a40Values_.Set("A40SdramDataSource", "DIFP", status);
  a40Values_.Set("A40DigitalIqOutput", "Disable", status);
  host_.access.ResetSdram();
  image_.a40FpgaVersion = (A40ReadText(0) + "_" + A40ReadText(2)).substr(0, kFpgaVersionLength);
  Queue({{kInitRegister, 0}, {kInitRegister, 16}});
  host_.clock.SleepMs(100);
  Queue({{kTriggerControl, 0x202D}});
  Queue({{kDifpControl, 0}});
  image_.a40DdsStep = 100000.0;
}

// ---- A setup ----

void THard::ApplyA40Setup(bool forced, TSetupRecord& setup) {
  ApplyIqTrigger(forced, setup);
  ApplyA40Path(forced, setup);
  ApplyA40Tuning(forced, setup);
  ApplyA40Span(forced, setup);
  ApplyA40Frequency(forced, setup);
  ApplyExternalTriggerLevel(forced, setup);
  ApplyLuxBandFlag(forced, setup);
}

bool THard::A40Unchanged(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  return !forced && setup.changeCounter > 0 && setup.changeCounter == hw.changeCounter && setup.bins == hw.bins &&
         setup.triggerDomain == hw.triggerDomain && setup.triggerSource == hw.triggerSource && setup.band == hw.band;
}

void THard::ApplyIqTrigger(bool forced, const TSetupRecord& setup) {
  constexpr uint8_t kSourceIq = 2, kDomainTime = 1;
  if (setup.triggerSource != kSourceIq) return;
  const TSetupRecord& hw = Hw();
  // The residual gain is still that of the previous application here.
  const double r = setup.residualGain;
  const int32_t data = static_cast<int32_t>(reg::kA40Data);
  if (setup.triggerDomain == kDomainTime) {
    if (!forced && setup.internalTriggerLevel == hw.internalTriggerLevel && setup.triggerDomain == hw.triggerDomain &&
        setup.triggerSource == hw.triggerSource)
      return;
    const uint32_t t = Threshold(setup.internalTriggerLevel + r - 2, kTimeTriggerScale);
    Queue({{data, static_cast<uint16_t>(t >> 16)}, {data + 2, static_cast<uint16_t>(t)}});
    A40Command(4, 0);
    A40Command(5, 1);
    return;
  }
  if (A40Unchanged(forced, setup)) return;
  const int32_t h = (1024 - setup.bins) / 2;
  const bool iq = setup.band == kBandIq;
  for (int bank = 0; bank < 2; ++bank) {
    std::vector<SlaveIoWord> words;
    words.reserve(2 * kBankEntries);
    for (int i = 0; i < kBankEntries; ++i) {
      const bool never = bank == 0 ? (i <= h || (iq && i >= 509)) : (i > 511 - h || (iq && i <= 3));
      const int p = bank == 0 ? kBankEntries + i : i;
      const uint32_t t =
          never ? kNeverTriggers
                : Threshold(setup.triggerMask[p] + setup.amplitudeCorrection[p] + r - 2, kMaskTriggerScale);
      words.push_back({data + 4 * i, static_cast<uint16_t>(t >> 16)});
      words.push_back({data + 4 * i + 2, static_cast<uint16_t>(t)});
    }
    Queue(words);
    A40Command(1, static_cast<uint16_t>(bank));
  }
  A40Command(5, 0);
}

void THard::ApplyA40Path(bool forced, const TSetupRecord& setup) {
  if (A40Unchanged(forced, setup)) return;
  uint16_t word = host_.access.SlaveRead16(kDifpControl);
  word &= static_cast<uint16_t>(~(kManualBit | kIqInputBit | kNcoBypassBit));
  if (setup.band == kBandIq) word |= kIqInputBit | kNcoBypassBit;
  Queue({{kDifpControl, word}});
}

void THard::ApplyA40Tuning(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  if (A40Unchanged(forced, setup) && path == IfPathOf(hw.band, hw.ifBandWidth) &&
      CompareCoarse(setup.bbCenterFrequency, hw.bbCenterFrequency) == 0 &&
      CompareCoarse(setup.centerFrequency, hw.centerFrequency) == 0)
    return;
  const A40Rate& rate = SetupRate(setup);
  const double frequency =
      IsRfBand(setup.band) ? -setup.bbCenterFrequency - rate.ifOffset : -setup.centerFrequency;
  // The register holds the increment's low 32 bits.
  const double increment = std::trunc(kTwo32 * frequency / rate.clock);
  const double wrapped = std::fmod(increment, kTwo32);
  const uint32_t word = std::isfinite(wrapped) ? static_cast<uint32_t>(static_cast<int64_t>(wrapped)) : 0;
  WriteSlave32(kPhaseLow, kPhaseHigh, word);
}

void THard::ApplyA40Span(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  if (A40Unchanged(forced, setup) && path == IfPathOf(hw.band, hw.ifBandWidth) &&
      CompareCoarse(setup.span, hw.span) == 0)
    return;
  WriteSlave32(kDecimationLow, kDecimationHigh, DecimationOfSpan(SetupRate(setup), setup.span));
}

void THard::ApplyA40Frequency(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  if (A40Unchanged(forced, setup) && CompareCoarse(setup.span, hw.span) == 0 &&
      CompareCoarse(setup.bbCenterFrequency, hw.bbCenterFrequency) == 0 &&
      CompareCoarse(setup.centerFrequency, hw.centerFrequency) == 0)
    return;
  WaitSlaveIdle();
}

void THard::ApplyExternalTriggerLevel(bool forced, const TSetupRecord& setup) {
  // The DAC's steps above its reset level (20 per volt from -2.5 V).
  constexpr double kTopStep = 100;
  if (!forced && setup.externalTriggerLevel == Hw().externalTriggerLevel) return;
  std::vector<SlaveIoWord> words;
  auto put = [&](uint16_t v) { words.push_back({kTriggerLevelDac, v}); };
  for (uint16_t v : {0xFFFF, 0xFFFB, 0xFFFA}) put(v);
  for (int k = 0; k < 99; ++k) {
    put(0xFFF8);
    put(0xFFFA);
  }
  put(0xFFFB);
  const double n = std::clamp(std::nearbyint(20 * setup.externalTriggerLevel + 50), 0.0, kTopStep);
  for (int k = 0; k < static_cast<int>(std::isnan(n) ? 0 : n); ++k) {
    put(0xFFF9);
    put(0xFFFB);
  }
  put(0xFFFF);
  Queue(words);
}

void THard::ApplyLuxBandFlag(bool forced, const TSetupRecord& setup) {
  if (!forced && setup.band == Hw().band) return;
  host_.lux.SetSwapIQ(setup.band == kBandRf3);
}

}  // namespace driver
