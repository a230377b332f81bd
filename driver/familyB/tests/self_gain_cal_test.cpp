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
    TSelfGainCal gainCal(SelfGainCalHost{*access, *hard, *cal, *run, clock, *current, calibration,
                                         [](TSetupRecord& s) {
                                           s = RfSetup();
                                           s.Band = kBandCal;
                                         },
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
                                            for (int k = 0; k < 1024; ++k) {
                                              const double phase = 0.01 * k + n;
                                              i[k] = amplitude * std::cos(phase);
                                              q[k] = amplitude * std::sin(phase);
                                            }
                                          }}});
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

}  // namespace
}  // namespace driver::familyb
