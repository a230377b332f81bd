#include "driver/lux.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "pci/card_layout.h"
#include "pci/simulated_backend.h"

namespace driver {
namespace {

using namespace pci::engine_reg;
using testing::FakeClock;
using testing::TempDrives;

constexpr uint32_t kPulseMs = 210;
// More than 5 whole seconds: elapsed div 1000 above 5.
constexpr uint32_t kLockBoundMs = 6000;

// The driver's view of a machine with the simulated card: drive C: whose
// calibration folder holds Option.cal (so the card is opened), and the card
// with its persistence engine unless a test takes it away.
class LuxTest : public ::testing::Test {
 protected:
  LuxTest() {
    drives.AddDrive('C');
    drives.WriteFile("C:\\__VeskCalData__\\Option.cal", "x=1\n");
    std::filesystem::create_directories(drives.Root() / "measdll" / "SYS");
  }

  std::unique_ptr<TLux> Make(bool withEngine = true, bool withCard = true) {
    if (withEngine) engine = pci::SimulatedEngine::Attach(*card, {});
    if (!withCard) std::filesystem::remove(drives.Host("C:\\__VeskCalData__\\Option.cal"));
    access = std::make_unique<TAccess>(AccessHost{&clock, drives.Map(), {"prog"},
                                                  (drives.Root() / "measdll").string() + "/", backend, nullptr});
    auto lux = std::make_unique<TLux>(*access, clock);
    card->ClearRecords();
    return lux;
  }

  // The values written to one register, in order.
  std::vector<uint32_t> WritesTo(uint32_t offset) const {
    std::vector<uint32_t> values;
    for (const pci::WindowWrite& w : card->Writes())
      if (w.offset == offset) values.push_back(w.value);
    return values;
  }

  std::string Get(TLux& lux, const std::string& name) {
    std::string value = "(not handled)";
    lux.GetValue(name, value);
    return value;
  }

  int32_t Set(TLux& lux, const std::string& name, const std::string& value = "") {
    int32_t status = 12345;
    EXPECT_TRUE(lux.SetValue(name, value, status)) << name;
    return status;
  }

  FakeClock clock;
  TempDrives drives;
  std::shared_ptr<pci::SimulatedCard> card = std::make_shared<pci::SimulatedCard>();
  std::shared_ptr<pci::SimulatedBackend> backend = std::make_shared<pci::SimulatedBackend>(card);
  std::shared_ptr<pci::SimulatedEngine> engine;
  std::unique_ptr<TAccess> access;
};

TEST_F(LuxTest, ProbeFindsTheEngineOnlyWhereItAnswers) {
  auto present = Make();
  EXPECT_TRUE(present->Present());
  EXPECT_TRUE(access->HasActiveWindow());  // creation booted the slave

  card = std::make_shared<pci::SimulatedCard>();
  backend = std::make_shared<pci::SimulatedBackend>(card);
  auto absent = Make(false);
  EXPECT_FALSE(absent->Present());
  EXPECT_TRUE(access->HasActiveWindow());

  auto noCard = Make(true, false);
  EXPECT_FALSE(noCard->Present());
  EXPECT_FALSE(access->HasCardWindow());
}

TEST_F(LuxTest, InitialisationTestsTheRegistersAndWaitsForTheClocks) {
  auto lux = Make();
  const uint32_t start = clock.Peek();
  ASSERT_TRUE(lux->InitHardware());
  EXPECT_GE(clock.Peek() - start, kPulseMs);
  EXPECT_LT(clock.Peek() - start, kPulseMs + 50);
  EXPECT_EQ(WritesTo(kTest), std::vector<uint32_t>{0x5555});
  EXPECT_EQ(WritesTo(kProbe), std::vector<uint32_t>{0xFFFFAAAA});
  EXPECT_EQ(WritesTo(kControl), (std::vector<uint32_t>{0, kSystemClockReset, 0}));
  EXPECT_EQ(access->ErrorLevel(), TAccess::kNoLevel);
  EXPECT_TRUE(access->HasActiveWindow());
}

TEST_F(LuxTest, InitialisationFailuresAreDriverErrors) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* error;
    uint32_t atLeastMs;
  };
  const auto stuckStatus = [this](uint32_t bits) {
    return [this, bits] { card->SetRegister(kStatus, {[bits](uint32_t) { return bits; }, nullptr}); };
  };
  const Case cases[] = {
      {"test register", [this] { card->SetRegister(kTest, {nullptr, [](uint32_t) { return 0u; }}); },
       "LUX read/write test failed", 0},
      {"clocks never lock", [this] { engine->SetClocksLock(false); },
       "SX35 CK102M did not lock (DCM_SYS_CLK_UNLOCKED)", kPulseMs + kLockBoundMs},
      {"102 MHz clock", stuckStatus(k102MHzClockUnlocked), "VP40 CK102M did not lock (VP40_102CLK_UNLOCKED)",
       kPulseMs + kLockBoundMs},
      {"local-bus clock", stuckStatus(kLocalBusClockUnlocked), "LBUS DCM did not lock (VP40_DCM_PBOCLK_UNLOCKED)",
       kPulseMs + kLockBoundMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card = std::make_shared<pci::SimulatedCard>();
    backend = std::make_shared<pci::SimulatedBackend>(card);
    auto lux = Make();
    c.arrange();
    const uint32_t start = clock.Peek();
    EXPECT_FALSE(lux->InitHardware());
    const uint32_t elapsed = clock.Peek() - start;
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_LT(elapsed, c.atLeastMs + 50);
    EXPECT_EQ(access->GetErrorText(), c.error);
    EXPECT_EQ(access->ErrorLevel(), 0);
    EXPECT_FALSE(access->HasActiveWindow());  // hardware access is off
    EXPECT_EQ(access->HardwareState(), 0);
  }
}

TEST_F(LuxTest, ResetWhoseClockNeverLocksGivesMinus200AfterMoreThanFiveSeconds) {
  auto lux = Make();
  ASSERT_TRUE(lux->InitHardware());
  ASSERT_EQ(Set(*lux, "LUX:Reset"), 0);
  uint8_t level = 0;
  EXPECT_FALSE(access->TakeWarning(level));

  engine->SetClocksLock(false);
  const uint32_t start = clock.Peek();
  EXPECT_EQ(Set(*lux, "lux:reset"), TLux::kResetFailed);
  EXPECT_GE(clock.Peek() - start, kPulseMs + kLockBoundMs);
  EXPECT_LT(clock.Peek() - start, kPulseMs + kLockBoundMs + 50);
  EXPECT_EQ(access->GetWarningText(), "DCM did not lock (DCM_SX35_IN_IQ_CLK_UNLOCKED)");
  EXPECT_TRUE(access->TakeWarning(level));
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(access->HasActiveWindow());  // a warning only

  // Without the reset there is no start.
  card->ClearRecords();
  EXPECT_EQ(Set(*lux, "LUX:ResetAndStart"), TLux::kResetFailed);
  EXPECT_TRUE(WritesTo(kRunControl).empty());
}

TEST_F(LuxTest, WithoutAnEngineEveryRegisterAccessIsSkipped) {
  auto lux = Make(false);
  const uint32_t start = clock.Peek();
  EXPECT_FALSE(lux->InitHardware());
  EXPECT_FALSE(lux->ResetIqClock());
  EXPECT_EQ(Set(*lux, "LUX:Reset"), TLux::kResetFailed);
  EXPECT_EQ(Set(*lux, "LUX:ResetAndStart"), TLux::kResetFailed);
  EXPECT_LT(clock.Peek() - start, 10u);  // nothing waited
  for (const char* name : {"LUX:DPScale", "LUX:G1", "LUX:PhaseIncrement", "LUX:VerticalOffset", "LUX:DecayTime",
                           "LUX:DigitalGain", "LUX:EnableSwapIQ", "LUX:DPScale"})
    Set(*lux, name, "7");
  lux->Start();
  lux->Stop();
  lux->FlushFrame();
  lux->SetSwapIQ(true);
  EXPECT_TRUE(card->Writes().empty());
  EXPECT_EQ(Get(*lux, "LUX:DPScale"), "0");
  EXPECT_EQ(Get(*lux, "LUX:EnableSwapIQ"), "Off");
  EXPECT_EQ(Get(*lux, "LUX:TestMode"), "Disable");
  EXPECT_EQ(Get(*lux, "LUX:IsFrameDataAvailable"), "Off");
  EXPECT_EQ(Get(*lux, "LUX:FramesPerSecond"), "0");
  EXPECT_EQ(access->ErrorLevel(), TAccess::kNoLevel);
}

TEST_F(LuxTest, StartRequestIsTakenWithoutHardwareAccessOrWithAnEngine) {
  struct Case {
    bool engine;
    bool active;
    bool taken;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, false},
                        Case{false, false, true}}) {
    card = std::make_shared<pci::SimulatedCard>();
    backend = std::make_shared<pci::SimulatedBackend>(card);
    auto lux = Make(c.engine);
    if (!c.active) access->CloseWindow();
    EXPECT_FALSE(lux->StartRequested());
    lux->RequestStart();
    EXPECT_EQ(lux->StartRequested(), c.taken) << c.engine << c.active;
    lux->ClearStartRequest();
    EXPECT_FALSE(lux->StartRequested());
    EXPECT_TRUE(lux->IqClockResetPending());
  }
}

TEST_F(LuxTest, RunControlBits) {
  auto lux = Make();
  lux->SetOverflowA();
  uint16_t expected = 0;
  lux->FrameCountChecker().Check(41, expected);
  lux->Start();
  EXPECT_FALSE(lux->Overflow().CurrentA());
  EXPECT_TRUE(lux->FrameCountChecker().Check(1, expected));
  EXPECT_EQ(WritesTo(kRunControl), std::vector<uint32_t>{kRun});
  EXPECT_EQ(engine->StatusReads(), 1u);
  lux->FlushFrame();
  lux->Stop();
  EXPECT_EQ(WritesTo(kRunControl), (std::vector<uint32_t>{kRun, kRun | kFlushFrame, kRun, 0}));

  lux->SetSwapIQ(true);
  EXPECT_EQ(Get(*lux, "LUX:EnableSwapIQ"), "On");
  EXPECT_EQ(card->Read32(kControl) & kSwapIq, kSwapIq);
  EXPECT_EQ(Set(*lux, "LUX:EnableSwapIQ", "off"), 0);
  EXPECT_EQ(card->Read32(kControl) & kSwapIq, 0u);
  EXPECT_EQ(Set(*lux, "LUX:EnableMaxMinHold", "ON"), 0);
  EXPECT_EQ(Get(*lux, "LUX:EnableMaxMinHold"), "On");
  EXPECT_EQ(card->Read32(kRunControl), kMaxMinHold);
}

TEST_F(LuxTest, FrameDataAndOverflowComeFromTheStatus) {
  auto lux = Make();
  EXPECT_FALSE(lux->IsFrameDataAvailable());
  engine->SetDataAvailable(true);
  EXPECT_EQ(Get(*lux, "LUX:IsFrameDataAvailable"), "On");
  EXPECT_FALSE(lux->Overflow().CurrentB());
  engine->SetOverflow(true);
  EXPECT_TRUE(lux->IsFrameDataAvailable());
  EXPECT_TRUE(lux->Overflow().CurrentB());
  lux->TakeOverflow();
  EXPECT_FALSE(lux->OverflowB());
  lux->Overflow().Latch();
  EXPECT_TRUE(lux->OverflowB());
  EXPECT_FALSE(lux->OverflowA());
}

TEST(LuxOverflow, FlagsAreTakenThenLatched) {
  TLuxOverflow o;
  o.SetA();
  EXPECT_TRUE(o.CurrentA());
  EXPECT_FALSE(o.ReportedA());
  o.Take();
  EXPECT_FALSE(o.CurrentA());
  EXPECT_TRUE(o.TakenA());
  EXPECT_FALSE(o.ReportedA());
  o.SetB();
  o.Latch();
  EXPECT_TRUE(o.ReportedA());
  EXPECT_FALSE(o.ReportedB());  // B was set after the take
  o.Take();
  EXPECT_FALSE(o.TakenA());
  EXPECT_TRUE(o.TakenB());
  o.Latch();
  EXPECT_FALSE(o.ReportedA());
  EXPECT_TRUE(o.ReportedB());
  o.SetA();
  o.Clear();
  EXPECT_FALSE(o.CurrentA() || o.TakenB() || o.ReportedB());
}

TEST(CheckFrameCount, ExpectsOneMoreThanTheLastCount) {
  TCheckFrameCount checker;
  struct Step {
    uint16_t count;
    bool ok;
    uint16_t expected;
  };
  const Step steps[] = {{1, true, 1}, {2, true, 2}, {5, false, 3}, {6, true, 6}, {65535, false, 7}, {0, true, 0}};
  for (const Step& s : steps) {
    uint16_t expected = 999;
    EXPECT_EQ(checker.Check(s.count, expected), s.ok) << s.count;
    EXPECT_EQ(expected, s.expected) << s.count;
  }
  checker.Reset();
  uint16_t expected = 0;
  EXPECT_TRUE(checker.Check(1, expected));
}

TEST_F(LuxTest, ValueTableAndItsMetaAnswers) {
  auto lux = Make();
  const auto& rows = lux->Values().Rows();
  EXPECT_EQ(rows.size(), 26u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const RegisterValueRow& r) { return bool(r.read); }), 20);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const RegisterValueRow& r) { return bool(r.write); }), 22);
  for (const RegisterValueRow& row : rows) EXPECT_EQ(row.name.rfind("LUX:", 0), 0u) << row.name;

  const std::pair<const char*, const char*> answers[] = {
      {"LUX:DecayTime:_Range_", "FLT,0,100"},
      {"lux:decaytime:_unit_", "s"},
      {"LUX:DecayTime:_Step_:_Range_", "FLT,0.1,0.1"},
      {"LUX:DPScale:_Range_", "INT,1,4095"},
      {"LUX:FramesPerSecond:_Range_", "FLT,5.0,100.0"},
      {"LUX:FramesPerSecond:_Scroll_", "0.1"},
      {"LUX:G1:_Range_", "FLT,-131072.00000,131071.99994"},
      {"LUX:G2:_Step_:_Range_", "FLT,0.0001,0.1"},
      {"LUX:EnableSwapIQ:_Items_", "Off,On"},
      {"LUX:IsFrameDataAvailable:_Unit_", ""},
      {"LUX:PhaseNSteps:_Range_", "INT,-2147483648,2147483647"},
      {"LUX:TestMode:_Items_", "Disable,Increment,DP Ramp,Sine PRN,Generic Incr"},
      {"LUX:VerticalOffset:_Step_", "10"},
      {"LUX:VerticalScale:_Range_", "FLT,20,100"},
      {"LUX:WindowGain:_Step_", "1"},
      {"LUX:DigitalGain:_Range_", "FLT,0.00000,67108863.99805"},
      {"LUX:DigitalGain:_Step_", "1.0"},
      {"LUX:FIRTaps", "256"},
      {"LUX:FIRCoefBits", "18"},
      {"LUX:WaveformsPerFrame", "100"},
      {"LUX:FramesPerSecond", "100"},
      {"LUX:ErrorCount", "0"},
  };
  for (const auto& [name, value] : answers) EXPECT_EQ(Get(*lux, name), value) << name;
  // Names with the prefix that the tables do not hold, and meta answers a
  // value does not have, are left to the next reader.
  for (const char* name : {"LUX:NoSuchValue", "LUX:ErrorCount:_Range_", "LUX:DecayTime:_Items_", "LUX:Reset",
                           "LUX:", "DecayTime", "LUX:DecayTime:_FullItems_"})
    EXPECT_EQ(Get(*lux, name), "(not handled)") << name;
  int32_t status = 77;
  for (const char* name : {"LUX:FIRTaps", "LUX:NoSuchValue", "LUX:DecayTime:_Step_", "LUX:IsFrameDataAvailable"})
    EXPECT_FALSE(lux->SetValue(name, "1", status)) << name;
  EXPECT_EQ(status, 77);
}

TEST_F(LuxTest, PlainValuesAndTheTestMode) {
  auto lux = Make();
  const std::pair<const char*, uint32_t> registers[] = {{"LUX:DPScale", kDpScale},
                                                        {"LUX:PhaseIncrement", kPhaseIncrement},
                                                        {"LUX:PhaseNSteps", kPhaseStepCount},
                                                        {"LUX:PhaseStepSize", kPhaseStepSize},
                                                        {"LUX:WindowGain", kWindowGain}};
  for (const auto& [name, offset] : registers) {
    EXPECT_EQ(Set(*lux, name, "-123456"), 0);
    EXPECT_EQ(card->Read32(offset), static_cast<uint32_t>(-123456)) << name;
    EXPECT_EQ(Get(*lux, name), "-123456");
    Set(*lux, name, "$1F");
    EXPECT_EQ(card->Read32(offset), 31u) << name;
    Set(*lux, name, "no number");
    EXPECT_EQ(card->Read32(offset), 0u) << name;
  }
  card->Write32(kTestMode, 0xFFFFFFF8);
  const std::pair<const char*, uint32_t> modes[] = {
      {"Disable", 0}, {"increment", 1}, {"DP Ramp", 2}, {"SINE PRN", 3}, {"Generic Incr", 4}, {"Other", 0}};
  for (const auto& [mode, code] : modes) {
    Set(*lux, "LUX:TestMode", mode);
    EXPECT_EQ(card->Read32(kTestMode), 0xFFFFFFF8 | code) << mode;
  }
  card->Write32(kTestMode, 6);
  EXPECT_EQ(Get(*lux, "LUX:TestMode"), "Disable");
  card->Write32(kTestMode, 3);
  EXPECT_EQ(Get(*lux, "LUX:TestMode"), "Sine PRN");

  Set(*lux, "LUX:DecayTimeInfinite");
  EXPECT_EQ(card->Read32(kDecayFactor), 0x40000000u);
  EXPECT_EQ(Get(*lux, "LUX:DecayTime"), "42949672.96");  // 2^32 frame periods of 10 ms

  EXPECT_EQ(Set(*lux, "LUX:ErrorCount", "2147483647"), 0);
  lux->CountError();
  EXPECT_EQ(lux->ErrorCount(), 2147483647);
  Set(*lux, "LUX:ErrorCount", "7");
  lux->CountError();
  EXPECT_EQ(Get(*lux, "LUX:ErrorCount"), "8");
}

TEST_F(LuxTest, MemoriesAreStreamedThroughTheirPorts) {
  auto lux = Make();
  const std::vector<int32_t> a = {1, -2, 3}, b = {4, 5, 6}, c = {7, 8, 9}, d = {-10, 11, 12}, e = {13, 14, 15},
                             f = {16, 17, 18};
  lux->SetCoeffMemory(a, b, c, d, e, f);
  EXPECT_EQ(WritesTo(kCoeffAddress), (std::vector<uint32_t>{0, 0, 0, 0, 1024, 1024}));
  const auto words = [](const std::vector<int32_t>& v) { return std::vector<uint32_t>(v.begin(), v.end()); };
  const auto at = [this](uint32_t port, uint32_t from) {
    const std::vector<uint32_t> memory = engine->Coefficients(port);
    return std::vector<uint32_t>(memory.begin() + from, memory.begin() + from + 3);
  };
  EXPECT_EQ(at(0, 0), words(a));
  EXPECT_EQ(at(1, 0), words(b));
  EXPECT_EQ(at(2, 0), words(c));
  EXPECT_EQ(at(3, 0), words(d));
  EXPECT_EQ(at(2, 1024), words(e));
  EXPECT_EQ(at(3, 1024), words(f));

  lux->SetFIRMemory(a, b, c, d);
  EXPECT_EQ(WritesTo(kFirControl), (std::vector<uint32_t>{2, 0, 18, 16, 34, 32, 50, 48, 1, 0}));
  const std::vector<int32_t>* banks[] = {&a, &b, &c, &d};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(engine->FirBank(k), words(*banks[k])) << k;
}

TEST(RegisterValues, StepRowsAndMetaReaders) {
  int step = 5;
  RegisterValues values({
      {"Dac", [] { return std::string("100"); }, nullptr,
       {{kStepRangeSuffix, "HEX,1,4096"}, {kRangeSuffix, "", [] { return std::string("HEX,0,65535"); }}}},
      {"Dac:_Step_", [&] { return std::to_string(step); },
       [&](const std::string& v) {
         step = std::stoi(v);
         return kValueWritten;
       },
       {{kRangeSuffix, "INT,9,9"}}},
  });
  const std::pair<const char*, const char*> answers[] = {{"Dac", "100"},
                                                         {"DAC:_Range_", "HEX,0,65535"},
                                                         {"Dac:_Step_:_Range_", "HEX,1,4096"},
                                                         {"Dac:_Step_", "5"}};
  for (const auto& [name, value] : answers) {
    std::string text;
    EXPECT_TRUE(values.Get(name, text)) << name;
    EXPECT_EQ(text, value) << name;
  }
  int32_t status = 1;
  EXPECT_TRUE(values.Set("dac:_step_", "12", status));
  EXPECT_EQ(status, kValueWritten);
  EXPECT_EQ(step, 12);
  EXPECT_FALSE(values.Set("Dac", "1", status));  // not writable
  std::string text = "kept";
  EXPECT_FALSE(values.Get("Dac:_Unit_", text));
  EXPECT_FALSE(values.Get(":_Range_", text));
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace driver
