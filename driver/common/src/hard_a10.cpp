// The baseband board A10: step amplifier, offset DACs, LCD control and its
// control word (I/Q attenuator, sampling rate, ADC input), the initial
// values, and the A10 part of a setup.
#include "driver/hard.h"
#include "driver/setup.h"
#include "hard_fields.h"
#include "pci/card_layout.h"

namespace driver {

using hard::FieldChoice;
using hard::Integer;

namespace {

constexpr int32_t kStepAmpAddress = 0xE50004;
constexpr int32_t kControlAddress = 0xE50006;
constexpr uint32_t kHighRateBit = 0x10;
constexpr uint32_t kIqAttMask = 0xE0;
constexpr uint32_t kInputMask = 0x03;
constexpr uint32_t kInputIf = 0, kInputIq = 2, kInputBaseband = 3;

// Baseband step amplifier word of each 10 dB step (bits 7..6).
constexpr uint32_t kBbStepWords[] = {0x00, 0x80, 0xC0};

// The I/Q attenuator bits of a 5 dB index: 5 dB bit 7, 10 dB bit 6, 20 dB bit 5.
uint32_t IqAttBits(uint32_t index) { return ((index & 1) << 7) | ((index & 2) << 5) | ((index & 4) << 3); }

// Built on use: the driver's load hook may run before static initialisers.
FieldChoice RateChoice() { return {"A10ADSamplingRate", 4, 1, {"Low", "High"}, {{"High", 1}}, 0, "High,Low"}; }
FieldChoice InputChoice() {
  return {"A10ADInput", 0, 2, {"IF", "Baseband", "IQ", "Baseband"}, {{"IF", 0}, {"IQ", 2}}, 3, "IF,IQ,Baseband"};
}

std::vector<RegisterMeta> HexMeta() { return {{kRangeSuffix, "HEX,0,255"}, {kStepRangeSuffix, "HEX,1,16"}}; }

}  // namespace

void THard::SetA10StepAmp(uint8_t index) {
  image_.a10BbStepIndex = index;
  image_.a10StepAmpWord = kBbStepWords[index];
  Queue({{kStepAmpAddress, static_cast<uint16_t>(image_.a10StepAmpWord)}});
}

void THard::SetA10Offset(bool i, uint32_t value) {
  (i ? image_.a10IOffset : image_.a10QOffset) = value;
  host_.access.SlaveSendVRES(i ? 2 : 1, static_cast<int16_t>(value));
}

// Every change of the control word is bracketed by the A40 hold.
void THard::WriteA10Control() {
  A40Hold();
  Queue({{kControlAddress, static_cast<uint16_t>(image_.a10Control)}});
  A40Release();
}

RegisterValues THard::BuildA10Values() {
  std::vector<RegisterValueRow> rows;
  auto& im = image_;
  rows.push_back({"A10BbStepAmp", [&im] { return std::to_string(10 * im.a10BbStepIndex); },
                  [this](const std::string& v) {
                    SetA10StepAmp(v == "0" ? 0 : v == "10" ? 1 : 2);
                    return kValueWritten;
                  },
                  {{kItemsSuffix, "20,10,0"}, {kRangeSuffix, "INT,0,20"}, {kUnitSuffix, "dB"}}});
  rows.push_back({"A10LcdControl", [&im] { return std::to_string(static_cast<int32_t>(im.a10LcdControl)); },
                  [this](const std::string& v) {
                    image_.a10LcdControl = static_cast<uint32_t>(Integer(v));
                    host_.access.SlaveSendLCD(3, static_cast<int16_t>(image_.a10LcdControl));
                    return kValueWritten;
                  },
                  HexMeta()});
  rows.push_back(hard::StepRow("A10LcdControl", im.a10LcdControlStep));
  for (const bool i : {true, false}) {
    const char* name = i ? "A10IOffset" : "A10QOffset";
    uint32_t& stored = i ? im.a10IOffset : im.a10QOffset;
    rows.push_back({name, [&stored] { return std::to_string(static_cast<int32_t>(stored)); },
                    [this, i](const std::string& v) {
                      SetA10Offset(i, static_cast<uint32_t>(Integer(v)));
                      return kValueWritten;
                    },
                    HexMeta()});
    rows.push_back(hard::StepRow(name, i ? im.a10IOffsetStep : im.a10QOffsetStep));
  }
  rows.push_back({"A10IQATT", [&im] { return std::to_string(5 * im.a10IqAttIndex); },
                  [this](const std::string& v) {
                    uint8_t index = 7;
                    for (uint8_t k = 0; k < 7; ++k)
                      if (v == std::to_string(5 * k)) index = k;
                    image_.a10IqAttIndex = index;
                    image_.a10Control = (image_.a10Control & ~kIqAttMask) | IqAttBits(index);
                    Queue({{kControlAddress, static_cast<uint16_t>(image_.a10Control)}});
                    return kValueWritten;
                  },
                  {{kItemsSuffix, "35,30,25,20,15,10,5,0"}, {kRangeSuffix, "INT,0,35"}, {kUnitSuffix, "dB"}}});
  rows.push_back(hard::ChoiceRow(RateChoice(), [&im] { return im.a10Control; }, [this](uint32_t w) {
    image_.a10Control = w;
    WriteA10Control();
  }));
  rows.push_back(hard::ChoiceRow(InputChoice(), [&im] { return im.a10Control; }, [this](uint32_t w) {
    image_.a10Control = w;
    Queue({{kControlAddress, static_cast<uint16_t>(w)}});
  }));
  return RegisterValues(std::move(rows));
}

void THard::InitA10Board() {
  int32_t status = 0;
  image_.a10LcdControlStep = 1;
  a10Values_.Set("A10LcdControl", "255", status);
  image_.a10IOffsetStep = 1;
  a10Values_.Set("A10IOffset", "127", status);
  image_.a10QOffsetStep = 1;
  a10Values_.Set("A10QOffset", "127", status);
  SetA10StepAmp(0);
  image_.a10IqAttIndex = 0;
  image_.a10Control = kHighRateBit;
  A40Reset();
  WriteA10Control();
}

void THard::ApplyA10Setup(bool forced, const TSetupRecord& setup) {
  ApplyA10Offsets(forced, setup);
  ApplyA10Control(forced, setup);
}

void THard::ApplyA10Offsets(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const CalRecord& cal = BoardCal().Record();
  const int32_t level = setup.referenceLevel;
  const bool sameLevel = setup.band == hw.band && level == hw.referenceLevel;
  if (setup.band == kBandIq) {
    CalStatus& group = Status(CalGroup::IqOffset);
    if (!forced && sameLevel && !group.changed) return;
    group.changed = 0;
    const size_t step = static_cast<size_t>(level - kIqOffsetFirst);  // refused outside the table
    SetA10Offset(true, static_cast<uint16_t>(cal.iqOffsetI[step]));
    SetA10Offset(false, static_cast<uint16_t>(cal.iqOffsetQ[step]));
    SetA10StepAmp(0);
  } else if (IsRfBand(setup.band)) {
    if (!forced && setup.band == hw.band) return;
    SetA10StepAmp(0);
  } else {
    CalStatus& group = Status(CalGroup::DcOffset);
    if (!forced && sameLevel && !group.changed) return;
    group.changed = 0;
    SetA10Offset(true, static_cast<uint16_t>(cal.dcOffset[static_cast<size_t>(level - kDcOffsetFirst)]));
    SetA10StepAmp(level <= -22 ? 2 : level <= -12 ? 1 : 0);
  }
}

void THard::ApplyA10Control(bool forced, const TSetupRecord& setup) {
  const TSetupRecord& hw = Hw();
  const bool band = forced || setup.band != hw.band;
  const int path = IfPathOf(setup.band, setup.ifBandWidth);
  bool any = false;
  if (band || (setup.band == kBandIq && setup.referenceLevel != hw.referenceLevel)) {
    uint32_t dB = 30;
    if (setup.band == kBandIq) {
      switch (setup.referenceLevel) {
        case 0: dB = 15; break;
        case 5: dB = 20; break;
        case 10: dB = 25; break;
        case 15: dB = 30; break;
        case -10: dB = 5; break;
        case -5: dB = 10; break;
        default: dB = 35;
      }
    }
    image_.a10IqAttIndex = static_cast<uint8_t>(dB / 5);
    image_.a10Control = (image_.a10Control & ~kIqAttMask) | IqAttBits(dB / 5);
    any = true;
  }
  if (band || path != IfPathOf(hw.band, hw.ifBandWidth)) {
    const bool high = !IsRfBand(setup.band) || path == 1;
    image_.a10Control = (image_.a10Control & ~kHighRateBit) | (high ? kHighRateBit : 0);
    any = true;
  }
  if (band) {
    const bool baseband = setup.band == kBandBaseband || setup.band == kBandCal25M;
    const uint32_t input = baseband ? kInputBaseband : setup.band == kBandIq ? kInputIq : kInputIf;
    image_.a10Control = (image_.a10Control & ~kInputMask) | input;
    any = true;
  }
  if (any) WriteA10Control();
}

}  // namespace driver
