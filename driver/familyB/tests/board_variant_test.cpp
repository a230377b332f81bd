// The board variant record decides where the A10 registers sit, which IF
// step amplifier thresholds and span the RF control word follows, whether
// the queue brackets the serial and reference-voltage writes, the divider
// ranges and further RF names; the defaults are the MZR410/MZR460 boards.
#include "familyb/board_variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "familyb/hard.h"
#include "hard_fixture.h"

namespace driver::familyb {
namespace {

constexpr uint16_t kFlushCommand = 11;

struct VariantCase {
  const char* label;
  FamilyBBoardVariant variant;
  // What the card and the names show.
  uint8_t ifStepAmpIndex;
  int32_t ifLevelRemainder;
  const char* pllGain;
  int flushes;  // of one reference DDS write and one LCD write
  const char* rf1NRange;
};

class FamilyBBoardVariantTest : public FamilyBHardTest {};

TEST_F(FamilyBBoardVariantTest, VariantRecordMovesRegistersThresholdsAndSpan) {
  const VariantCase cases[] = {
    {"default", FamilyBBoardVariant{}, 0, 1, "1", 2, "INT,50,75"},
    {"ktv", Ktv460BoardVariant(), 1, 11, "1", 2, "INT,50,75"},
    {"new board", NewBoardLike(), 0, 1, "2", 0, "INT,41,75"},
  };
  const std::vector<uint32_t> addresses = {0xf50004, 0xf50006, 0xf10004, 0xf10006, 0xe50004, 0xe50006};
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.label);
    const FamilyBBoardVariant& v = c.variant;
    hard.reset();
    *hardware = TSetupRecord{};
    card->ClearRecords();
    hard = MakeHard(v);
    ASSERT_TRUE(hard->CreatedState());
    // Initialisation sends both A10 registers to the variant's addresses only.
    for (uint32_t address : addresses) {
      const bool own = address == static_cast<uint32_t>(v.a10StepAmpAddress) ||
                       address == static_cast<uint32_t>(v.a10ControlAddress);
      EXPECT_EQ(WritesTo(address).empty(), !own) << std::hex << address;
    }
    card->ClearRecords();
    ASSERT_EQ(hard->SetHWValue("A10IQATT", "10"), 0);
    ASSERT_EQ(WritesTo(v.a10ControlAddress).size(), 1u);
    EXPECT_EQ(WritesTo(v.a10ControlAddress)[0] & 0x60, 0x40);

    // Band RF at reference level 0 and no RF attenuation: b = -5. The span
    // is narrow (PLL gain "2"), the baseband span wide (PLL gain "1").
    TSetupRecord setup = RfSetup();
    setup.RFAtt = 0;
    setup.Span = 100e3;
    hard->ApplySetup(false, setup);
    EXPECT_EQ(hard->Rf().IfStepAmpIndex, c.ifStepAmpIndex);
    EXPECT_EQ(hard->Rf().IfLevelRemainder, c.ifLevelRemainder);
    EXPECT_EQ(Get("Rf2PllGain"), c.pllGain);
    // Band RF2 uses the same thresholds in every variant.
    TSetupRecord rf2 = setup;
    rf2.Band = kBandRf2;
    hard->ApplySetup(false, rf2);
    EXPECT_EQ(hard->Rf().IfStepAmpIndex, 1u);

    card->ClearRecords();
    ASSERT_EQ(hard->SetHWValue("Rf4RefDdsFreq", "43.125M"), 0);
    ASSERT_EQ(hard->SetHWValue("A10LcdControl", "7"), 0);
    int flushes = 0;
    for (const pci::SlaveCommand& command : card->Commands()) flushes += command.code == kFlushCommand;
    EXPECT_EQ(flushes, c.flushes);
    EXPECT_FALSE(Serial(4).empty());

    EXPECT_EQ(Get("Rf1N:_Range_"), c.rf1NRange);
    EXPECT_EQ(Get("Rf1M:_Range_"), v.rf1MRange);
    EXPECT_EQ(Get("Rf3YtfPullBackWait"), v.extraRfRows.empty() ? "" : "100");
  }
}

TEST_F(FamilyBBoardVariantTest, NewBoardSetKeepsTheYtfWaitAndShiftsTheOcxoWord) {
  auto values = std::make_shared<NewBoardRfValues>();
  SlaveChannel& slave = access->Slave();
  hard.reset();
  card->ClearRecords();
  clock.slept.clear();
  hard = MakeHard(NewBoardVariant({values, [&slave](uint8_t state) { slave.SlaveSendSerial(4, state); }, &clock,
                                   [] { return uint16_t{1000}; }}));
  ASSERT_TRUE(hard->CreatedState());
  // Initialisation: the YTF DAC exercised (no wait yet), then at mid-scale
  // with a wait of 100 ms; the OCXO DAC at its calibrated word.
  std::vector<uint32_t> ytf;
  for (uint32_t word : Serial(3)) ytf.push_back(word & 0xFFFF);
  // The first word is the CAL DAC's write, before the YTF half is set.
  EXPECT_EQ(ytf, (std::vector<uint32_t>{0, 0x8000, 0x7FFF, 0x8000, 0x7FFF, 0x8000, 0x7FFF, 0x8000, 0x0000}));
  EXPECT_EQ(Get("Rf3YtfDac"), "32768");
  EXPECT_EQ(Get("Rf3YtfPullBackWait"), "100");
  EXPECT_EQ(Get("Rf3YtfPullBackWait:_Step_"), "1");
  EXPECT_EQ(Get("Rf4OcxoDac"), "1000");
  EXPECT_EQ(Get("Rf4OcxoDac:_Step_"), "1");
  EXPECT_EQ(Get("Rf4RefDdsFreq"), "47.875M");
  // A second initialisation waits 100 ms more after each of the seven
  // exercise writes.
  const auto waits = [this] { return std::count(clock.slept.begin(), clock.slept.end(), 100u); };
  const auto first = waits();
  clock.slept.clear();
  hard->InitBoards();
  EXPECT_EQ(waits() - first, 7);
  EXPECT_EQ(Get("Rf1N:_Range_"), "INT,41,75");
  EXPECT_EQ(Get("Rf1M:_Range_"), "INT,5,45");
  EXPECT_FALSE(WritesTo(0xe50004).empty());
  EXPECT_FALSE(WritesTo(0xe50006).empty());
  EXPECT_TRUE(WritesTo(0xf50006).empty());

  card->ClearRecords();
  ASSERT_EQ(hard->SetHWValue("Rf4OcxoDac", "4660"), 0);
  EXPECT_EQ(Get("Rf4OcxoDac"), "4660");
  EXPECT_EQ(values->ocxoDac, 4660);
  // 0x1234 in offset binary, most significant bit first: two states a bit
  // (0x41/0x45, plus 2 for a one), then 0x45, 0x44, 0x41.
  const std::vector<uint32_t> states = Serial(4);
  ASSERT_EQ(states.size(), 35u);
  uint16_t word = 0;
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(states[2 * k] & ~2u, 0x41u);
    EXPECT_EQ(states[2 * k + 1], states[2 * k] | 4u);
    word = static_cast<uint16_t>((word << 1) | ((states[2 * k] >> 1) & 1));
  }
  EXPECT_EQ(word, 0x1234 ^ 0x8000);
  EXPECT_EQ(std::vector<uint32_t>(states.end() - 3, states.end()), (std::vector<uint32_t>{0x45, 0x44, 0x41}));
  card->ClearRecords();
  hard->SetHWValue("Rf4OcxoDac", "70000");
  EXPECT_EQ(Serial(4).size(), 35u);
  EXPECT_EQ(Serial(4)[0], 0x41u) << "out of range: 0x7FFF";

  struct Case {
    const char* name;
    const char* written;
    const char* reads;
  };
  for (const Case& c : {Case{"Rf3YtfPullBackWait", "250", "250"}, Case{"Rf3YtfPullBackWait", "5000", "3000"},
                        Case{"Rf3YtfPullBackWait", "-3", "0"}, Case{"Rf3YtfPullBackWait:_Step_", "10", "10"},
                        Case{"Rf4OcxoDac:_Step_", "4096", "4096"}}) {
    card->ClearRecords();
    EXPECT_EQ(hard->SetHWValue(c.name, c.written), 0) << c.name;
    EXPECT_EQ(Get(c.name), c.reads) << c.name << "=" << c.written;
    EXPECT_TRUE(c.name[2] != '3' || card->Commands().empty()) << "the wait is only stored";
  }
  EXPECT_EQ(Get("Rf3YtfPullBackWait:_Range_"), "INT,0,3000");
  EXPECT_EQ(Get("Rf3YtfPullBackWait:_Unit_"), "ms");
  EXPECT_EQ(Get("Rf4OcxoDac:_Step_:_Range_"), "HEX,1,4096");
}

TEST_F(FamilyBBoardVariantTest, NewBoardSetParksBothDacsOffTheRfBands) {
  struct Case {
    bool newBoard;
    uint8_t to;
    bool parked;
  };
  for (const Case& c : {Case{true, kBandBaseband, true}, Case{true, kBandIq, true}, Case{false, kBandBaseband, false},
                        Case{true, kBandRf2, false}}) {
    hard.reset();
    *hardware = TSetupRecord{};
    hard = MakeHard(c.newBoard ? NewBoardLike() : FamilyBBoardVariant{});
    cal->Record().YtfOffset = 1234;  // RF2 drives the YTF DAC away from code 0
    TSetupRecord rf = RfSetup();
    rf.Band = kBandCal;
    ASSERT_TRUE(hard->ApplySetup(false, rf));
    card->ClearRecords();
    TSetupRecord next = rf;
    next.Band = c.to;
    next.ReferenceLevel = 0;
    hard->ApplySetup(false, next);
    const std::vector<uint32_t> rf3 = Serial(3);
    SCOPED_TRACE(::testing::Message() << "band " << int(c.to) << (c.newBoard ? " new board" : " family B"));
    EXPECT_EQ(!rf3.empty() && rf3.back() == 0x80008000u, c.parked);
    if (!c.newBoard) {
      EXPECT_TRUE(rf3.empty()) << "family B leaves register 3 as it is";
    }
  }
}

TEST_F(FamilyBBoardVariantTest, NewBoardSetHoldsTheDigitalBoardAroundTheA10Control) {
  std::vector<std::string> events;
  // Each event with the count of control register writes so far.
  const auto note = [this, &events](const char* what) {
    return [this, &events, what] { events.push_back(what + std::to_string(WritesTo(0xe50006).size())); };
  };
  hard.reset();
  *hardware = TSetupRecord{};
  card->ClearRecords();
  hard = MakeHard(NewBoardVariant({std::make_shared<NewBoardRfValues>(), [](uint8_t) {}, nullptr, {},
                                   note("reset"), note("hold"), note("release")}));
  EXPECT_EQ(events, (std::vector<std::string>{"reset0", "hold0", "release1"}));

  events.clear();
  TSetupRecord rf = RfSetup();
  ASSERT_TRUE(hard->ApplySetup(false, rf));
  EXPECT_EQ(events, (std::vector<std::string>{"hold1", "release2"}));
  events.clear();
  ASSERT_TRUE(hard->ApplySetup(false, rf));
  EXPECT_TRUE(events.empty()) << "nothing changed: no write, no hold";
  TSetupRecord baseband = rf;
  baseband.Band = kBandBaseband;
  ASSERT_TRUE(hard->ApplySetup(false, baseband));
  EXPECT_EQ(events, (std::vector<std::string>{"hold2", "release3"}));
  events.clear();
  ASSERT_EQ(hard->SetHWValue("A10IQATT", "10"), 0);
  EXPECT_EQ(WritesTo(0xe50006).size(), 4u);
  EXPECT_TRUE(events.empty()) << "by name: not held";
}

TEST_F(FamilyBBoardVariantTest, NewBoardSetKeepsItsImagesPerBoardModel) {
  struct Case {
    bool newBoard;
    bool secondCreates;
    const char* secondReads;
  };
  for (const Case& c : {Case{true, true, "47.875M"}, Case{false, false, "43.125M"}}) {
    SCOPED_TRACE(c.newBoard ? "new board" : "family B");
    hard.reset();
    *hardware = TSetupRecord{};
    const auto variant = [&c] { return c.newBoard ? NewBoardLike() : FamilyBBoardVariant{}; };
    hard = MakeHard(variant());
    ASSERT_TRUE(hard->CreatedState());
    ASSERT_EQ(hard->SetHWValue("Rf4RefDdsFreq", "43.125M"), 0);
    // A second board model, as another process that loads the driver has.
    std::unique_ptr<THard> second = MakeHard(variant());
    EXPECT_EQ(second->CreatedState(), c.secondCreates);
    std::string value;
    second->GetHWValue("Rf4RefDdsFreq", value);
    EXPECT_EQ(value, c.secondReads);
    EXPECT_EQ(Get("Rf4RefDdsFreq"), "43.125M");
  }
}

TEST_F(FamilyBBoardVariantTest, NewBoardSetLeavesTheDigitalSideToFamilyA) {
  // The down-converter's control, the trigger board's first register and the
  // acquisition control word (the family-A A40's SDRAM source on this set).
  const uint32_t digitalSide[] = {0xF500A0, 0xF50100, 0xFF0000};
  for (const bool newBoard : {true, false}) {
    SCOPED_TRACE(newBoard ? "new board" : "family B");
    hard.reset();
    *hardware = TSetupRecord{};
    card->ClearRecords();
    hard = newBoard ? MakeHard(NewBoardLike(), &kNewBoardBoards) : MakeHard();
    TSetupRecord s = RfSetup();
    s.Span = 10e6;
    ASSERT_TRUE(hard->ApplySetup(true, s));
    size_t written = 0;
    for (uint32_t address : digitalSide) written += WritesTo(address).size();
    EXPECT_EQ(written == 0, newBoard);
    std::string value;
    EXPECT_EQ(hard->GetHWValue("A20CntrDdfStart", value) == THard::kUnknownName, newBoard);
    EXPECT_EQ(hard->GetHWValue("Rf3YtfPullBackWait", value) == 0, newBoard);  // the variant's RF part is there
    EXPECT_FALSE(WritesTo(newBoard ? 0xe50006 : 0xf50006).empty());  // and so is the A10
  }
}

}  // namespace
}  // namespace driver::familyb
