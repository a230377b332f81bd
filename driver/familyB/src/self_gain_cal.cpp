// The family-B self gain calibration: the calibrator measured through band
// RF1 with the RF board's values kept and restored around it.
#include "familyb/self_gain_cal.h"

#include <cmath>
#include <cstring>

namespace driver::familyb {
namespace {

// The RF board's values the calibration sets by hand.
constexpr const char* kKeptNames[] = {"Rf3CalDac", "Rf2Cal",  "Rf2BandSelect", "Rf2RfFineAtt",
                                      "Rf2RfAtt",  "Rf2IfAtt", "Rf2IfStepAmp"};

// Clears the run's loaded file so that the frames come from the card, and
// puts it back when the measurement leaves, also by an exception.
class LoadedFileAside {
 public:
  explicit LoadedFileAside(RunRecord& run) : run_(run) {
    std::memcpy(saved_, run_.LoadedFile, sizeof saved_);
    std::memset(run_.LoadedFile, 0, sizeof run_.LoadedFile);
  }
  ~LoadedFileAside() { std::memcpy(run_.LoadedFile, saved_, sizeof saved_); }
  LoadedFileAside(const LoadedFileAside&) = delete;
  LoadedFileAside& operator=(const LoadedFileAside&) = delete;

 private:
  RunRecord& run_;
  char saved_[sizeof(RunRecord::LoadedFile)];
};

}  // namespace

SelfGainCalHost RecordSelfGainCalHost(TAccess& access, THard& hard, TCal& cal, Clock& clock, RunRecord& run,
                                      TSetupRecord& current, TSetupRecord& calibration,
                                      std::function<void(TSetupRecord& record)> initSetup,
                                      CalibratorReadings readings) {
  return {access,
          hard,
          cal,
          clock,
          [&hard, &calibration, initSetup = std::move(initSetup)] {
            initSetup(calibration);
            hard.ApplySetup(false, calibration);
          },
          [&hard, &current] {
            TSetupRecord copy = current;
            hard.ApplySetup(false, copy);
          },
          [&run](const std::function<void()>& measure) {
            LoadedFileAside aside(run);
            measure();
          },
          std::move(readings)};
}

std::string TSelfGainCal::Get(const std::string& name) {
  std::string value;
  host_.hard.GetHWValue(name, value);
  return value.substr(0, 31);  // the texts are kept in 32 characters
}

int32_t TSelfGainCal::SelfGainCal(double& delta, double& second, double& third) {
  delta = second = third = 0;
  if (!host_.access.HasCardWindow()) return 0;
  const HardCalModel& model = host_.hard.Calibration().Model();
  CalRecord& r = host_.cal.Record();
  r.GainCorrection = 0;
  DefaultTables();

  KeptValues kept;
  if (model.selfGainCalKeepsLiveTexts) kept = KeepRfValues();
  host_.applyCalibrationSetup();
  if (!model.selfGainCalKeepsLiveTexts) kept = KeepRfValues();
  SetCalibratorPath();
  host_.clock.SleepMs(kSettleMs);

  const int32_t result = Measure(delta);
  if (result != 0) {
    r.CalTemperature = kFailedTemperature;
    r.CalAutoCal = 0;
  } else {
    r.CalTemperature = host_.access.Slave().ReadTemperature();
    if (r.CalTemperature <= kFailedTemperature) r.CalAutoCal = 0;
  }

  for (const auto& [name, value] : kept) Set(name, value);
  ReadTables();
  host_.applyLiveSetup();
  return result;
}

void TSelfGainCal::DefaultTables() {
  TCal& cal = host_.cal;
  const bool all = host_.hard.Calibration().Model().selfGainCalAllTables;
  cal.DefaultGains();
  cal.DefaultRfFlatness();
  if (all) cal.DefaultBbFlatness();
  cal.DefaultIfFlatness();
  if (all) cal.DefaultIfPhaseLinearity();
}

void TSelfGainCal::ReadTables() {
  TCal& cal = host_.cal;
  const bool all = host_.hard.Calibration().Model().selfGainCalAllTables;
  cal.ReadSyntheTables();
  cal.ReadGains();
  cal.ReadRfFlatness();
  if (all) cal.ReadBbFlatness();
  cal.ReadIfFlatness();
  if (all) cal.ReadIfPhaseLinearity();
}

TSelfGainCal::KeptValues TSelfGainCal::KeepRfValues() {
  KeptValues kept;
  for (const char* name : kKeptNames) kept.emplace_back(name, Get(name));
  return kept;
}

void TSelfGainCal::SetCalibratorPath() {
  host_.hard.SetSynthe(51, 23, 25, 52, 25);
  Set("Rf3CalDac", std::to_string(host_.cal.Record().CalDacValue));
  Set("Rf2Cal", "Cal");
  Set("Rf2BandSelect", "Band1");
  Set("Rf2RfFineAtt", "0");
  Set("Rf2RfAtt", "0");
  Set("Rf2IfAtt", "16.0");
  Set("Rf2IfStepAmp", "20");
}

// 0 with the correction stored, or -1.
int32_t TSelfGainCal::Measure(double& delta) {
  if (host_.readings.armTimedOut()) return -1;
  CalRecord& r = host_.cal.Record();
  double level = r.CalRefLevel;
  bool measured = false;
  host_.fromCard([&] { measured = MeasureCalibratorLevel(host_.readings, level); });
  if (!measured) return -1;
  delta = level - r.CalRefLevel;
  if (std::fabs(delta) > kMaxDeviation) return -1;
  r.GainCorrection = delta;
  return 0;
}

}  // namespace driver::familyb
