#include "familyb/self_gain_cal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "hard_fixture.h"

namespace driver::familyb {
namespace {

constexpr double kRefLevel = -20;

class FamilyBSelfGainCalTest : public FamilyBHardTest {
 protected:
  FamilyBSelfGainCalTest() {
    R().CalRefLevel = kRefLevel;
    R().CalDacValue = 1234;
    R().CalAutoCal = 1;
    std::strcpy(run->LoadedFile, "C:\\frames\\saved.dat");
    *current = RfSetup();  // applied again at the end
  }

  CalRecord& R() { return cal->Record(); }

  // A calibrator that reads delta dB above the expected level: a complex
  // tone of power 10^((ref + delta) / 10) / 10.
  void CalibratorAt(double delta) { amplitude = std::sqrt(std::pow(10.0, (kRefLevel + delta) / 10) / 10); }

  int32_t Run(double& delta) {
    return RunWith(
        [](TSetupRecord& s) {
          s = RfSetup();
          s.Band = kBandCal;
        },
        delta);
  }
  // With initSetup filling the calibration setup.
  int32_t RunWith(std::function<void(TSetupRecord&)> initSetup, double& delta) {
    TSelfGainCal gainCal(RecordSelfGainCalHost(*access, *hard, *cal, clock, *run, *current, calibration,
                                               std::move(initSetup),
                                               {[this] {
                                                  ++arms;
                                                  if (timeouts.empty()) return false;
                                                  const bool t = timeouts.front();
                                                  timeouts.pop_front();
                                                  return t;
                                                },
                                                [this](int32_t n, double* i, double* q) {
                                                  ++reads;
                                                  readFromCard = readFromCard && run->LoadedFile[0] == 0;
                                                  if (onRead) onRead();
                                                  for (int k = 0; k < 1024; ++k) {
                                                    const double phase = 0.01 * k + n;
                                                    i[k] = amplitude * std::cos(phase);
                                                    q[k] = amplitude * std::sin(phase);
                                                  }
                                                }}));
    double second = 7, third = 7;
    const int32_t result = gainCal.SelfGainCal(delta, second, third);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    return result;
  }

  std::unique_ptr<RunRecord> run = std::make_unique<RunRecord>();
  TSetupRecord calibration{};
  double amplitude = 0;
  std::deque<bool> timeouts;  // the arms' answers in turn, then no time-out
  int arms = 0, reads = 0;
  bool readFromCard = true;
  std::function<void()> onRead;  // also called at each calibration frame read
};

TEST_F(FamilyBSelfGainCalTest, AKnownCalibratorLevelBecomesTheGainCorrection) {
  // The texts kept are those of the calibration setup, applied first.
  TSetupRecord calSetup = RfSetup();
  calSetup.Band = kBandCal;
  ASSERT_TRUE(hard->ApplySetup(false, calSetup));
  const std::string before[] = {Get("Rf2IfStepAmp"), Get("Rf2IfAtt"), Get("Rf3CalDac"), Get("Rf2Cal")};
  R().SyntheTableSwitch.On = 0;
  card->SetTemperature(100, 400);  // 235 - 400 * 100 / 400 = 135 degrees
  *current = TSetupRecord{};         // band None: re-applying it leaves the restored texts alone
  CalibratorAt(2.5);
  double delta = 0;
  EXPECT_EQ(Run(delta), 0);
  EXPECT_NEAR(delta, 2.5, 1e-9);
  EXPECT_NEAR(R().GainCorrection, 2.5, 1e-9);
  EXPECT_EQ(arms, 11);
  EXPECT_EQ(reads, 100);
  EXPECT_TRUE(readFromCard);
  EXPECT_STREQ(run->LoadedFile, "C:\\frames\\saved.dat");
  EXPECT_EQ(R().CalTemperature, 135);
  EXPECT_EQ(R().CalAutoCal, 1);
  EXPECT_GE(clock.NowMs(), 1000 + TSelfGainCal::kSettleMs);  // the settling wait
  // The calibration record holds the defaults; the hand-set RF texts are
  // replaced by the kept ones.
  EXPECT_EQ(calibration.Band, kBandCal);
  const std::string after[] = {Get("Rf2IfStepAmp"), Get("Rf2IfAtt"), Get("Rf3CalDac"), Get("Rf2Cal")};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], before[k]) << k;
  EXPECT_EQ(R().SyntheTable1[51], (SyntheEntry{23, 25, 52, 25}));  // the calibrator's synthesizer entry
  EXPECT_EQ(R().SyntheTableSwitch.On, 1);                          // the tables were read again
}

TEST_F(FamilyBSelfGainCalTest, FailuresGiveMinusOneAndSwitchAutomaticCalibrationOff) {
  struct Case {
    const char* what;
    double level;
    std::deque<bool> timeouts;
    double delta;
    int arms;
  };
  const Case cases[] = {
    {"10.5 dB above", 10.5, {}, 10.5, 11},
    {"10.5 dB below", -10.5, {}, -10.5, 11},
    {"no power", -1000, {}, 0, 11},
    {"first arm times out", 0, {true}, 0, 1},
    {"a block times out", 0, {false, false, false, true}, 0, 4},
  };
  for (const Case& c : cases) {
    R().CalAutoCal = 1;
    R().GainCorrection = 3;
    card->SetTemperature(100, 400);
    arms = 0;
    timeouts = c.timeouts;
    if (c.level == -1000)
      amplitude = 0;
    else
      CalibratorAt(c.level);
    double delta = 99;
    EXPECT_EQ(Run(delta), -1) << c.what;
    EXPECT_NEAR(delta, c.delta, 1e-9) << c.what;
    EXPECT_EQ(R().GainCorrection, 0) << c.what;
    EXPECT_EQ(R().CalTemperature, TSelfGainCal::kFailedTemperature) << c.what;
    EXPECT_EQ(R().CalAutoCal, 0) << c.what;
    EXPECT_EQ(arms, c.arms) << c.what;
    EXPECT_STREQ(run->LoadedFile, "C:\\frames\\saved.dat") << c.what;
  }
}

// The two orders of steps: family B keeps the RF texts of the calibration
// setup and leaves the baseband flatness and IF phase linearity alone; the
// newer board set keeps the live texts and resets and reads every table.
TEST_F(FamilyBSelfGainCalTest, OrderOfStepsFollowsTheCalibrationModel) {
  struct Case {
    const char* label;
    bool newBoard;
  };
  for (const Case& c : {Case{"family B", false}, Case{"newer board set", true}}) {
    SCOPED_TRACE(c.label);
    if (c.newBoard) {
      hard.reset();
      *hardware = TSetupRecord{};
      cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}},
                                   kMzr460NewCal);
      hard = MakeHard(NewBoardLike(), &kNewBoardBoards);
      R().CalRefLevel = kRefLevel;
      R().CalAutoCal = 1;
    }
    drives.WriteFile("C:\\__VeskCalData__\\BbFlatness.cal", "0=0.5\n");
    drives.WriteFile("C:\\__VeskCalData__\\IfPhaseLinearity.cal", "0=0.25\n");
    // The live RF texts, then those the calibration setup leaves (its RF
    // attenuation differs).
    const TSetupRecord live = RfSetup();
    TSetupRecord calSetup = RfSetup();
    calSetup.Band = kBandCal;
    calSetup.RFAtt = 30;
    TSetupRecord applied = calSetup;
    ASSERT_TRUE(hard->ApplySetup(false, applied));
    const std::string calibrationTexts[] = {Get("Rf2RfAtt"), Get("Rf2IfStepAmp")};
    applied = live;
    ASSERT_TRUE(hard->ApplySetup(false, applied));
    const std::string liveTexts[] = {Get("Rf2RfAtt"), Get("Rf2IfStepAmp")};
    ASSERT_NE(liveTexts[0], calibrationTexts[0]);
    // Marks in the tables only the newer board set resets and reads again.
    R().BbFlatnessTable[800] = 7;
    R().IfPhaseLinearityTable[-kIfTableFirst] = 7;
    R().BbFlatnessSwitch.On = R().IfPhaseLinearitySwitch.On = 1;
    int resetWhileMeasuring = -1;
    onRead = [&] { resetWhileMeasuring = R().BbFlatnessSwitch.On == 0 && R().IfPhaseLinearitySwitch.On == 0; };
    *current = TSetupRecord{};  // band None: re-applying it leaves the restored texts alone
    CalibratorAt(1);
    double delta = 0;
    ASSERT_EQ(RunWith([calSetup](TSetupRecord& s) { s = calSetup; }, delta), 0);
    EXPECT_EQ(calibration.Band, kBandCal);
    const std::string(&kept)[2] = c.newBoard ? liveTexts : calibrationTexts;
    EXPECT_EQ(Get("Rf2RfAtt"), kept[0]);
    EXPECT_EQ(Get("Rf2IfStepAmp"), kept[1]);
    EXPECT_EQ(resetWhileMeasuring, c.newBoard ? 1 : 0);
    EXPECT_EQ(R().BbFlatnessTable[800], c.newBoard ? 0.5 : 7);
    EXPECT_EQ(R().IfPhaseLinearityTable[-kIfTableFirst], c.newBoard ? 0.25 : 7);
    EXPECT_EQ(R().BbFlatnessSwitch.On, 1);
    EXPECT_EQ(R().IfPhaseLinearitySwitch.On, 1);
    EXPECT_NEAR(R().GainCorrection, 1, 1e-9);
    onRead = nullptr;
  }
}

}  // namespace
}  // namespace driver::familyb
