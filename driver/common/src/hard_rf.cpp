// The RF down-converter board: registers Rf0 to Rf4 by name, the reference
// DDS and OCXO DAC on the bit-banged Rf4 line, the initial values, and the
// synthesizer, YTO, RF control, CAL/YTF DAC and reference DDS parts of a
// setup.
#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/hard.h"
#include "driver/rf_serial.h"
#include "driver/setup.h"
#include "driver/value_helpers.h"
#include "hard_fields.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"

namespace driver {

using hard::FieldChoice;
using hard::Integer;
using hard::Real;

namespace {

// Drives the RF board through register words kept in image_: a change edits the word there and
// then sends the whole word, while the reference DDS and OCXO DAC go out serially over the Rf4
// line. Two paths lead to the board, named values that read and write single fields as text, and
// ApplyRfSetup, which works out the fields from a setup and the calibration record. The setup
// steps compare with the hardware record, so that record may only be updated after they have all
// run. The attenuator and amplifier indices stored beside the words feed the level calibration and
// must change together with their bits.
constexpr double kMHz = 1e6;
// Bit 15 separates the DAC word from the value shown: word 0x8000 reads as 0.
constexpr uint32_t kDacFlip = 0x8000;
constexpr double kNarrowSpan = 200e3;
// By the field layout below this is LO 345M, wide IF, both local power bits on, the YTO noise
// filter on and PLL gain code 2, with the IF step amplifier and RF attenuator at 0 dB. IF
// attenuator code 0 means 0 dB on a board that counts upwards and 31.0 dB on an inverted one.
constexpr uint32_t kRf2Initial = 0xC30060;
constexpr uint32_t kMaxPullBackWaitMs = 3000;

// Rf2 fields.
constexpr uint32_t kIfAttShift = 26, kIfAttMask = 0x3Fu << kIfAttShift;
constexpr uint32_t kLoFreqBit = 1u << 23, kIfWideBit = 1u << 22;
constexpr uint32_t kIfStepShift = 19, kIfStepMask = 7u << kIfStepShift;
constexpr uint32_t kRefExtBit = 1u << 18;
constexpr uint32_t kLocalPowerBits = 3u << 16;
constexpr uint32_t kLoGainBit = 1u << 14;
constexpr uint32_t kRfAttMask = 0xFu << 10;
constexpr uint32_t kCalBit = 1u << 9;
constexpr uint32_t kBandSelectShift = 7, kBandSelectMask = 3u << kBandSelectShift;
constexpr uint32_t kPllGainShift = 4, kPllGainMask = 3u << kPllGainShift;

// IF step amplifier: code of each 12 dB step.
constexpr uint32_t kIfStepCodes[] = {0, 1, 2, 3, 6, 7};
const char* const kIfStepTexts[] = {"0", "12", "24", "36", "60", "60", "48", "60"};
constexpr const char* kIfStepItems = "60,48,36,24,12,0";

// The tables are built on first use: the driver builds its units from the
// library's load hook, which may run before this file's static initialisers.
const std::vector<FieldChoice>& Rf2Choices() {
  static const std::vector<FieldChoice> choices = {
    {"Rf23LoFreq", 23, 1, {"383M", "345M"}, {{"383M", 0}}, 1, "345M,383M", "Hz"},
    {"Rf2IfBandWidth", 22, 1, {"Narrow", "Wide"}, {{"Wide", 1}}, 0, "Wide,Narrow"},
    {"Rf23LoGain", 14, 1, {"2", "1"}, {{"1", 1}}, 0, "2,1"},
    {"Rf2YtfNoiseFilter", 1, 1, {"On", "Off"}, {{"On", 0}}, 1, "Off,On"},
  };
  return choices;
}

// The RF attenuator bits of each 5 dB unit: bit 10 5 dB, 13 10 dB, 11 20 dB, 12 40 dB.
uint32_t RfAttBits(uint32_t dB) {
  const uint32_t units = dB / 5;
  return ((units & 1) << 10) | ((units & 2) << 12) | ((units & 4) << 9) | ((units & 8) << 9);
}
uint32_t RfAttOfBits(uint32_t word) {
  return 5 * (((word >> 10) & 1) | (((word >> 13) & 1) << 1) | (((word >> 11) & 1) << 2) | (((word >> 12) & 1) << 3));
}

// The attenuator setting of a written text: "0", "5", ..., "70", else 75.
uint32_t RfAttOfText(const std::string& text) {
  // The match is on the exact text, so "35" is found but "35.0" falls through to the largest
  // attenuation.
  for (uint32_t dB = 0; dB <= 70; dB += 5)
    if (text == std::to_string(dB)) return dB;
  return 75;
}

// The IF attenuator in dB of its stored code.
double IfAttOfCode(uint32_t c) { return (c <= 31 ? c : c - 1) * 0.5; }

// The YTO and YTF frequency offsets (MHz) of each RF band.
double YtoOffsetMHz(uint8_t band) { return band == kBandRf2 ? 3921 : band == kBandRf3 ? 4079 : 4231; }

bool Changed(double a, double b) { return CompareCoarse(a, b) != 0; }

}  // namespace

void THard::SendRf(int16_t reg) {
  // Only registers 0 to 3 have a word here; reg indexes this array unchecked.
  const uint32_t words[] = {image_.rf0, image_.rf1, image_.rf2, image_.rf3};
  host_.access.SlaveSendSerial(reg, static_cast<int32_t>(words[reg]));
}

// Changes the image only, so several fields can be gathered before one SendRf(2). Bits outside the
// mask are dropped.
void THard::SetRf2Field(uint32_t mask, uint32_t bits) { image_.rf2 = (image_.rf2 & ~mask) | (bits & mask); }

// Settings above 31 skip code 32; the code is inverted unless the board
// counts attenuation upwards.
void THard::SetIfAttenuatorIndex(int index) {
  // The index counts 0.5 dB steps from 0 to 62. Index 20 (10 dB) is stored as 20 on an upward
  // counting board and as 43 on an inverted one; index 32 becomes code 33.
  const auto b = static_cast<uint32_t>(index);
  const uint32_t code = (b > 31 ? b + 1 : b) & 63;
  SetRf2Field(kIfAttMask, (BoardCal().Record().ifAttPositive ? code : code ^ 63) << kIfAttShift);
  SendRf(2);
}

uint16_t THard::DacWord(double code) { return OffsetBinaryDac(code); }

// ---- Rf4: the reference DDS and the OCXO DAC ----

RfSerialLine THard::Rf4() {
  // The line calls back into this object and must not outlive it.
  return {[this](uint8_t state) { Rf4Line(state); }};
}

void THard::RefDdsInit() { driver::RefDdsInit(Rf4()); }

void THard::SetRefDdsFrequency(double hz) {
  image_.refDdsFrequency = hz;
  RefDdsFrequency(Rf4(), hz);
}

void THard::SetOcxoDac(int32_t value) {
  // Kept as the plain value, not as the DAC word; the named value casts it back to signed, so a
  // negative setting reads back as written.
  image_.ocxoDac = static_cast<uint32_t>(value);
  RfSerialWord16(Rf4(), DacWord(value));
}

// ---- YTF ----

void THard::RfWriteYtfDac(int64_t value) {
  // The CAL DAC shares the register, so its high half is carried along unchanged.
  image_.rf3 = (image_.rf3 & 0xFFFF0000u) | DacWord(static_cast<double>(value));
  SendRf(3);
  // The wait follows each write made here, so a pull-back costs seven waits: 700 ms at the initial
  // setting of 100 ms.
  if (image_.ytfPullBackWait != 0) host_.clock.SleepMs(image_.ytfPullBackWait);
}

void THard::YtfPullBack() {
  // Swings the DAC three times between its two codes and ends on 0; the caller must write the
  // wanted code afterwards.
  for (int64_t v : {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0}) RfWriteYtfDac(v);
}

// ---- Values ----

RegisterValues THard::BuildRfValues() {
  std::vector<RegisterValueRow> rows;
  auto& im = image_;
  rows.push_back({"Rf0YtoDac", [&im] { return std::to_string((im.rf0 & 0xFFFF) ^ kDacFlip); },
                  [this](const std::string& v) {
                    image_.rf0 = (image_.rf0 & ~0xFFFFu) | ((static_cast<uint32_t>(Integer(v)) & 0xFFFF) ^ kDacFlip);
                    SendRf(0);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
  rows.push_back(hard::StepRow("Rf0YtoDac", im.rf0Step));

  // Rf1: N, L and M count down from 256, 64 and 256.
  struct Divider {
    const char* name;
    uint32_t shift, mask, top;
    uint32_t* step;
    const char* range;
  };
  for (const Divider& d : {Divider{"Rf1N", 16, 0xFF, 256, &im.nStep, "INT,41,75"},
                           Divider{"Rf1L", 8, 0x3F, 64, &im.lStep, "INT,12,37"},
                           Divider{"Rf1M", 0, 0xFF, 256, &im.mStep, "INT,5,45"}}) {
    // The counters hold top minus the divider: N = 60 is stored as 196 and reads back as 256 -
    // 196. The row copies d because the loop's list is temporary, while the step pointer refers to
    // the lasting image.
    rows.push_back({d.name, [&im, d] { return std::to_string(d.top - ((im.rf1 >> d.shift) & d.mask)); },
                    [this, d](const std::string& v) {
                      const uint32_t field = (d.top - static_cast<uint32_t>(Integer(v))) & d.mask;
                      // The L step code in bits 14 and 15 lies outside all three masks and
                      // survives a divider write.
                      image_.rf1 = (image_.rf1 & ~(d.mask << d.shift)) | (field << d.shift);
                      SendRf(1);
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kRangeSuffix, d.range}, {kStepRangeSuffix, "INT,1,1"}})});
    rows.push_back(hard::StepRow(d.name, *d.step));
  }
  rows.push_back(hard::ChoiceRow(hard::LStepChoice(), [&im] { return im.rf1; }, [this](uint32_t w) {
    image_.rf1 = w;
    SendRf(1);
  }));

  // Rf2.
  const uint8_t* positive = &BoardCal().Record().ifAttPositive;
  rows.push_back({"Rf2IfAtt",
                  [&im, positive] {
                    const uint32_t stored = (im.rf2 & kIfAttMask) >> kIfAttShift;
                    return tavik::FormatFloat("0.0", IfAttOfCode(*positive ? stored : stored ^ 63));
                  },
                  [this](const std::string& v) {
                    // The bounds keep llrint in range, and NaN, which passes through clamp,
                    // becomes 0 on the next line. A text of 10.3 doubles to 20.6 and rounds to
                    // index 21, which is 10.5 dB.
                    const double twice = std::clamp(2 * Real(v), -1e9, 1e9);
                    const auto halves = static_cast<uint32_t>(std::llrint(std::isnan(twice) ? 0 : twice));
                    SetIfAttenuatorIndex(static_cast<int>(halves));
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kItemsSuffix, ""}, {kRangeSuffix, "FLT,0.0,31.0"}, {kUnitSuffix, "dB"}})});
  // The item list is built at run time and replaces the empty text above, so the items entry must
  // stay first in that list.
  rows.back().meta[0].text = hard::HalfDbItems();
  rows.push_back({"Rf2IfStepAmp", [&im] { return std::string(kIfStepTexts[(im.rf2 & kIfStepMask) >> kIfStepShift]); },
                  [this](const std::string& v) {
                    // Index 5 serves both "60" and any text that matches none of the smaller
                    // steps.
                    uint8_t index = 5;
                    for (uint8_t k = 0; k < 5; ++k)
                      if (v == std::to_string(12 * k)) index = k;
                    image_.ifStepIndex = index;
                    SetRf2Field(kIfStepMask, kIfStepCodes[index] << kIfStepShift);
                    SendRf(2);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kItemsSuffix, kIfStepItems}, {kRangeSuffix, "INT,0,60"}, {kUnitSuffix, "dB"}})});
  rows.push_back({"Rf2RfAtt", [&im] { return std::to_string(RfAttOfBits(im.rf2)); },
                  [this](const std::string& v) {
                    const uint32_t dB = RfAttOfText(v);
                    // The level calibration looks up its attenuator and flatness tables by this
                    // index, so it has to follow the register bits.
                    image_.rfAttIndex = static_cast<uint8_t>(dB / 5);
                    SetRf2Field(kRfAttMask, RfAttBits(dB));
                    SendRf(2);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kItemsSuffix, "75,70,65,60,55,50,45,40,35,30,25,20,15,10,5,0"},
                        {kRangeSuffix, "INT,0,75"},
                        {kUnitSuffix, "dB"}})});
  for (const auto* choices : {&Rf2Choices(), &hard::CommonRf2Choices()})
    for (const FieldChoice& field : *choices)
      rows.push_back(hard::ChoiceRow(field, [&im] { return im.rf2; }, [this](uint32_t w) {
      // The writer receives the complete word with one field replaced, so the other fields go out
      // as they were.
      image_.rf2 = w;
      SendRf(2);
    }));

  // Rf3: CAL DAC in the high half, YTF DAC in the low half.
  rows.push_back({"Rf3CalDac", [&im] { return std::to_string((im.rf3 >> 16) ^ kDacFlip); },
                  [this](const std::string& v) {
                    // Replaces the high half only; the YTF DAC in the low half is resent as it
                    // stands.
                    image_.rf3 = (image_.rf3 & 0xFFFF) | (uint32_t{DacWord(Integer(v))} << 16);
                    SendRf(3);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
  rows.push_back(hard::StepRow("Rf3CalDac", im.calDacStep));
  rows.push_back({"Rf3YtfDac", [&im] { return std::to_string((im.rf3 & 0xFFFF) ^ kDacFlip); },
                  [this](const std::string& v) {
                    image_.rf3 = (image_.rf3 & 0xFFFF0000u) | DacWord(Integer(v));
                    SendRf(3);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
  rows.push_back(hard::StepRow("Rf3YtfDac", im.ytfDacStep));
  rows.push_back({"Rf3YtfPullBackWait", [&im] { return std::to_string(im.ytfPullBackWait); },
                  [&im](const std::string& v) {
                    // Kept within its range: every YTF write waits this long.
                    im.ytfPullBackWait = static_cast<uint32_t>(std::clamp<int32_t>(Integer(v), 0, kMaxPullBackWaitMs));
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "INT,0,3000"}, {kStepRangeSuffix, "INT,1,100"}, {kUnitSuffix, "ms"}})});
  rows.push_back(hard::StepRow("Rf3YtfPullBackWait", im.ytfPullBackWaitStep));

  // Rf4.
  rows.push_back({"Rf4RefDdsInit", nullptr, [this](const std::string&) {
                    RefDdsInit();
                    return kValueWritten;
                  }});
  rows.push_back({"Rf4RefDdsFreq", [&im] { return tavik::FloatToEng(im.refDdsFrequency); },
                  [this](const std::string& v) {
                    SetRefDdsFrequency(Real(v));
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "ENG,0,70M"}, {kStepRangeSuffix, "ENG,0.1,10M"}, {kUnitSuffix, "Hz"}})});
  rows.push_back(hard::RealStepRow("Rf4RefDdsFreq", im.refDdsFrequencyStep));
  rows.push_back({"Rf4OcxoDac", [&im] { return std::to_string(static_cast<int32_t>(im.ocxoDac)); },
                  [this](const std::string& v) {
                    SetOcxoDac(Integer(v));
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
  rows.push_back(hard::StepRow("Rf4OcxoDac", im.ocxoDacStep));
  // The scan supplies the write's result itself instead of a fixed kValueWritten.
  rows.push_back({"RfSyntheScan", nullptr, [this](const std::string& v) { return SyntheScan(Integer(v)); }});
  return RegisterValues(std::move(rows));
}

// ---- Initial values ----

void THard::InitRfBoard() {
  int32_t status = 0;
  auto set = [&](const char* name, const std::string& value) { rfValues_.Set(name, value, status); };
  image_.rf0Step = 1;
  set("Rf0YtoDac", "0");
  image_.nStep = image_.lStep = image_.mStep = 1;
  // These figures must agree with the control word sent below, whose IF step and RF attenuator
  // bits are 0.
  image_.residualIfGain = 0;
  image_.ifBoost = 0.0;
  image_.ifStepIndex = 0;
  image_.rfAttIndex = 0;
  image_.rf2 = kRf2Initial;
  SendRf(2);
  image_.calDacStep = 1;
  set("Rf3CalDac", "0");
  image_.ytfDacStep = 1;
  // Leaves the YTF DAC at 0, so the working value has to be written after it.
  YtfPullBack();
  set("Rf3YtfDac", "32768");
  image_.ytfPullBackWaitStep = 1;
  set("Rf3YtfPullBackWait", "100");
  RefDdsInit();
  image_.refDdsFrequencyStep = 1000.0;
  set("Rf4RefDdsFreq", "43.125e6");
  image_.ocxoDacStep = 1;
  set("Rf4OcxoDac", std::to_string(BoardCal().Record().ocxoDac));
}

// ---- A setup ----

void THard::ApplyRfSetup(bool forced, const TSetupRecord& setup) {
  SetSyntheDividers(forced, setup);
  SetYtoDac(forced, setup);
  ApplyRfControl(forced, setup);
  ApplyCalYtfDacs(forced, setup);
  ApplyRefDds(forced, setup);
}

std::array<int32_t, 4> THard::CalDacs() const {
  // The first index is the IF path and the second the gain slot; comparing all four catches a
  // change in a path that is not in use.
  const auto& gains = BoardCal().Record().gains;
  return {gains[0][0].calDac, gains[0][1].calDac, gains[1][0].calDac, gains[1][1].calDac};
}

// The CAL DAC values count as changed until the synthesizer path took them;
// the gain group's flag is left to the level calibration that follows.
bool THard::SyntheUnchanged(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  // Each of the three users clears only its own flag. A changed synthesizer table therefore reruns
  // just the dividers, a changed YTO group the dividers and the YTO, and a changed YTF group all
  // three. Until an RF setup has been applied, calDacsApplied_ is false and nothing counts as
  // unchanged.
  return !forced && setup.band == hw.band && !Changed(setup.dcCenterFrequency, hw.dcCenterFrequency) &&
         !Status(CalGroup::Synthe).changed && !Status(CalGroup::Yto).changed && !Status(CalGroup::Ytf).changed &&
         calDacsApplied_ && appliedCalDacs_ == CalDacs();
}

void THard::SetSyntheDividers(bool forced, const TSetupRecord& setup) {
  if (!IsRfBand(setup.band) || SyntheUnchanged(forced, setup)) return;
  Status(CalGroup::Synthe).changed = 0;
  // The tables hold one entry per MHz, so 1234.4 MHz uses entry 1234.
  const double mhz = std::nearbyint(setup.dcCenterFrequency / kMHz);
  // Applied setups lie inside the tables; anything else stays at the edge.
  const size_t f = static_cast<size_t>(std::clamp(mhz, 0.0, double(kSyntheEntries - 1)));
  image_.syntheFrequency = static_cast<uint32_t>(f);
  const size_t table = setup.band == kBandRf2 ? 1 : setup.band == kBandRf3 ? 2 : 0;
  const auto& entry = BoardCal().Record().synthe[table][f];
  // An entry holds L, M, N and the L step, in that order.
  const uint32_t l = entry[0], m = entry[1], n = entry[2];
  const uint32_t lStepCode = entry[3] == 16 ? 0 : entry[3] == 25 ? 1 : entry[3] == 20 ? 2 : 3;
  // Uses the same count-down form as the named values. N = 50, M = 20, L = 30 with step 25 gives
  // 0xCE, code 1, 0x22 and 0xEC, together 0xCE62EC.
  image_.rf1 = (((256 - n) & 0xFF) << 16) | (lStepCode << 14) | (((64 - l) & 0x3F) << 8) | ((256 - m) & 0xFF);
  SendRf(1);
}

void THard::SetYtoDac(bool forced, const TSetupRecord& setup) {
  if (!IsRfBand(setup.band) || SyntheUnchanged(forced, setup)) return;
  Status(CalGroup::Yto).changed = 0;
  const CalRecord& cal = BoardCal().Record();
  // The calibration line is in MHz of the YTO: an RF2 setup at 1000 MHz is evaluated at 4921 MHz.
  const double code = std::floor(cal.ytoOffset + cal.ytoGain * (setup.dcCenterFrequency / kMHz + YtoOffsetMHz(setup.band)));
  // The negated comparison also catches NaN. The flag is only raised here; the word is still
  // formed and sent.
  if (!(std::fabs(code) <= std::numeric_limits<int32_t>::max())) codeOverflow_ = true;
  image_.rf0 = DacWord(code);
  SendRf(0);
}

// Gathers the fields whose inputs changed in the image and sends the word once at the end, so the
// board does not see a half-updated combination.
void THard::ApplyRfControl(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const bool rf = IsRfBand(setup.band);
  const bool band = forced || setup.band != hw.band;
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  const bool narrow = CompareCoarse(setup.span, kNarrowSpan) >= 0;
  bool any = false;

  if (rf && (band || setup.referenceLevel != hw.referenceLevel || setup.rfAtt != hw.rfAtt)) {
    const int32_t d = setup.referenceLevel - setup.rfAtt;
    // Each step down in d adds 12 dB of amplification. With reference level -20 and no
    // attenuation, d = -20 picks index 3 (36 dB) and leaves a residual of -20 + 36 - 4 = 12.
    const uint8_t index = d >= 12 ? 0 : d >= 0 ? 1 : d >= -12 ? 2 : d >= -24 ? 3 : d >= -36 ? 4 : 5;
    SetRf2Field(kIfStepMask, kIfStepCodes[index] << kIfStepShift);
    image_.ifStepIndex = index;
    // Indices 1 to 4 keep the residual between 8 and 19. At index 5 it drops below 8 once d is
    // under -48, and the level calibration then counts the shortfall against the boost.
    image_.residualIfGain = d + 12 * index - 4;
    // A boost from SetIfBoost belongs to the old gain split and ends here.
    image_.ifBoost = 0;
    any = true;
  }
  if (band || path != IfPathOf(hw.band, hw.ifBandWidth)) {
    // Both bits move together: non-RF bands and IF path 1 read as 345M and Wide, the other RF case
    // as 383M and Narrow.
    SetRf2Field(kLoFreqBit | kIfWideBit, !rf || path == 1 ? kLoFreqBit | kIfWideBit : 0);
    any = true;
  }
  if (forced || setup.referenceOsc != hw.referenceOsc) {
    SetRf2Field(kRefExtBit, setup.referenceOsc == 1 ? kRefExtBit : 0);
    any = true;
  }
  if (band) {
    SetRf2Field(kLocalPowerBits, setup.band == kBandRf1 || setup.band == kBandCal100M ? kLocalPowerBits : 0);
    any = true;
  }
  if (forced || Changed(setup.span, hw.span)) {
    SetRf2Field(kLoGainBit, narrow ? kLoGainBit : 0);
    // The two gains move in opposite directions: with the LO gain bit set, Rf23LoGain reads 1 and
    // Rf2PllGain reads 2, otherwise the values are swapped.
    SetRf2Field(kPllGainMask, (narrow ? 1u : 2u) << kPllGainShift);
    any = true;
  }
  const bool baseband = setup.band == kBandBaseband || setup.band == kBandCal25M;
  // Baseband derives the attenuator from the reference level, RF from the requested attenuation. A
  // band that is neither keeps the bits and the index it had.
  if ((baseband && (band || setup.referenceLevel != hw.referenceLevel)) || (rf && (band || setup.rfAtt != hw.rfAtt))) {
    uint32_t dB = 30;
    if (baseband) {
      switch (setup.referenceLevel) {
        case 0: dB = 10; break;
        case 5: dB = 15; break;
        case 10: dB = 20; break;
        case 15: dB = 25; break;
        case -30: case -20: case -10: dB = 0; break;
        case -25: case -15: case -5: dB = 5; break;
        // Levels not listed, such as 20, take 30 dB.
        default: dB = 30;
      }
    } else {
      // Values the attenuator cannot set exactly, such as 12 or -5, go to the full 75 dB, as with
      // an unknown text in the named value.
      dB = setup.rfAtt >= 0 && setup.rfAtt <= 70 && setup.rfAtt % 5 == 0 ? static_cast<uint32_t>(setup.rfAtt) : 75;
    }
    SetRf2Field(kRfAttMask, RfAttBits(dB));
    image_.rfAttIndex = static_cast<uint8_t>(dB / 5);
    any = true;
  }
  if (band) {
    SetRf2Field(kCalBit, setup.band == kBandCal25M || setup.band == kBandCal100M ? kCalBit : 0);
    // The codes match the texts of Rf2BandSelect: 0 is Band1, 3 is Band23 and 1 is Band0.
    const uint32_t select = setup.band == kBandRf1 || setup.band == kBandCal100M ? 0
                            : setup.band == kBandRf2 || setup.band == kBandRf3  ? 3
                                                                                 : 1;
    SetRf2Field(kBandSelectMask, select << kBandSelectShift);
    any = true;
  }
  if (any) SendRf(2);
}

void THard::ApplyCalYtfDacs(bool forced, const TSetupRecord& setup) {
  if (SyntheUnchanged(forced, setup)) return;
  const CalRecord& cal = BoardCal().Record();
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  const bool calSource = setup.band == kBandCal25M || setup.band == kBandCal100M;
  // Bands without a calibration source get a CAL DAC value of 0.
  const int32_t calDac = calSource ? cal.gains[path][BandIndex(setup.band)].calDac : 0;
  // Set before any YTF write below, so the pull-back words already carry the new CAL DAC value.
  image_.rf3 = (image_.rf3 & 0xFFFF) | (uint32_t{DacWord(calDac)} << 16);
  // Returns before the marks below are updated, so a pending YTF or CAL DAC change is still there
  // for the next RF setup.
  if (!IsRfBand(setup.band)) {
    SendRf(3);
    return;
  }
  Status(CalGroup::Ytf).changed = 0;
  appliedCalDacs_ = CalDacs();
  calDacsApplied_ = true;
  const bool yig = setup.band == kBandRf2 || setup.band == kBandRf3;
  const uint8_t hwBand = Hw().band;
  // Only entry from a band other than RF2 and RF3 needs the full swing; a move between those two
  // skips it.
  if (yig && hwBand != kBandRf2 && hwBand != kBandRf3) YtfPullBack();
  // A new centre is approached from DAC value 0, including the wait, before the final code goes
  // out.
  if (yig && Changed(setup.centerFrequency, Hw().centerFrequency)) RfWriteYtfDac(0);
  if (yig) {
    // The filter has its own offsets, separate from the YTO's: RF3 at 1000 MHz is evaluated at
    // 5500 MHz.
    const double mhz = setup.dcCenterFrequency / kMHz + (setup.band == kBandRf2 ? 3500 : 4500);
    const double code = std::floor(cal.ytfOffset + cal.ytfGain * mhz);
    if (!(std::fabs(code) <= std::numeric_limits<int32_t>::max())) codeOverflow_ = true;
    image_.rf3 = (image_.rf3 & 0xFFFF0000u) | DacWord(code);
  }
  // RF bands other than RF2 and RF3 get here with the YTF half unchanged. This last send has no
  // wait after it.
  SendRf(3);
}

void THard::ApplyRefDds(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  // The frequency depends only on band and IF path, so nothing else is compared.
  if (!forced && setup.band == hw.band && path == IfPathOf(hw.band, hw.ifBandWidth)) return;
  int32_t status = 0;
  // Written by name so that the stored frequency and the DDS stay in step: RF bands on IF path 0
  // use 47.875 MHz, the rest the initial 43.125 MHz.
  rfValues_.Set("Rf4RefDdsFreq", IsRfBand(setup.band) && path == 0 ? "47.875e6" : "43.125e6", status);
}

}  // namespace driver
