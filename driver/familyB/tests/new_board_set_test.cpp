// The family-A board model of the newer board set with its RF and baseband
// boards, calibration part and calibration record taken from family B: the
// names it answers, the order of its start-up and the two setup records
// that its steps work on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/cal_commands.h"
#include "driver/hard.h"
#include "driver/lux.h"
#include "familyb/cal.h"
#include "familyb/new_board_set.h"
#include "familyb/new_board_setup.h"
#include "hard_session.h"

namespace driver {
namespace {

using testing::RfSetup;

// A family-A frame running the newer board set on a simulated card, with a fake clock and
// temporary drives. Members are declared in the order in which they depend on each other: `hard`
// is given parts of `set`, so it stands last and is destroyed first. A new member that others take
// by reference belongs above them.
struct NewBoardSetSession {
  NewBoardSetSession() {
    drives.AddDrive('C');
    drives.WriteFile("C:\\__VeskCalData__\\Option.cal", "x=1\n");
    // The calibration value must be on the drive before the set is made; the start-up test reads
    // it back as the 1234 of Rf4OcxoDac.
    drives.WriteFile("C:\\__VeskCalData__\\Dac.cal", "OcxoDac=1234\n");
    std::filesystem::create_directories(drives.Root() / "C" / "measdll" / "SYS");
    access = std::make_unique<TAccess>(
        AccessHost{&clock, drives.Map(), {"test"}, (drives.Root() / "C" / "measdll").string() + "/", backend, nullptr});
    lux = std::make_unique<TLux>(*access, clock);
    // Each closure keeps only the pointer to its text, which is enough for string literals but
    // would dangle with a temporary string.
    const auto note = [this](const char* what) { return [this, what] { events.emplace_back(what); }; };
    // The set is made before the frame, yet its apply callback needs the frame. It captures `this`
    // and looks up `hard` only when called, so no setup may be applied through it until `hard` is
    // made below. The setup maker starts from RfSetup() and changes just band and span, so a
    // record built by it shows what its caller asked for.
    set = familyb::MakeNewBoardSet(BoardSetHost{*access, clock, nullptr, records, "", note("reset"), note("hold"),
                                                note("release"), [this](TSetupRecord& s) { hard->ApplySetup(false, s); },
                                                [](uint8_t band, TSetupRecord& r, double span) {
                                                  r = RfSetup();
                                                  r.band = band;
                                                  r.span = span;
                                                },
                                                [] { return true; },
                                                [](int32_t, double*, double*) {}});
    hard = std::make_unique<THard>(
        HardHost{*access, *lux, set->Cal(), records, clock, SingleClockA40(), NewBoardInfo(), false, nullptr, &set->Boards()});
    hard->AttachCalibration(&set->Calibration());
  }
  // The calibration part comes from the set, so the frame lets go of it while both still exist.
  ~NewBoardSetSession() { hard->AttachCalibration(nullptr); }

  // The cast to a reference throws std::bad_cast if the set carries another kind of calibration,
  // so each use also checks that the record is family B's.
  familyb::CalRecord& Cal() { return dynamic_cast<familyb::TCal&>(set->Cal()).Record(); }
  std::pair<int32_t, std::string> Get(const std::string& name) {
    std::string value;
    const int32_t result = hard->GetHWValue(name, value);
    return {result, value};
  }
  // Applies an RF1 setup with 16 bins of corrections and makes it the live one.
  void ApplyRf() {
    TSetupRecord s = RfSetup();
    s.fftPoints = 16;
    s.frameLength = 1e-3;
    // A failed ASSERT leaves this helper only: the calling test would run on with its old live
    // record.
    ASSERT_TRUE(hard->ApplySetup(false, s));
    records.current = s;
  }

  testing::FakeClock clock;
  testing::TempDrives drives;
  std::shared_ptr<pci::SimulatedCard> card = std::make_shared<pci::SimulatedCard>();
  std::shared_ptr<pci::SimulatedBackend> backend = std::make_shared<pci::SimulatedBackend>(card);
  std::vector<std::string> events;
  std::unique_ptr<TAccess> access;
  std::unique_ptr<TLux> lux;
  SetupRecords records;
  std::unique_ptr<BoardSet> set;
  std::unique_ptr<THard> hard;
};

TEST(NewBoardSet, BoardsStartWithTheFrameAndAnswerTheFamilyBNames) {
  NewBoardSetSession s;
  // Making the set and the frame must not touch the card; the first words may go out in
  // InitBoards().
  EXPECT_TRUE(testing::SerialWords(*s.card, 2).empty()) << "nothing sent before the frame initialises its boards";
  s.card->ClearRecords();
  s.hard->InitBoards();
  // The A40 board is reset, held and released around the A10 control register.
  EXPECT_EQ(s.events, (std::vector<std::string>{"reset", "hold", "release"}));
  EXPECT_FALSE(testing::WritesTo(*s.card, 0xe50006).empty());
  EXPECT_TRUE(testing::WritesTo(*s.card, 0xf50006).empty());
  struct Case {
    const char* name;
    int32_t result;
    const char* value;
  };
  // Rows with -100 and an empty text are names that the set must refuse. Get() starts from an
  // empty string, so these rows also show that a refused name leaves no text behind.
  for (const Case& c : {Case{"Rf1N:_Range_", 0, "INT,41,75"}, Case{"Rf2YtfNoiseFilter", 0, "On"},
                        Case{"Rf4RefDdsFreq", 0, "47.875M"}, Case{"Rf4OcxoDac", 0, "1234"},
                        Case{"Rf2RfAtt:_Items_", 0, "50,40,30,20,10,0"}, Case{"A10IQATT:_Items_", 0, "30,20,10,0"},
                        Case{"Rf23LoFreq", -100, ""}, Case{"A10ADSamplingRate", -100, ""},
                        Case{"StartupState", -100, ""}, Case{"A40DdsPhaseInc:_Range_", 0, "ENG,-25.6M,25.6M"}}) {
    EXPECT_EQ(s.Get(c.name), (std::pair<int32_t, std::string>{c.result, c.value})) << c.name;
  }
}

TEST(NewBoardSet, LeavingTheRfBandsZeroesBothDacs) {
  NewBoardSetSession s;
  s.hard->InitBoards();
  s.Cal().YtfOffset = 1234;
  s.ApplyRf();
  s.card->ClearRecords();
  TSetupRecord baseband = RfSetup();
  baseband.band = kBandBaseband;
  baseband.referenceLevel = -10;
  ASSERT_TRUE(s.hard->ApplySetup(false, baseband));
  const std::vector<uint32_t> rf3 = testing::SerialWords(*s.card, 3);
  ASSERT_FALSE(rf3.empty());
  // Both 16-bit halves hold 0x8000, one for each DAC. Only the last word counts, so other words
  // may precede it.
  EXPECT_EQ(rf3.back(), 0x80008000u);
}

// The board set's synthesizer covers the upper RF bands: family A's table
// limit of 3500 MHz does not refuse their setups.
TEST(NewBoardSet, UpperRfBandsAreApplied) {
  NewBoardSetSession s;
  s.hard->InitBoards();
  for (const auto& [band, mhz] : {std::pair{kBandRf2, 5000.0}, std::pair{kBandRf3, 7000.0}}) {
    TSetupRecord r = RfSetup();
    r.band = band;
    r.centerFrequency = r.dcCenterFrequency = mhz * 1e6;
    s.card->ClearRecords();
    EXPECT_TRUE(s.hard->ApplySetup(false, r)) << mhz;
    std::size_t words = 0;
    for (int line = 0; line <= 4; ++line) words += testing::SerialWords(*s.card, line).size();
    EXPECT_GT(words, 0u) << mhz;
  }
}

TEST(NewBoardSet, SetupRecordsConvertBothWays) {
  struct Case {
    uint8_t initialised, band, boardBand;
  };
  // The last two rows are the fallbacks: band 5 has no family-B counterpart, and a setup that is
  // not initialised gets kBandNone even though its band, RF1, is a valid one.
  for (const Case& c : {Case{1, kBandBaseband, familyb::kBandBaseband}, Case{1, kBandRf1, familyb::kBandRf1},
                        Case{1, kBandRf3, familyb::kBandRf3}, Case{1, kBandIq, familyb::kBandIq},
                        Case{1, kBandCal, familyb::kBandCal}, Case{1, 5, familyb::kBandNone},
                        Case{0, kBandRf1, familyb::kBandNone}}) {
    TSetupRecord a = RfSetup();
    a.initialised = c.initialised;
    a.band = c.band;
    a.amplitudeCorrection[3] = 1.5;
    a.phaseCorrection[3] = -2.5;
    const familyb::TSetupRecord b = familyb::BoardSetupOf(a);
    EXPECT_EQ(b.Band, c.boardBand) << int(c.band);
    EXPECT_EQ(b.BBSpan, a.span);
    EXPECT_EQ(b.CorrectionTable[3], 1.5);
    // Family B keeps both corrections in one table: amplitude of bin k at k, phase at 1024 + k.
    // Bin 3 therefore lands at 3 and 1027.
    EXPECT_EQ(b.CorrectionTable[1024 + 3], -2.5);
  }
  familyb::TSetupRecord derived{};
  derived.GainOffset = 1;
  derived.IQScale = 2;
  derived.IOffset = 3;
  derived.QOffset = 4;
  derived.CorrectionTable[7] = 5;
  derived.CorrectionTable[1024 + 7] = 6;
  TSetupRecord a = RfSetup();
  // The family-B record in this test supplies no residual, so the copy must leave the 0.75 of the
  // target alone while it overwrites the other fields.
  a.residualGain = 0.75;
  familyb::CopyCalibratedFields(derived, a);
  EXPECT_EQ((std::vector<double>{a.gainOffset, a.iqScale, a.iOffset, a.qOffset, a.amplitudeCorrection[7],
                                 a.phaseCorrection[7], a.residualGain}),
            (std::vector<double>{1, 2, 3, 4, 5, 6, 0.75}));
}

TEST(NewBoardSet, GainResidualAndCorrectionsReachTheFamilyARecord) {
  NewBoardSetSession s;
  s.hard->InitBoards();
  familyb::CalRecord& cal = s.Cal();
  // With the whole row at 0.7, interpolation gives 0.7 at any frequency, so the check on bins 0
  // and 15, the ends of the 16-bin setup, does not depend on the bin spacing.
  for (double& entry : cal.IfFlatnessTable[kBandRf1]) entry = 0.7;
  cal.GainR0[kBandRf1] = 0.3;  // the IF attenuator's half-dB steps leave -0.2 dB
  s.ApplyRf();
  const TSetupRecord& hw = s.records.hardware;
  EXPECT_NEAR(hw.residualGain, -0.2, 1e-9);
  EXPECT_NEAR(hw.amplitudeCorrection[0], 0.7, 1e-9);
  EXPECT_NEAR(hw.amplitudeCorrection[15], 0.7, 1e-9);
  // The second argument is the IF boost, still 0 here; the boost test below passes 3.
  EXPECT_EQ(hw.gainOffset, GainOffsetOf(hw.residualGain, 0));

  // Nothing changed: the gain step keeps what the hardware setup carried.
  TSetupRecord again = s.records.current;
  // The 99 is a marker: if the unchanged setup passed its own residual on, it would show up in the
  // hardware record.
  again.residualGain = 99;
  ASSERT_TRUE(s.hard->ApplySetup(false, again));
  EXPECT_NEAR(s.records.hardware.residualGain, -0.2, 1e-9);

  // Baseband: the residual is the whole table sum.
  TSetupRecord baseband = RfSetup();
  baseband.band = kBandBaseband;
  baseband.referenceLevel = -10;
  cal.GainR0[kBandBaseband] = 3.25;
  ASSERT_TRUE(s.hard->ApplySetup(false, baseband));
  // No half-dB rounding takes place here, unlike RF1, where 0.3 is rounded up to 0.5 and leaves
  // -0.2. The 1 agrees with the level remainder used in the calibration test: (-10 + 31) mod 2 =
  // 1.
  EXPECT_NEAR(s.records.hardware.residualGain, 3.25 + 1 + cal.GainRfAtt[0][0][0] + cal.GainBbStepAmp[0][0], 1e-9);
}

TEST(NewBoardSet, IfBoostRecomputesTheLiveGainWithRfFlatnessOff) {
  NewBoardSetSession s;
  s.hard->InitBoards();
  s.Cal().GainR0[kBandRf1] = 0.3;
  s.ApplyRf();
  s.Cal().RfFlatnessSwitch.On = 0;
  // This is a copy, to compare with afterwards, while `live` is a reference to the record that the
  // command changes. The -77 marks any field that is not recomputed.
  const TSetupRecord hw = s.records.hardware;
  TSetupRecord& live = s.records.current;
  live.gainOffset = live.iqScale = live.residualGain = -77;
  ASSERT_EQ(s.hard->SetHWValue("CalIfBoost", "3"), 0);
  EXPECT_NEAR(live.residualGain, -0.2, 1e-9);
  // The boost enters the offset but not the residual, which stays at -0.2 as without boost.
  EXPECT_EQ(live.gainOffset, GainOffsetOf(live.residualGain, 3));
  EXPECT_NE(live.iqScale, -77);
  EXPECT_EQ(s.records.hardware.gainOffset, hw.gainOffset) << "the hardware setup is not updated";
  EXPECT_EQ(s.records.hardware.residualGain, hw.residualGain);
}

TEST(NewBoardSet, SyntheScanCopiesTheGainBackWithRfFlatnessOn) {
  for (const uint8_t flatness : {0, 1}) {
    // A new session for each value keeps the gain fields and card records of the first pass out of
    // the second.
    NewBoardSetSession s;
    s.hard->InitBoards();
    s.Cal().GainR0[kBandRf1] = 0.3;
    s.ApplyRf();
    s.Cal().RfFlatnessSwitch.On = flatness;
    TSetupRecord& live = s.records.current;
    live.gainOffset = live.iqScale = live.residualGain = -77;
    s.card->ClearRecords();
    EXPECT_EQ(s.hard->SyntheScan(1), 0);
    EXPECT_FALSE(testing::SerialWords(*s.card, 1).empty()) << "the dividers are reprogrammed";
    SCOPED_TRACE(flatness ? "RF flatness on" : "RF flatness off");
    if (flatness) {
      EXPECT_NEAR(live.residualGain, -0.2, 1e-9);
      EXPECT_EQ(live.gainOffset, GainOffsetOf(live.residualGain, 0));
    } else {
      // With flatness off the scan still programs the dividers, but all three gain fields keep
      // their markers.
      EXPECT_EQ((std::vector<double>{live.gainOffset, live.iqScale, live.residualGain}),
                (std::vector<double>{-77, -77, -77}));
    }
  }
}

TEST(NewBoardSet, SelfGainCalAppliesItsSetupsThroughTheFrame) {
  NewBoardSetSession s;
  s.hard->InitBoards();
  s.ApplyRf();
  // The flag and the three results start at 1, so that the zeros expected after the failure must
  // have been written by the calibration.
  s.Cal().CalAutoCal = 1;
  double delta = 1, second = 1, third = 1;
  // The acquisition never ends: the measurement fails.
  EXPECT_EQ(s.set->SelfGainCal().SelfGainCal(delta, second, third), -1);
  EXPECT_EQ((std::vector<double>{delta, second, third}), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(s.Cal().CalTemperature, -500);
  EXPECT_EQ(s.Cal().CalAutoCal, 0);
  // The calibration record still holds the last setup that was asked for, band Cal with a 2 MHz
  // span, although the measurement failed.
  EXPECT_EQ(s.records.calibration.band, kBandCal);
  EXPECT_EQ(s.records.calibration.span, 2e6);
  // The live setup is back on every board, the digital IF board included.
  EXPECT_EQ(s.records.hardware.band, kBandRf1);
  EXPECT_EQ(s.records.hardware.span, s.records.current.span);
}

}  // namespace
}  // namespace driver
