#include "driver/self_gain_cal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "driver/frame_data.h"
#include "driver/hard_cal.h"
#include "run_session.h"

namespace driver::testing {
namespace {

// The calibrator as a tone of settable level (dBm into the level formula
// 10 log10(10 P)) in every calibration frame.
struct GainCalSession : RunSession {
  // The base class has already built start and run, so both can be handed on here. The callbacks
  // use members declared further down, which is fine because they are called only during a
  // calibration, after construction.
  GainCalSession()
      : hardCal(*hard, *cal, records),
        gainCal(SelfGainCalHost{*access, *hard, *cal, records, *start, run->State(), clock,
                                [this](uint8_t ifBandWidth, uint8_t band, TSetupRecord& r, double span) {
                                  // Starts from an empty record, so nothing of the previous
                                  // measurement's setup carries over.
                                  r = TSetupRecord{};
                                  r.initialised = 1;
                                  r.band = band;
                                  r.ifBandWidth = ifBandWidth;
                                  r.span = span;
                                  r.fftPoints = 1024;
                                  r.unitPeriod = 1e-3;
                                  // Kept as a copy, so that a test can check the number and order
                                  // of the measurements.
                                  setups.push_back(r);
                                },
                                [this](int32_t n, double* i, double* q) {
                                  ++frameReads;
                                  // The whole path through the frame data, including its scaling,
                                  // takes the place of the computed tone.
                                  if (fromCard) {
                                    double stamp = 0;
                                    data.GetData("Cal", "TimeI", n, i, stamp);
                                    data.GetData("Cal", "TimeQ", n, q, stamp);
                                    return;
                                  }
                                  simulationFileWhileReading = run->State().simulationFileName;
                                  // Solves 10 log10(10 P) for the amplitude, with P = a * a for a
                                  // complex tone: -17 dBm gives P = 0.001995 and a = 0.0447.
                                  const double a = std::sqrt(std::pow(10.0, levelDbm / 10) / 10);
                                  // 1024 samples match the fftPoints of the setup above and hold
                                  // 64 whole periods of 16 samples.
                                  for (int k = 0; k < 1024; ++k) {
                                    i[k] = a * std::cos(2 * M_PI * k / 16);
                                    q[k] = a * std::sin(2 * M_PI * k / 16);
                                  }
                                }}) {
    hard->AttachCalibration(&hardCal);
    run->AttachSelfGainCal(&gainCal);
    card->SetTemperature(100, 400);  // 135 degrees
    records.current = records.setup;
    // Gives the hardware a complete set of values, which a test can compare with those after a
    // calibration.
    hard->ApplySetup(true, records.current);
  }
  // Runs before the members are destroyed, so the run and the board model do not keep pointers to
  // calibrations that are gone.
  ~GainCalSession() {
    run->AttachSelfGainCal(nullptr);
    hard->AttachCalibration(nullptr);
  }

  // Hardware values as text, for a comparison before and after a calibration.
  std::map<std::string, std::string> StepAValues() {
    std::map<std::string, std::string> values;
    for (const char* name :
         {"A100Mod", "Rf3CalDac", "Rf2Cal", "Rf2BandSelect", "Rf2RfAtt", "Rf2IfAtt", "Rf2IfStepAmp", "A10BbStepAmp"})
      values[name] = Get(name);
    return values;
  }

  THardCal hardCal;
  TSelfGainCal gainCal;
  TData66 data{
      FrameDataHost{*access, records, *cal, run->State(), run->Tables(), [] { return kRunDateTime; }}};
  bool fromCard = false;
  // 3 dB above an expected level of -20.
  double levelDbm = -17;
  int frameReads = 0;
  // Differs from an empty name, so an empty one proves that frames were read and the file name was
  // cleared by then.
  std::string simulationFileWhileReading = "(none)";
  std::vector<TSetupRecord> setups;
};

TEST(SelfGainCal, StoresTheDeviationOfEachRfPath) {
  GainCalSession s;
  CalRecord& r = s.cal->Record();
  r.calAutoCal = 1;
  r.gains[1][1].calRi = -20;
  // The RF band is measured twice, once per IF bandwidth, so both entries get the expected level:
  // -17 - (-20) = 3 dB.
  r.gains[0][1].calRi = -20;
  s.State().simulationFileName = "C:\\sim.iqt";
  const auto before = s.StepAValues();
  double delta = 9, attMin = 9, attMax = 9;
  EXPECT_EQ(s.run->SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_NEAR(delta, 3.0, 1e-9);
  EXPECT_EQ(attMin, 0);
  EXPECT_EQ(attMax, 0);
  EXPECT_NEAR(r.gains[1][1].gainDeviation, 3.0, 1e-9);
  EXPECT_NEAR(r.gains[0][1].gainDeviation, 3.0, 1e-9);
  EXPECT_EQ(r.gainCalTemperature[1], 135);
  EXPECT_EQ(r.calAutoCal, 1);
  // Two measurements of 100 frames each.
  EXPECT_EQ(s.frameReads, 2 * 100);
  EXPECT_EQ(s.simulationFileWhileReading, "") << "the data come from the hardware";
  EXPECT_EQ(s.State().simulationFileName, "C:\\sim.iqt");
  ASSERT_EQ(s.setups.size(), 2u);
  EXPECT_EQ(s.setups[0].band, kBandCal100M);
  EXPECT_EQ(s.setups[0].span, 2e6);
  EXPECT_EQ(s.setups[1].ifBandWidth, 1);
  EXPECT_EQ(s.setups[1].span, 1e6);
  // Every kept value is back; the setup applied afterwards moves the IF
  // attenuator by the new deviation.
  auto after = s.StepAValues();
  EXPECT_EQ(std::stod(after["Rf2IfAtt"]), std::stod(before.at("Rf2IfAtt")) + 3.0);
  // The one expected difference is taken out, so that the rest can be compared as a whole.
  after["Rf2IfAtt"] = before.at("Rf2IfAtt");
  EXPECT_EQ(after, before);
  EXPECT_EQ(r.Status(CalGroup::GainWide).on, 1) << "the groups are switched on again";
}

TEST(SelfGainCal, TooLargeADeviationFails) {
  GainCalSession s;
  CalRecord& r = s.cal->Record();
  s.records.setup.band = kBandBaseband;
  s.records.setup.referenceLevel = -10;
  s.records.current = s.records.setup;
  r.calAutoCal = 1;
  // An old deviation that the failure has to clear.
  r.gains[1][0].gainDeviation = 2;
  // -9.5 dBm is 10.5 dB above the expected -20. The deviation is still reported to the caller, but
  // 0 is stored, the temperature gets the failure mark -500 and the automatic calibration is
  // switched off.
  s.levelDbm = -20 + 10.5;
  double delta = 0, attMin = 0, attMax = 0;
  EXPECT_EQ(s.run->SelfGainCal(delta, attMin, attMax), -1);
  EXPECT_NEAR(delta, 10.5, 1e-9);
  EXPECT_EQ(r.gains[1][0].gainDeviation, 0);
  EXPECT_EQ(r.gainCalTemperature[0], -500);
  EXPECT_EQ(r.calAutoCal, 0);
  EXPECT_EQ(s.Get("CalAutoCal"), "Off");
  EXPECT_EQ(s.frameReads, 100) << "one measurement on the baseband path";
  ASSERT_EQ(s.setups.size(), 1u);
  EXPECT_EQ(s.setups[0].band, kBandCal25M);
}

// The level the measurement finds in the card's calibrator of amplitude a
// (counts) under the scaling of the calibration setup.
double CalibratorLevel(double a, const TSetupRecord& setup) {
  double sum = 0;
  for (uint32_t n = 0; n < pci::SimulatedCard::kFrameSamples; ++n) {
    const uint32_t word = pci::SimulatedCard::CalibratorSample(a, n);
    const double i = (static_cast<int16_t>(word >> 16) - setup.iOffset) * setup.iqScale;
    const double q = (static_cast<int16_t>(word & 0xFFFF) - setup.qOffset) * setup.iqScale;
    sum += i * i + q * q;
  }
  // The mean power over the frame, put into the same level formula as the computed tone.
  return 10 * std::log10(10 * sum / pci::SimulatedCard::kFrameSamples);
}

TEST(SelfGainCal, MeasuresTheCalibratorOfTheCard) {
  GainCalSession s;
  s.fromCard = true;
  CalRecord& r = s.cal->Record();
  s.records.setup.band = kBandBaseband;
  s.records.setup.referenceLevel = -10;
  s.records.current = s.records.setup;
  r.calAutoCal = 1;
  double delta = 0, attMin = 0, attMax = 0;
  // A first calibration finds the scaling of the calibration setup.
  s.card->SetCalibrator(1000);
  // The result does not matter here; the call is needed because the amplitude in counts cannot be
  // worked out without the scaling it leaves in the calibration record.
  s.gainCal.SelfGainCal(delta, attMin, attMax);
  const TSetupRecord calSetup = s.records.calibration;
  ASSERT_GT(calSetup.iqScale, 0);
  EXPECT_NEAR(delta, CalibratorLevel(1000, calSetup) - r.gains[1][0].calRi, 1e-9);

  struct Case {
    double wanted;  // dB above the expected calibrator level
    int32_t result;
  };
  // The good case comes first, so the failing one has a stored deviation of about 3 dB to clear.
  for (const Case& c : {Case{3.0, 0}, Case{10.5, -1}}) {
    // Set again for each case, because a failed calibration switches it off.
    r.calAutoCal = 1;
    // The level formula solved for the amplitude, then divided by the scaling to get from the
    // setup's units to counts.
    const double a = std::sqrt(std::pow(10.0, (r.gains[1][0].calRi + c.wanted) / 10) / 10) / calSetup.iqScale;
    s.card->SetCalibrator(a);
    const double expected = CalibratorLevel(a, calSetup) - r.gains[1][0].calRi;
    // The card's samples are whole counts, so the level is only close to the wanted one. The
    // calibration is therefore held to the level of the actual samples, with the much tighter
    // 1e-9.
    EXPECT_NEAR(expected, c.wanted, 0.005);
    EXPECT_EQ(s.gainCal.SelfGainCal(delta, attMin, attMax), c.result);
    EXPECT_NEAR(delta, expected, 1e-9);
    EXPECT_NEAR(r.gains[1][0].gainDeviation, c.result == 0 ? expected : 0.0, 1e-9);
    EXPECT_EQ(r.gainCalTemperature[0], c.result == 0 ? 135 : -500);
    EXPECT_EQ(r.calAutoCal, c.result == 0 ? 1 : 0);
  }
}

TEST(SelfGainCal, NothingWithoutHardwareAccess) {
  GainCalSession s;
  s.access->CloseWindow();
  // Not 0, so the checks show that the outputs are written.
  double delta = 1, attMin = 1, attMax = 1;
  EXPECT_EQ(s.gainCal.SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_EQ(delta, 0);
  EXPECT_EQ(attMin, 0);
  EXPECT_EQ(attMax, 0);
  EXPECT_EQ(s.frameReads, 0);
}

// The wait for a block must come to an end by itself; without a finished block no frame is read,
// and the measurement counts as failed.
TEST(SelfGainCal, ABlockThatNeverEndsFailsTheMeasurement) {
  GainCalSession s;
  s.records.setup.band = kBandBaseband;
  s.records.setup.referenceLevel = -10;
  s.card->SetAcquisitionPolicy({pci::AcquisitionPolicy::End::Never});
  double delta = 0, attMin = 0, attMax = 0;
  EXPECT_EQ(s.gainCal.SelfGainCal(delta, attMin, attMax), -1);
  EXPECT_EQ(s.frameReads, 0);
  EXPECT_EQ(s.cal->Record().gainCalTemperature[0], -500);
}

}  // namespace
}  // namespace driver::testing
