// The board variant record decides where the A10 registers sit, which IF
// step amplifier thresholds and span the RF control word follows, whether
// the queue brackets the serial and reference-voltage writes, the divider
// ranges and further RF names; the defaults are the MZR410/MZR460 boards.
#include "familyb/board_variant.h"

#include <gtest/gtest.h>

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

FamilyBBoardVariant NewBoardLike() {
  FamilyBBoardVariant v;
  v.a10StepAmpAddress = 0xe50004;
  v.a10ControlAddress = 0xe50006;
  v.pllGainSpan = &TSetupRecord::Span;
  v.bracketSerialWrites = false;
  v.rf1NRange = "INT,41,75";
  v.rf1MRange = "INT,5,45";
  v.extraRfRows.push_back({"Rf3YtfPullBackWait", [] { return std::string("100"); }});
  return v;
}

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

}  // namespace
}  // namespace driver::familyb
