#include "driver/hard_cal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hard_session.h"

namespace driver::testing {
namespace {

struct CalSession : HardSession {
  CalSession() : hardCal(*hard, *cal, records) { hard->AttachCalibration(&hardCal); }
  std::string Sys(const std::string& name) const {
    std::ifstream in(drives.Root() / "C" / "measdll" / "SYS" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  THardCal hardCal;
};

TEST(HardCal, LookupClampsAtBothEnds) {
  const double t[] = {0, 1, 4, 9};
  EXPECT_EQ(ClampedLookup(t, 4, -0.5), 0);
  EXPECT_DOUBLE_EQ(ClampedLookup(t, 4, 1.25), 1.75);
  EXPECT_NEAR(ClampedLookup(t, 4, 2.9999), 4 + 5 * 0.9999, 1e-12);
  EXPECT_EQ(ClampedLookup(t, 4, 3.0), 9);
  EXPECT_EQ(ClampedLookup(t, 4, 1e12), 9);
  EXPECT_EQ(CorrectionOffset(3, 8), 3);
  EXPECT_EQ(CorrectionOffset(4, 8), -4);
  EXPECT_EQ(CorrectionOffset(7, 8), -1);
}

TEST(HardCal, CenterOffsetsByWidthOfSpan) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  r.iOffset500k = 1, r.qOffset500k = 2, r.iOffset1M = 3, r.qOffset1M = 4;
  r.iqIOffset500k = 5, r.iqQOffset500k = 6, r.iqIOffset1M = 7, r.iqQOffset1M = 8;
  struct Case {
    uint8_t band;
    double span;
    double i, q;
  };
  for (const Case& c : {Case{kBandBaseband, 500e3, 1, 2}, Case{kBandBaseband, 500.1e3, 3, 4},
                        Case{kBandIq, 500e3, 5, 6}, Case{kBandIq, 2e6, 7, 8}}) {
    TSetupRecord setup;
    setup.band = c.band;
    setup.span = c.span;
    s.hardCal.ApplyCalSetup(true, setup);
    EXPECT_EQ(setup.iOffset, c.i) << c.span;
    EXPECT_EQ(setup.qOffset, c.q) << c.span;
  }
}

// Point i of N = 8 stands for the offset k_i x 10 kHz (k_i = i below N / 2,
// i - N above) and reads the baseband table at (centre + offset) / 50 kHz.
// The table holds k^2 at entries 0..5 and 25 from there on, so between
// entries j and j + 1 (j < 5) it reads j^2 + (2j + 1)(x - j) and 25 from
// entry 5 up.
TEST(HardCal, BasebandFlatnessReadsTheTableAtEachPointsFrequency) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  for (int k = 0; k < 6; ++k) r.bbFlatness[size_t(k)] = k * k;
  for (size_t k = 6; k < r.bbFlatness.size(); ++k) r.bbFlatness[k] = 25;
  const auto table = [](double x) {
    if (x >= 5) return 25.0;
    const double j = std::floor(x);
    return j * j + (2 * j + 1) * (x - j);
  };
  TSetupRecord setup;
  setup.band = kBandBaseband;
  setup.fftPoints = 8;
  setup.frameLength = 1e-4;  // 10 kHz per point
  setup.phaseCorrection.fill(9);
  setup.amplitudeCorrection[8] = -7;
  for (const double center : {100e3, 230e3}) {
    setup.centerFrequency = center;
    s.hardCal.ApplyCalSetup(true, setup);
    for (int i = 0; i < 8; ++i) {
      const int k = i < 4 ? i : i - 8;
      EXPECT_NEAR(setup.amplitudeCorrection[size_t(i)], table((center + k * 10e3) / 50e3), 1e-12) << i;
      EXPECT_EQ(setup.phaseCorrection[size_t(i)], 0);
    }
    EXPECT_EQ(setup.amplitudeCorrection[8], -7) << "points from FFTPoints up keep their values";
  }
}

TEST(HardCal, RfFlatnessSumsFactoryAndUserTablesAroundTheMirroredCenter) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  const size_t wide = 1, flatness = 1, phase = 0, rf2Filter = 4, rf3Filter = 5;
  r.ifFlatness[wide][flatness][rf2Filter][2048 + 8] = 2.0;
  r.ifUserFlatness[wide][flatness][2048 + 8] = 0.5;
  r.ifFlatness[wide][flatness][rf3Filter][2048 - 8] = -1.0;
  r.ifFlatness[wide][phase][rf3Filter][2048 - 8] = 30.0;
  TSetupRecord setup;
  setup.band = kBandRf2;
  setup.ifBandWidth = 2;
  setup.fftPoints = 4;
  setup.frameLength = 1 / 12.5e3;
  setup.bbCenterFrequency = 100e3;  // 8 entries
  s.hardCal.ApplyCalSetup(true, setup);
  EXPECT_EQ(setup.amplitudeCorrection[0], 2.5);
  EXPECT_EQ(setup.amplitudeCorrection[1], 0.0);
  setup.band = kBandRf3;
  s.hardCal.ApplyCalSetup(true, setup);
  EXPECT_EQ(setup.amplitudeCorrection[0], -1.0);
  EXPECT_EQ(setup.phaseCorrection[0], 30.0);
}

TEST(HardCal, LevelCalibrationEdgeCases) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  HardRegisterImage& im = s.hard->Image();
  const double full = 2 - 20 * std::log10(16383.0);
  struct Case {
    const char* what;
    int32_t residual;
    double boost;
    double r0;
    const char* ifAtt;
    double residualGain;
    double gainOffset;
  };
  for (const Case& c : {
           // t = 10 - 6.75 = 3.25 lies halfway between 3.0 and 3.5: the lower wins.
           Case{"tie", 10, 0, -6.75, "3.0", 0.25, full - 0.25},
           // residual 5, boost 0: e = -3, so t = 5 + 0 + 3.
           Case{"low residual", 5, 0, 0, "8.0", 0, full + 3},
           // boost 2: t = 10 - 2.
           Case{"boost", 10, 2, 0, "8.0", 0, full - 2},
       }) {
    r.gains[1][1].r0 = c.r0;
    im.residualIfGain = c.residual;
    im.ifBoost = c.boost;
    TSetupRecord setup;
    setup.band = kBandRf1;
    setup.ifBandWidth = 2;
    setup.referenceLevel = -10;
    setup.levelOffset = 0.5;
    s.hardCal.ApplyLevelCalibration(true, setup);
    EXPECT_EQ(s.Get("Rf2IfAtt"), c.ifAtt) << c.what;
    EXPECT_NEAR(setup.residualGain, c.residualGain, 1e-12) << c.what;
    EXPECT_NEAR(setup.gainOffset, c.gainOffset, 1e-12) << c.what;
    EXPECT_NEAR(setup.iqScale, std::sqrt(std::pow(10, (-9.5 + c.gainOffset) / 10) / 10), 1e-18) << c.what;
  }
}

// A baseband setup's residual gain c is R0 + RfAtt + BbStepAmp +
// GainDeviation; GainOffset is 2 - 20 log10(16383) - c and IQScale
// sqrt(10^((ReferenceLevel + LevelOffset + GainOffset) / 10) / 10).
TEST(HardCal, BasebandGainOffsetFollowsTheResidualGain) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  r.Status(CalGroup::GainWide).on = 1;
  r.gains[1][0].r0 = -3;
  r.gains[1][0].rfAtt[2] = 1.0;
  r.gains[1][0].bbStepAmp[1] = 0.25;
  r.gains[1][0].gainDeviation = 0.25;
  s.hard->Image().rfAttIndex = 2;
  s.hard->Image().a10BbStepIndex = 1;
  TSetupRecord setup;
  setup.band = kBandCal25M;
  setup.referenceLevel = -10;
  setup.levelOffset = 0.5;
  s.hardCal.ApplyLevelCalibration(true, setup);
  const double c = -3 + 1.0 + 0.25 + 0.25;
  const double gainOffset = 2 - 20 * std::log10(16383.0) - c;
  EXPECT_NEAR(setup.residualGain, c, 1e-12);
  EXPECT_NEAR(setup.gainOffset, gainOffset, 1e-11);
  EXPECT_NEAR(setup.iqScale, std::sqrt(std::pow(10, (-10 + 0.5 + gainOffset) / 10) / 10), 1e-17);
}

TEST(HardCal, UnchangedLevelIsNotRecalibrated) {
  CalSession s;
  TSetupRecord setup;
  setup.band = kBandBaseband;
  s.records.hardware = setup;
  s.cal->Record().Status(CalGroup::RfFlatness).changed = 0;
  s.cal->Record().Status(CalGroup::GainNarrow).changed = 0;
  s.cal->Record().Status(CalGroup::GainWide).changed = 0;
  setup.gainOffset = 42;
  s.hardCal.ApplyLevelCalibration(false, setup);
  EXPECT_EQ(setup.gainOffset, 42);
  s.cal->Record().Status(CalGroup::GainWide).changed = 1;
  s.hardCal.ApplyLevelCalibration(false, setup);
  EXPECT_NE(setup.gainOffset, 42);
  EXPECT_EQ(s.cal->Record().Status(CalGroup::GainWide).changed, 0);
}

// The synthesizer scan recalibrates the level of the moved frequency while
// the RF flatness is in use.
TEST(HardCal, SyntheScanRecalibratesTheLevelWithRfFlatness) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  s.records.current = RfSetup();  // RF1 at 1000 MHz
  HardRegisterImage& im = s.hard->Image();
  im.residualIfGain = 10;
  im.ifBoost = 0;
  im.rfAttIndex = 2;
  r.rfFlatness[1][2][1005] = 0.2;
  r.Status(CalGroup::RfFlatness).on = 1;
  EXPECT_EQ(s.hard->SyntheScan(5), 0);
  EXPECT_NEAR(s.records.current.residualGain, 0.2, 1e-12);
  EXPECT_EQ(s.records.current.dcCenterFrequency, 1000e6) << "the current setup keeps its frequency";
  r.Status(CalGroup::RfFlatness).on = 0;
  s.records.current.residualGain = 7;
  EXPECT_EQ(s.hard->SyntheScan(5), 0);
  EXPECT_EQ(s.records.current.residualGain, 7);
}

TEST(HardCal, DcOffsetTableByLevelGroup) {
  CalSession s;
  auto& dc = s.cal->Record().dcOffset;
  dc.fill(3);
  int32_t status = 1;
  EXPECT_EQ(s.hard->SetHWValue("CalDcOffsetTable", "-15,120"), 0);
  for (int step = kDcOffsetFirst; step <= kDcOffsetLast; ++step)
    EXPECT_EQ(dc[size_t(step - kDcOffsetFirst)], step >= -21 && step <= -12 ? 120 : 3) << step;
  std::filesystem::remove(s.drives.Root() / "C" / "measdll" / "SYS" / "DcOffset.cal");
  s.cal->Record().Status(CalGroup::DcOffset).changed = 0;
  EXPECT_TRUE(s.hardCal.SetValue("CalDcOffsetTable", "-35,7", status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dc[0], 3);
  EXPECT_NE(s.Sys("DcOffset.cal").find("-30=3"), std::string::npos) << "written in every case";
  EXPECT_EQ(s.cal->Record().Status(CalGroup::DcOffset).changed, 1);
  s.hard->SetHWValue("CalDcOffsetTable", "20,x");
  EXPECT_EQ(dc[size_t(20 - kDcOffsetFirst)], 3) << "a value that is no integer changes nothing";
  s.hard->SetHWValue("CalDcOffsetTable", "-30,-5");
  EXPECT_EQ(dc[0], -5);
  EXPECT_EQ(dc[size_t(-22 - kDcOffsetFirst)], -5);
  EXPECT_EQ(dc[size_t(-21 - kDcOffsetFirst)], 120);
}

TEST(HardCal, IqOffsetTableSetsEveryStep) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  r.iqOffsetQ.fill(-4);
  EXPECT_EQ(s.hard->SetHWValue("CalIqOffsetTable", "ignored,11,x"), 0);
  for (size_t k = 0; k < r.iqOffsetI.size(); ++k) {
    EXPECT_EQ(r.iqOffsetI[k], 11);
    EXPECT_EQ(r.iqOffsetQ[k], -4) << "a field that is no integer keeps the entries";
  }
  EXPECT_NE(s.Sys("IqOffset.cal").find("20=11,-4"), std::string::npos);
}

TEST(HardCal, SwitchesMarkersAndCommands) {
  CalSession s;
  CalRecord& r = s.cal->Record();
  r.boardTemperature = 41.26;
  EXPECT_EQ(s.Get("Temperature"), "41.3");
  EXPECT_EQ(s.hard->SetHWValue("CalAutoCal", "yes"), 0);
  EXPECT_EQ(s.Get("calautocal"), "Off");
  EXPECT_EQ(s.hard->SetHWValue("CalAutoCal", "on"), 0);
  EXPECT_EQ(s.Get("CalAutoCal"), "On");
  EXPECT_EQ(s.Get("CalTrigDelayComp:_Items_"), "Off,On");
  EXPECT_EQ(s.Get("RfFlatness:_Items_"), "Off,On");
  s.hard->SetHWValue("BbFlatness", "Off");
  EXPECT_EQ(s.Get("BbFlatness"), "Off");
  s.hard->SetHWValue("BbFlatness", "On");
  EXPECT_EQ(s.Get("BbFlatness"), "On");
  EXPECT_EQ(s.Get("BbFlatness:_Unit_"), "@,,@");
  r.Status(CalGroup::GainNarrow) = {1, 0, "123", "1", "23"};
  EXPECT_EQ(s.Get("GainOffsetNarrow:_Unit_"), "123,1,23");
  std::string value;
  EXPECT_EQ(s.hard->GetHWValue("GainOffsetNarrow", value), THard::kUnknownName) << "markers only";

  EXPECT_EQ(s.hard->SetHWValue("CalIfBoost", "abc"), kValueRefused);
  EXPECT_EQ(s.hard->SetHWValue("CalIqQOffset500k", "-2.5"), 0);
  EXPECT_EQ(r.iqQOffset500k, -2.5);
  EXPECT_EQ(r.Status(CalGroup::CenterOffset).changed, 1);

  s.hard->Image().ocxoDac = 0x1ABCD;
  EXPECT_EQ(s.hard->SetHWValue("SaveOcxoDac", ""), 0);
  EXPECT_EQ(r.ocxoDac, 0xABCD);

  r.gains[0][3].gainDeviation = 1.5;
  r.Status(CalGroup::GainWide).changed = 0;
  EXPECT_EQ(s.hard->SetHWValue("CalDefault", ""), 0);
  EXPECT_EQ(r.gains[0][3].gainDeviation, 0);
  EXPECT_EQ(r.Status(CalGroup::GainWide).changed, 1);
  EXPECT_EQ(r.iqQOffset500k, 0) << "the centre offset file was deleted and read again";
}

TEST(HardCal, IfBoostRecalibratesTheCurrentSetup) {
  CalSession s;
  s.records.current.band = kBandRf1;
  s.records.current.ifBandWidth = 2;
  s.hard->Image().residualIfGain = 10;
  s.records.current.gainOffset = 1;
  EXPECT_EQ(s.hard->SetHWValue("CalIfBoost", "2"), 0);
  EXPECT_EQ(s.hard->Image().ifBoost, 2);
  EXPECT_NEAR(s.records.current.gainOffset, 2 - 20 * std::log10(16383.0) - 2, 1e-12);
  EXPECT_EQ(s.Get("Rf2IfAtt"), "8.0");
}

}  // namespace
}  // namespace driver::testing
