// The baseband board A10 of family B: step amplifier, offset and IFDist
// reference voltages, LCD control and the control register, their initial
// values and the A10 part of a setup. The board variant places the two
// registers.
#include <tuple>

#include "familyb/hard.h"
#include "hard_fields.h"

namespace driver::familyb {

using driver::hard::FieldChoice;
using driver::hard::Integer;

namespace {

// 144 is 0x90. By the field table below, that sets bit 7 (AC coupling) and bit 4 (wide IF band
// width). Zeros elsewhere select 0 dB IQ attenuation, both outputs on and the IF input.
constexpr uint32_t kControlInitial = 144;
constexpr uint32_t kCouplingAcBit = 0x80;
constexpr uint32_t kIqAttShift = 5, kIqAttMask = 3u << kIqAttShift;
constexpr uint32_t kInputMask = 0x03;
constexpr uint32_t kInputIf = 0, kInputIq = 2, kInputBaseband = 3;

// Step amplifier words (bits 7..6) of 0, 10 and 20 dB; IQ attenuator codes of 0 .. 30 dB.
constexpr uint32_t kBbStepWords[] = {0x00, 0x80, 0xC0};
// The index counts 10 dB steps, and the code is the index with its two bits swapped: 10 dB (index
// 1) is code 2 and 20 dB (index 2) is code 1. Code that reads the field back has to undo this
// swap.
constexpr uint32_t kIqAttCodes[] = {0, 2, 1, 3};

// Reference-voltage channels.
constexpr int16_t kIOffsetChannel = 2, kQOffsetChannel = 1, kIfDistChannel = 0;
constexpr int16_t kLcdArgument = 3;

const std::vector<FieldChoice>& ControlChoices() {
  // Built once on the first call and kept for the life of the program, so the rows made from these
  // entries may go on referring to them. In A10ADInput, codes 1 and 3 both read as Baseband, and 3
  // is the code used for writing it.
  static const std::vector<FieldChoice> choices = {
    {"A10IQCoupling", 7, 1, {"DC", "AC"}, {{"AC", 1}}, 0, "AC,DC"},
    {"A10IFBandWidth", 4, 1, {"Narrow", "Wide"}, {{"Wide", 1}}, 0, "Wide,Narrow"},
    {"A10IOutput", 3, 1, {"On", "Off"}, {{"Off", 1}}, 0, "Off,On"},
    {"A10QOutput", 2, 1, {"On", "Off"}, {{"Off", 1}}, 0, "Off,On"},
    {"A10ADInput", 0, 2, {"IF", "Baseband", "IQ", "Baseband"}, {{"IF", 0}, {"IQ", 2}}, 3, "IF,IQ,Baseband"},
  };
  return choices;
}

std::vector<RegisterMeta> HexMeta() { return {{kRangeSuffix, "HEX,0,255"}, {kStepRangeSuffix, "HEX,1,16"}}; }

}  // namespace

void THard::SendA10(int32_t address, uint32_t image) { SendIo({{address, static_cast<uint16_t>(image & 0xFFFF)}}); }

// The index must be 0, 1 or 2, because it picks one of three words without a check. Index and word
// are stored together before the write, so reading A10BbStepAmp reports what was last sent.
void THard::SetBbStepAmp(uint8_t index) {
  rf_->BbStepAmpIndex = index;
  rf_->F50004 = kBbStepWords[index];
  SendA10(host_.variant.a10StepAmpAddress, rf_->F50004);
}

// The readers copy the rf_ pointer now, so it must already point at the board state when this
// runs. The writers capture this, so the rows are tied to this THard object and its address.
RegisterValues THard::BuildA10Values() {
  std::vector<RegisterValueRow> rows;
  HardState* st = rf_;
  rows.push_back({"A10BbStepAmp",
                  [st] {
                    // Bits 7..6 hold 0, 2 or 3 for 0, 10 and 20 dB. SetBbStepAmp does not produce
                    // code 1, which would read as 20.
                    const uint32_t code = (st->F50004 >> 6) & 3;
                    return std::string(code == 0 ? "0" : code == 2 ? "10" : "20");
                  },
                  [this](const std::string& v) {
                    // Text other than "0" and "10" selects 20 dB.
                    SetBbStepAmp(v == "0" ? 0 : v == "10" ? 1 : 2);
                    return kValueWritten;
                  },
                  {{kItemsSuffix, "20,10,0"}, {kRangeSuffix, "INT,0,20"}, {kUnitSuffix, "dB"}}});

  // Values sent on the LCD command or a reference-voltage channel.
  struct Sent {
    // The rows below capture a copy of each entry, so they outlive the loop. The pointers inside
    // lead to the board state. The channel has no effect when lcd is set.
    const char* name;
    int32_t* value;
    uint32_t* step;
    bool lcd;
    int16_t channel;
  };
  for (const Sent& s : {Sent{"A10LcdControl", &st->LcdControl, &st->LcdControlStep, true, 0},
                        Sent{"A10IOffset", &st->IOffset, &st->IOffsetStep, false, kIOffsetChannel},
                        Sent{"A10QOffset", &st->QOffset, &st->QOffsetStep, false, kQOffsetChannel},
                        Sent{"A10IFDist", &st->IFDist, &st->IFDistStep, false, kIfDistChannel}}) {
    rows.push_back({s.name, [s] { return std::to_string(*s.value); },
                    [this, s](const std::string& v) {
                      *s.value = Integer(v);
                      // These values travel over the slave channel instead of an A10 register. The
                      // channel is looked up at each write, not when the rows are built.
                      SlaveChannel& slave = host_.access.Slave();
                      const bool bracket = host_.variant.bracketSerialWrites;
                      // On variants that bracket serial writes, the send must sit between this
                      // clear and the flush below. Other variants send directly.
                      if (bracket) slave.SlaveIOWriteClear();
                      if (s.lcd)
                        slave.SlaveSendLCD(kLcdArgument, static_cast<int16_t>(*s.value));
                      else
                        slave.SlaveSendVRES(s.channel, static_cast<int16_t>(*s.value));
                      if (bracket) slave.SlaveIOWriteFlush();
                      return kValueWritten;
                    },
                    HexMeta()});
    rows.push_back(hard::StepRow(s.name, *s.step));
  }

  rows.push_back({"A10IQATT",
                  [st] {
                    // Undoes the swapped coding of kIqAttCodes: code 2 is 10 dB and code 1 is 20
                    // dB.
                    const uint32_t code = (st->F50006 & kIqAttMask) >> kIqAttShift;
                    return std::string(code == 0 ? "0" : code == 2 ? "10" : code == 1 ? "20" : "30");
                  },
                  [this](const std::string& v) {
                    const uint8_t index = v == "0" ? 0 : v == "10" ? 1 : v == "20" ? 2 : 3;
                    rf_->IqAttIndex = index;
                    // Replaces bits 6..5 and keeps the other control fields. With the initial 0x90
                    // and "20", index 2 gives code 1, so the word becomes 0xB0.
                    rf_->F50006 = (rf_->F50006 & ~kIqAttMask) | (kIqAttCodes[index] << kIqAttShift);
                    SendA10(host_.variant.a10ControlAddress, rf_->F50006);
                    return kValueWritten;
                  },
                  {{kItemsSuffix, "30,20,10,0"}, {kRangeSuffix, "INT,0,30"}, {kUnitSuffix, "dB"}}});
  // The control fields share one word. Each row reads the whole word and hands back a whole word,
  // so a change to one field has to carry the other bits along.
  for (const FieldChoice& field : ControlChoices())
    rows.push_back(hard::ChoiceRow(field, [st] { return st->F50006; }, [this](uint32_t w) {
      rf_->F50006 = w;
      SendA10(host_.variant.a10ControlAddress, w);
    }));
  return RegisterValues(std::move(rows));
}

// Needs a10Values_ to be built already, because the start values go through its rows and so reach
// both the state and the hardware. The names here must match those in BuildA10Values.
void THard::InitA10Board() {
  const std::tuple<const char*, uint32_t*, const char*> initial[] = {{"A10LcdControl", &rf_->LcdControlStep, "255"},
                                                                     {"A10IOffset", &rf_->IOffsetStep, "127"},
                                                                     {"A10QOffset", &rf_->QOffsetStep, "127"},
                                                                     {"A10IFDist", &rf_->IFDistStep, "191"}};
  int32_t status = 0;
  for (const auto& [name, step, value] : initial) {
    *step = 1;
    a10Values_.Set(name, value, status);
  }
  SetBbStepAmp(0);
  rf_->IqAttIndex = 0;
  // The image is set before SendA10Control transmits it. Its attenuator bits are 0, which agrees
  // with the index of 0 stored just above.
  rf_->F50006 = kControlInitial;
  if (host_.variant.a40Reset) host_.variant.a40Reset();
  SendA10Control();
}

// Writes the control image between the variant's hold and release hooks. Either hook may be
// absent, and then that step is skipped.
void THard::SendA10Control() {
  const FamilyBBoardVariant& v = host_.variant;
  if (v.a40Hold) v.a40Hold();
  SendA10(v.a10ControlAddress, rf_->F50006);
  if (v.a40Release) v.a40Release();
}

// host_.hardware must still describe the previously applied setup here, since both steps compare
// against it to decide what to send.
void THard::ApplyA10Setup(bool force, const TSetupRecord& setup) {
  ApplyA10Offsets(force, setup);
  ApplyA10Control(force, setup);
}

// Offsets outside their table leave the offset as it is.
void THard::ApplyA10Offsets(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  CalRecord& cal = host_.cal.Record();
  // Everything counts as changed when forced, when no band has been applied yet, or when the band
  // differs.
  const bool all = force || hw.Band == kBandNone || setup.Band != hw.Band;
  const int32_t level = setup.ReferenceLevel;
  int32_t status = 0;
  if (setup.Band == kBandIq) {
    // With the band and level unchanged, a changed calibration table is still a reason to send the
    // offsets again.
    if (!all && level == hw.ReferenceLevel && !cal.IqOffsetSwitch.Changed) return;
    // Clearing the flag keeps the same table change from triggering another update at the next
    // setup.
    cal.IqOffsetSwitch.Changed = 0;
    // The table has one entry per level step, and entry 0 belongs to level kIqOffsetFirst.
    const int32_t k = level - kIqOffsetFirst;
    if (k >= 0 && k < kIqOffsetEntries) {
      a10Values_.Set("A10IOffset", std::to_string(cal.IqOffsetTableI[k]), status);
      a10Values_.Set("A10QOffset", std::to_string(cal.IqOffsetTableQ[k]), status);
    }
    SetBbStepAmp(0);
  } else if (setup.Band == kBandBaseband) {
    if (!all && level == hw.ReferenceLevel && !cal.DcOffsetSwitch.Changed) return;
    cal.DcOffsetSwitch.Changed = 0;
    const int32_t k = level - kDcOffsetFirst;
    if (k >= 0 && k < kDcOffsetEntries) a10Values_.Set("A10IOffset", std::to_string(cal.DcOffsetTable[k]), status);
    // Low levels get more gain: -22 and below selects 20 dB, -21 to -12 selects 10 dB, and
    // anything higher 0 dB.
    SetBbStepAmp(level <= -22 ? 2 : level <= -12 ? 1 : 0);
  } else {
    // The remaining bands have no offset table, so a band change resets the step amplifier to 0 dB
    // and leaves the offsets alone.
    if (!all) return;
    SetBbStepAmp(0);
  }
}

// Collects the changes in the control image and sends it at most once, so the board does not see
// half-updated combinations of fields.
void THard::ApplyA10Control(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  const bool band = force || hw.Band == kBandNone || setup.Band != hw.Band;
  const bool iq = setup.Band == kBandIq;
  bool any = false;
  if (iq && (band || setup.InputCoupling != hw.InputCoupling)) {
    // InputCoupling 0 means AC and sets bit 7. Outside the IQ band this bit keeps its earlier
    // value.
    rf_->F50006 = (rf_->F50006 & ~kCouplingAcBit) | (setup.InputCoupling == 0 ? kCouplingAcBit : 0);
    any = true;
  }
  if (band || (iq && setup.ReferenceLevel != hw.ReferenceLevel)) {
    const int32_t r = setup.ReferenceLevel;
    // Bands other than IQ get index 3, 30 dB. In IQ the limits are inclusive: -10 gives 0 dB, 0
    // gives 10 dB, 10 gives 20 dB and 11 gives 30 dB. A level of 5 is index 2, code 1, so bits
    // 6..5 become 0x20.
    const uint8_t index = !iq ? 3 : r <= -10 ? 0 : r <= 0 ? 1 : r <= 10 ? 2 : 3;
    rf_->IqAttIndex = index;
    rf_->F50006 = (rf_->F50006 & ~kIqAttMask) | (kIqAttCodes[index] << kIqAttShift);
    any = true;
  }
  if (band) {
    const uint32_t input = setup.Band == kBandBaseband ? kInputBaseband : iq ? kInputIq : kInputIf;
    rf_->F50006 = (rf_->F50006 & ~kInputMask) | input;
    any = true;
  }
  if (any) SendA10Control();
}

}  // namespace driver::familyb
