// The IQ trigger board A30 of family B (window and reference tables) and the
// acquisition control word: registers by name, initial values and their
// parts of a setup.
#include <cmath>
#include <optional>

#include "driver/cal_files.h"
#include "driver/value_helpers.h"
#include "familyb/hard.h"
#include "familyb/hard_a20a30.h"
#include "hard_fields.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

using driver::hard::Integer;

namespace {

// These values index kA30Names, kA30Addresses and the A30Registers array in the state, so all of
// them must keep the same order.
enum A30 { kWindowData, kWindowAddr, kReg82, kReg84, kReg88, kRefDataL, kRefAddr, kRefDataH, kReg90 };
constexpr const char* kA30Names[] = {"A30WindowData", "A30WindowAddr", "A30Reg82",    "A30Reg84", "A30Reg88",
                                     "A30RefDataL",   "A30RefAddr",    "A30RefDataH", "A30Reg90"};
constexpr int32_t kA30Addresses[] = {0xF50100, 0xF50102, 0xF50104, 0xF50108, 0xF50110,
                                     0xF50118, 0xF5011A, 0xF5011C, 0xF50120};
constexpr int kEntries = 1024;
constexpr uint8_t kFrameUpdateMax = 1;
constexpr int32_t kAcquisitionControlAddress = 0xFF0000;
// 193 is 0xC1, so the span field in bits 7..5 starts at 6, the code used for 15 and 20 MHz.
constexpr uint16_t kAcquisitionControlInitial = 193;
constexpr uint16_t kSpanShift = 5, kSpanMask = 7u << kSpanShift;
constexpr uint32_t kSettleMs = 100;

// A hexadecimal number trimmed of blanks, none when it is not one.
std::optional<int32_t> Hex(const std::string& text) {
  const std::string trimmed(tavik::Trim(text));
  // Blank text is turned away here, as otherwise a lone "$" would reach the parser.
  if (trimmed.empty()) return std::nullopt;
  // The "$" prefix marks the text as hexadecimal, so "1F" gives 31.
  return tavik::TextToInt("$" + trimmed);
}

}  // namespace

// Records the value and queues the write. Nothing reaches the board until the caller passes the
// list to SendIo, and the order in the list is the order of the writes.
void TA20A30Boards::SetA30(int register_, uint16_t value, std::vector<IoWrite>& writes) {
  st_.A30Registers[register_].Value = value;
  writes.push_back({kA30Addresses[register_], value});
}

RegisterValues TA20A30Boards::BuildA30Values() {
  std::vector<RegisterValueRow> rows;
  for (int r = 0; r < static_cast<int>(std::size(kA30Names)); ++r) {
    // The reader's capture binds to the array element itself, not to this loop variable, so it
    // stays valid as long as the state does.
    A20A30State::A30Register& reg = st_.A30Registers[r];
    rows.push_back({kA30Names[r], [&reg] { return std::to_string(reg.Value); },
                    [this, r](const std::string& v) {
                      std::vector<IoWrite> writes;
                      SetA30(r, static_cast<uint16_t>(Integer(v)), writes);
                      SendIo(writes);
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
    rows.push_back(hard::StepRow(kA30Names[r], reg.Step));
  }
  return RegisterValues(std::move(rows));
}

// Lines "address:value[;comment]"; malformed lines are skipped, a missing
// file fails the load.
void TA20A30Boards::A30LoadWindowTable() {
  // Entries that the file does not mention must be 0, also when the table is loaded again.
  std::fill(std::begin(st_.A30WindowTable), std::end(st_.A30WindowTable), 0u);
  const std::string path = host_.cal.SysFilePath("bh4tbl.txt");
  const auto lines = ReadCalLines(path);
  // FailBoardLoad must not return here, because the loop below dereferences lines.
  if (!lines) FailBoardLoad(host_.log, "cannot read " + path);
  for (const std::string& line : *lines) {
    if (line.empty() || line[0] == ';') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::optional<int32_t> address = Hex(line.substr(0, colon));
    if (!address || *address < 0 || *address >= kEntries) continue;
    std::string value = line.substr(colon + 1);
    // Without a ';', find returns npos and substr keeps the whole text.
    value = value.substr(0, value.find(';'));
    // "1F:7FFFF;note" sets entry 31 to 0x7FFFF. If an address occurs twice, the later line wins.
    if (const std::optional<int32_t> entry = Hex(value)) st_.A30WindowTable[*address] = static_cast<uint32_t>(*entry);
  }
}

void TA20A30Boards::InitA30Board() {
  A30LoadWindowTable();
  for (A20A30State::A30Register& reg : st_.A30Registers) reg = {0, 1};
  st_.A30Registers[kReg82].Value = 6;
  std::vector<IoWrite> writes;
  // The table data and address registers are left out, apart from kRefDataH. The tables themselves
  // are written when a setup with the IQ trigger source is applied.
  for (int r : {kReg82, kReg84, kReg88, kRefDataH, kReg90}) SetA30(r, st_.A30Registers[r].Value, writes);
  SendIo(writes);
  // Without this the first batch would be sent a second time.
  writes.clear();
  // 111 and 108 differ in the two lowest bits, which are raised and then dropped. ApplyA30Setup
  // opens its time-domain load with the same pair.
  SetA30(kReg90, 111, writes);
  SetA30(kReg90, 108, writes);
  SendIo(writes);
}

void TA20A30Boards::InitAcquisitionControl() {
  SendIo({{kAcquisitionControlAddress, 0xC000}, {kAcquisitionControlAddress, 0xC010}});
  if (host_.clock) host_.clock->SleepMs(kSettleMs);
  // Sets the image alone. The register was given 0xC000 and 0xC010 above.
  st_.AcquisitionControlWord = kAcquisitionControlInitial;
}

void TA20A30Boards::ApplyA30Setup(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  // Other trigger sources leave the board as it is. sameMode therefore compares the source too, so
  // returning to the IQ source loads the tables again.
  if (setup.TriggerSource != kSourceIq) return;
  const bool valid = hw.Band != kBandNone;
  const bool sameMode = setup.TriggerDomain == hw.TriggerDomain && setup.TriggerSource == hw.TriggerSource;
  std::vector<IoWrite> writes;
  auto window = [&](auto entryOf) {
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = entryOf(i);
      SetA30(kWindowData, static_cast<uint16_t>(e & 0xFFFF), writes);
      // A 20-bit entry is split: its low 16 bits go to the data register, and its top four join
      // the index in the address word with bit 15 set. Entry 0x7FFFF at index 3 gives data 0xFFFF
      // and address word 0x9C03.
      SetA30(kWindowAddr, static_cast<uint16_t>(0x8000 | (((e >> 16) & 0xF) << 10) | i), writes);
    }
    SetA30(kWindowAddr, 0, writes);
  };
  auto reference = [&](auto referenceOf) {
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t r = referenceOf(i);
      // The reference is sent as 24 bits, the low 16 and then the high 8, followed by the index
      // with bit 15 set.
      SetA30(kRefDataL, static_cast<uint16_t>(r & 0xFFFF), writes);
      SetA30(kRefDataH, static_cast<uint16_t>((r >> 16) & 0xFF), writes);
      SetA30(kRefAddr, static_cast<uint16_t>(0x8000 | i), writes);
    }
    SetA30(kRefAddr, 0, writes);
  };
  if (setup.TriggerDomain == kDomainTime) {
    if (!force && valid && sameMode && setup.InternalTriggerLevel == hw.InternalTriggerLevel) return;
    SetA30(kReg90, 111, writes);
    SetA30(kReg90, 108, writes);
    window([](uint32_t) { return 0x7FFFFu; });
    // Converts dB to a linear power where 0 dB is 0x3FFFFF. -10 dB gives 419430. All entries get
    // this one level.
    const uint32_t level = static_cast<uint32_t>(std::trunc(std::pow(10.0, setup.InternalTriggerLevel / 10.0) * 0x3FFFFF));
    reference([level](uint32_t) { return level; });
    // Both registers get the first value before either gets the second. Bit 15 is set here and
    // clear in the frequency branch, and bits 14..12 rise in the second step.
    for (uint16_t v : {0x8000, 0xF000}) {
      SetA30(kReg84, v, writes);
      SetA30(kReg88, v, writes);
    }
  } else {
    // A mask count of 0 never takes this shortcut, so the tables are then loaded again at each
    // setup.
    if (!force && valid && sameMode && setup.TriggerMaskCount > 0 && setup.TriggerMaskCount == hw.TriggerMaskCount &&
        setup.Bins == hw.Bins)
      return;
    // 47 and 44 are the time-domain pair 111 and 108 with bit 6 cleared.
    SetA30(kReg90, 47, writes);
    SetA30(kReg90, 44, writes);
    window([this](uint32_t i) { return st_.A30WindowTable[i]; });
    // 801 bins give h = 400, so indexes 0 to 400 and 624 to 1023 take the mask, 801 entries in
    // all.
    const uint32_t h = static_cast<uint32_t>(setup.Bins) / 2;
    reference([&setup, h](uint32_t i) -> uint32_t {
      // The bins inside the span: the first h + 1 and the last h.
      if (i < h + 1 || i > kEntries - 1 - h) {
        const double dB = setup.HwTriggerMask[i] + setup.CorrectionTable[i];
        const double r = std::trunc(std::pow(10.0, dB / 10) * 0x7FFFFF);
        // Converting a double outside the uint32_t range is undefined, so it is tested first.
        // Values too large and NaN both become all ones.
        return r >= 0 && r <= 4294967295.0 ? static_cast<uint32_t>(r) : 0xFFFFFFFFu;
      }
      // Bins outside the span get the same reference as a mask of 0 dB.
      return 0x7FFFFF;
    });
    SetA30(kReg84, 0, writes);
    SetA30(kReg88, 0, writes);
    SetA30(kReg84, 0x7000, writes);
    SetA30(kReg88, 0x7000, writes);
  }
  SendIo(writes);
}

// Changes the stored control word without sending it.
void TA20A30Boards::ApplyAcquisitionSpan(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && hw.Band != kBandNone && setup.FrameUpdate == hw.FrameUpdate && CompareCoarse(setup.BBSpan, hw.BBSpan) == 0) return;
  // A span that is not in the list leaves code 0.
  uint16_t bits = 0;
  const std::pair<double, uint16_t> spans[] = {{20e6, 6}, {15e6, 6}, {10e6, 5}, {5e6, 4},
                                               {2e6, 3},  {1e6, 2},  {500e3, 1}};
  for (const auto& [span, code] : spans)
    if (CompareCoarse(setup.BBSpan, span) == 0) bits = code;
  // Must follow the span lookup, because this frame update mode overrides the span and takes the
  // code of the widest one.
  if (setup.FrameUpdate == kFrameUpdateMax) bits = 6;
  // Replaces bits 7..5 and keeps the rest: with the initial 0xC1 and a 5 MHz span, code 4 gives
  // 0x81.
  st_.AcquisitionControlWord =
      static_cast<uint16_t>((st_.AcquisitionControlWord & ~kSpanMask) | (bits << kSpanShift));
}

}  // namespace driver::familyb
