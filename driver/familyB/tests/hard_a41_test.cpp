// The A41 board of the KTV410/KTV460 on the simulated card: registers by
// name, initial values, the span flatness tables and its part of a setup.
#include "familyb/hard_a41.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "card_records.h"
#include "card_test_host.h"
#include "object_prefix.h"

namespace driver::familyb {
namespace {

constexpr const char* kTableNames[] = {
    "Spn10M", "Spn5M", "Spn2M", "Spn1M", "Spn500k", "Spn200k", "Spn100k", "Spn50k", "Spn20k", "Spn10k", "Spn5k", "Spn2k",
    "Spn1k", "Spn500", "Spn200", "Spn100", "Zom4x", "Zom8x", "Zom20x", "Zom40x", "Zom80x", "Zom200x", "Zom400x"};
constexpr uint32_t kMisc = 0xF60000, kTrigLevel = 0xF50000;

class A41BoardTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  A41BoardTest() {
    testing::UseOwnObjectPrefix("a41");
    WithOptionCal();
    for (const char* name : kTableNames) WriteSys(std::string(name) + ".TXT", "; none\r\n");
    WriteSys("Spn1M.TXT", "00B10001\r\n00A70005\r\n00B30002\r\n00B50003\r\n00B70004\r\n00F50006\r\n");
    WriteSys("ktvflatness20m.txt", "; 20 MHz\n-1=0.5\n1024=1\n-1025=1\n3 = 250m\n#7=9\nx\n");
    WriteSys("ktvflatness10m.txt", "10=1\n20=2\n15=1.5\n");
    WriteSys("ktvflatness5m.txt", "");
    access = std::make_unique<TAccess>(Host({"prog"}), kKtv460Layout);
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kKtv460Cal);
    board = std::make_unique<TA41Board>(BoardHost{*access, *cal, hardware, &log, &clock}, *state);
  }

  void WriteSys(const std::string& name, const std::string& text) {
    std::ofstream(moduleFolder + "SYS/" + name, std::ios::binary) << text;
  }
  std::string Get(const std::string& name) {
    std::string value = "(unset)";
    return board->GetValue(name, value) ? value : "(unknown)";
  }
  int32_t Set(const std::string& name, const std::string& value) {
    int32_t status = 1;
    return board->SetValue(name, value, status) ? status : -100;
  }
  std::vector<uint16_t> WritesTo(uint32_t address) const { return testing::WritesTo(*card, address); }

  std::unique_ptr<TAccess> access;
  std::unique_ptr<TCal> cal;
  TSetupRecord hardware{};
  std::unique_ptr<A41State> state = std::make_unique<A41State>();
  std::unique_ptr<TA41Board> board;
};

TEST_F(A41BoardTest, InitialValuesAreSentInTheirOrder) {
  card->ClearRecords();
  board->InitBoards();
  EXPECT_EQ(WritesTo(0xFF0000), (std::vector<uint16_t>{0, 16}));
  EXPECT_EQ(WritesTo(kMisc), (std::vector<uint16_t>{0xFC60}));
  EXPECT_EQ(WritesTo(kTrigLevel), (std::vector<uint16_t>{304}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A41Misc", std::to_string(0xFC60)}, {"A41DtOuts", "66"},  {"A41TrigLevel", "304"},
      {"A41DtSync", "8"},   {"A41DtDecReg", "3"},   {"A41DtGf", "0"},   {"A41DtShiftReg", "4"},
      {"A41DtOutm", "4"},   {"A41DtDec", "10M"},    {"A41DtShift", "10M"}, {"A41MixerFreq", "0"},
      {"A41MixerFreq:_Step_", "100k"}, {"A41MiscOutputSel", "DT"}, {"A41MiscAdInputEna", "Enable"},
      {"A41MiscDtSysSync", "Normal"}, {"A41MiscDtAccSync", "Normal"}, {"A41MiscDtGainSync", "Normal"},
      {"A41MiscDdfStart", "Normal"}, {"A41MiscDdfReset", "Normal"}, {"A41DtFreq1:_Step_", "0"},
      {"A41DtSync:_Step_", "1"}, {"A41MixerFreq:_Range_", "ENG,-25.6M,25.5M"}, {"a41trigLevel:_range_", "HEX,0,16383"},
      {"A41Misc:_Step_:_Range_", "HEX,1,256"}, {"A41DtGf:_Range_", "HEX,0,255"}, {"A41DtDec:_Items_", "15M,10M,5M,2M,1M"},
      {"A41MiscDdfReset:_Items_", "Normal,Reset"}, {"A41MixerFreq:_Unit_", "Hz"}, {"A20Mixer1Freq", "(unknown)"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Get(name), value) << name;
  // The DT registers in their order, once each after the mixer bytes.
  std::vector<uint32_t> dt;
  for (const pci::SlaveWrite& w : card->SlaveWrites())
    if (w.address >= 0xF30008 && w.address <= 0xF30010) dt.push_back(w.address);
  EXPECT_EQ(dt, (std::vector<uint32_t>{0xF30008, 0xF3000A, 0xF3000C, 0xF3000E, 0xF30010}));
}

// (frequency) -> status and the four byte registers.
TEST_F(A41BoardTest, MixerWordBytes) {
  const struct {
    const char* freq;
    int32_t status;
    uint16_t bytes[4];
  } cases[] = {
      {"-25.6M", 0, {0, 0, 0, 8}},           // -2^27
      {"1M", 0, {0, 0, 0x50, 0}},            // 0x500000
      {"25.5M", 0, {0x00, 0x00, 0xF8, 0x07}},  // 133693440 = 0x07F80000
      {"-1", 0, {0xFA, 0xFF, 0xFF, 0x0F}},   // floor(-5.24288) = -6
  };
  for (const auto& c : cases) {
    card->ClearRecords();
    EXPECT_EQ(Set("A41MixerFreq", c.freq), c.status) << c.freq;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Get("A41DtFreq" + std::to_string(k + 1)), std::to_string(c.bytes[k])) << c.freq << " " << k;
      EXPECT_EQ(WritesTo(0xF30000 + 2 * uint32_t(k)), (std::vector<uint16_t>{c.bytes[k]})) << c.freq << " " << k;
    }
  }
  // A word past 32 bits is stored as a frequency only.
  card->ClearRecords();
  EXPECT_EQ(Set("A41MixerFreq", "1e12"), TA41Board::kMixerFailed);
  EXPECT_EQ(Get("A41MixerFreq"), "1000G");  // stored
  EXPECT_TRUE(card->SlaveWrites().empty());
}

TEST_F(A41BoardTest, CodesAndFieldsByText) {
  const struct {
    const char* name;
    const char* value;
    const char* read;
    const char* reg;
    uint32_t regValue;
  } cases[] = {
      {"A41DtDec", "8M", "1M", "A41DtDecReg", 6},         {"A41DtDec", "2m", "2M", "A41DtDecReg", 5},
      {"A41DtShift", "8M", "1M", "A41DtShiftReg", 1},     {"A41DtShift", "15M", "15M", "A41DtShiftReg", 5},
      {"A41MiscOutputSel", "DDF", "DDF", "A41Misc", 1},   {"A41MiscOutputSel", "DT", "DT", "A41Misc", 0},
      {"A41MiscAdInputEna", "Enable", "Enable", "A41Misc", 0x40},
      {"A41MiscDtSysSync", "x", "Sync", "A41Misc", 0x40},
      {"A41MiscDdfStart", "Start", "Start", "A41Misc", 0x40},
      {"A41MiscDdfReset", "Normal", "Normal", "A41Misc", 0x4040},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Set(c.name, c.value), 0) << c.name;
    EXPECT_EQ(Get(c.name), c.read) << c.name << "=" << c.value;
    EXPECT_EQ(Get(c.reg), std::to_string(c.regValue)) << c.name << "=" << c.value;
  }
  EXPECT_EQ(Set("A41TrigLevel", "$FFFF"), 0);
  EXPECT_EQ(WritesTo(kTrigLevel).back(), 0x3FFF);
  EXPECT_EQ(Set("A41TrigLevel:_Step_", "x"), 0);
  EXPECT_EQ(Get("A41TrigLevel:_Step_"), "1");
  EXPECT_EQ(Set("A41Nothing", "1"), -100);
}

TEST_F(A41BoardTest, FlatnessFilesFillTheirTablesToTheEdges) {
  board->LoadFlatnessTables();
  const A41State& s = board->State();
  // 20 MHz: bins 3 and 1023 (-1); 1024 and -1025 skipped; edges take the nearest bin written.
  EXPECT_EQ(s.Flatness[0][1023], 0.5);
  EXPECT_EQ(s.Flatness[0][3], 0.25);
  EXPECT_EQ(s.Flatness[0][0], 0.25);
  EXPECT_EQ(s.Flatness[0][500], 0.0);
  EXPECT_EQ(s.Flatness[0][7], 0.0);
  // 10 MHz: bins 10 .. 20 only.
  for (size_t i : {0u, 5u, 10u}) EXPECT_EQ(s.Flatness[1][i], 1.0) << i;
  EXPECT_EQ(s.Flatness[1][15], 1.5);
  for (size_t i : {20u, 21u, 1023u}) EXPECT_EQ(s.Flatness[1][i], 2.0) << i;
  for (double v : s.Flatness[2]) EXPECT_EQ(v, 0.0);

  // Added to a correction at its span only.
  TSetupRecord setup{};
  setup.FFTPoints = 1024;
  for (double span : {20e6, 10e6, 5e6, 1e6}) {
    setup.BBSpan = span;
    std::vector<double> amplitude(1024, 1.0);
    board->AddSpanFlatness(setup, amplitude);
    const double* table = span == 20e6 ? s.Flatness[0] : span == 10e6 ? s.Flatness[1] : s.Flatness[2];
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(amplitude[i], 1.0 + (span == 1e6 ? 0.0 : table[i])) << span << " " << i;
  }
}

TEST_F(A41BoardTest, MissingFlatnessFileFailsTheInitialisation) {
  std::filesystem::remove(moduleFolder + "SYS/ktvflatness5m.txt");
  EXPECT_THROW(board->LoadFlatnessTables(), std::runtime_error);
  EXPECT_NE(LogText().find("ktvflatness5m.txt"), std::string::npos);
}

// (span, frame update) -> decimation, shift, filter band and output.
TEST_F(A41BoardTest, SpanSetsTheFilterChain) {
  board->InitBoards();
  const struct {
    double span;
    uint8_t frameUpdate;
    uint16_t decimation, shift, band;
    const char* output;
  } cases[] = {
      {750e3, 0, 6, 1, 0, "DDF"}, {1e6, 0, 6, 1, 2, "DT"},  {200e3, 1, 6, 1, 6, "DDF"}, {20e6, 0, 2, 5, 6, "DT"},
      {10e6, 0, 3, 4, 5, "DT"},   {5e6, 0, 4, 3, 4, "DT"},  {2e6, 0, 5, 2, 3, "DT"},     {500e3, 0, 6, 1, 1, "DDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    TSetupRecord setup{};
    setup.Band = kBandBaseband;
    setup.BBSpan = c.span;
    setup.FrameUpdate = c.frameUpdate;
    board->ApplySetup(true, setup);
    EXPECT_EQ(std::stoi(Get("A41DtDecReg")) & 0xFF, c.decimation);
    EXPECT_EQ(std::stoi(Get("A41DtShiftReg")) & 0xFF, c.shift);
    EXPECT_EQ((std::stoi(Get("A41Misc")) >> 7) & 7, c.band);
    EXPECT_EQ(Get("A41MiscOutputSel"), c.output);
  }
}

// A span change pulses sync, reset and start around the table, whose
// selectors 177 .. 183 reach the coefficient registers.
TEST_F(A41BoardTest, SpanChangeSendsTheTableBetweenThePulses) {
  board->InitBoards();
  TSetupRecord setup{};
  setup.Band = kBandBaseband;
  setup.BBSpan = 1e6;
  setup.IFTriggerLevel = 50;
  card->ClearRecords();
  board->ApplySetup(true, setup);
  std::vector<std::pair<uint32_t, uint16_t>> writes;
  for (const pci::SlaveWrite& w : card->SlaveWrites())
    if (w.address == kMisc || (w.address >= 0xF20000 && w.address <= 0xF200FF) || w.address == 0xF5) writes.push_back({w.address, w.value});
  const uint16_t m = 0xFC60;
  const std::vector<std::pair<uint32_t, uint16_t>> expected = {
      {kMisc, uint16_t(m & ~0x400)}, {kMisc, m},  {kMisc, uint16_t(m & ~0x4000)}, {kMisc, m},
      {0xF20000, 1}, {0xF20002, 2},  {0xF20004, 3}, {0xF20006, 4}, {0xF5, 6},
      {kMisc, uint16_t(m & ~0x2000)}, {kMisc, m},  {kMisc, uint16_t(m | 0x100)}};  // filter band 2
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(WritesTo(kTrigLevel), (std::vector<uint16_t>{4096}));
  // Applying the same setup again changes nothing.
  hardware = setup;
  card->ClearRecords();
  board->ApplySetup(false, setup);
  EXPECT_TRUE(card->SlaveWrites().empty());
}

// RF bands tune the mixer to the IF, the others to the centre frequency.
TEST_F(A41BoardTest, MixerFollowsTheBand) {
  const struct {
    uint8_t band;
    double expected;
  } cases[] = {{kBandRf1, 1e6 + 13.2e6}, {kBandRf3, 1e6 + 13.2e6}, {kBandCal, 1e6 + 13.2e6},
               {kBandIq, 3e6}, {kBandBaseband, 3e6}};
  for (const auto& c : cases) {
    TSetupRecord setup{};
    setup.Band = c.band;
    setup.BBSpan = 10e6;
    setup.BBCenterFrequency = 1e6;
    setup.CenterFrequency = 3e6;
    board->ApplySetup(true, setup);
    EXPECT_EQ(board->State().MixerFreq, c.expected) << int(c.band);
  }
}

}  // namespace
}  // namespace driver::familyb
