// The self gain calibration: the calibrator measured through the gain paths
// of the current band, the boards' values kept and restored around it.
#include "driver/self_gain_cal.h"

#include <cmath>

#include "driver/calibrator_level.h"
#include "driver/setup.h"

namespace driver {
namespace {

constexpr uint8_t kNarrowBandwidth = 1, kWideBandwidth = 2;
constexpr int kWide = 1;

// Restores the run's simulation file when the measurement leaves, also by
// an exception.
class SimulationFileAside {
 public:
  SimulationFileAside(RunState& run, HardRegisterImage& image) : run_(run), image_(image) {
    // The name is parked in the register image, and the measurement runs with no simulation file
    // set.
    image_.savedSimulationFile = run_.simulationFileName;
    run_.simulationFileName.clear();
  }
  ~SimulationFileAside() { run_.simulationFileName = image_.savedSimulationFile; }
  SimulationFileAside(const SimulationFileAside&) = delete;
  SimulationFileAside& operator=(const SimulationFileAside&) = delete;

 private:
  RunState& run_;
  HardRegisterImage& image_;
};

}  // namespace

std::string TSelfGainCal::Get(const std::string& name) {
  std::string value;
  host_.hard.GetHWValue(name, value);
  return value;
}

void TSelfGainCal::Set(const std::string& name, const std::string& value) { host_.hard.SetHWValue(name, value); }

int32_t TSelfGainCal::SelfGainCal(double& delta, double& attMin, double& attMax) {
  delta = attMin = attMax = 0;
  // Without an active window nothing is measured, and the result is 0 as after a success; -1 means
  // that a measurement failed.
  if (!host_.access.HasActiveWindow()) return 0;
  TCal& cal = host_.cal;
  // Neutral tables go in first so that the earlier corrections do not enter the measurement. They
  // are read back after the boards' values have been restored.
  cal.DefaultGains();
  cal.DefaultRfFlatness();
  cal.DefaultBbFlatness();
  cal.DefaultIfFlatness();
  cal.DefaultIfFineFlatness();

  const int bandIndex = THard::BandIndex(host_.records.setup.band);
  const KeptValues kept = GainCalStepA(bandIndex);
  bool ok = true;
  if (bandIndex == 1) {
    // Band index 1 is measured in wide and then in narrow bandwidth. The call stands before "&&
    // ok", so the second is made even if the first failed, and delta keeps the last value
    // obtained.
    ok = GainCalMeasure(1, 1, delta) && ok;
    ok = GainCalMeasure(0, 1, delta) && ok;
  } else {
    ok = GainCalMeasure(1, 0, delta);
  }
  GainCalStepB(kept);

  cal.ReadGains();
  cal.ReadRfFlatness();
  cal.ReadBbFlatness();
  cal.ReadIfFlatness();
  cal.ReadIfUserFlatness();
  // ApplySetup gets a copy, so records.current is not touched while the hardware returns to the
  // run's setup.
  TSetupRecord copy = host_.records.current;
  host_.hard.ApplySetup(false, copy);
  return ok ? 0 : -1;
}

TSelfGainCal::KeptValues TSelfGainCal::GainCalStepA(int bandIndex) {
  // The list must name every value that GainCalMeasure sets for this band. One that is missing
  // here would keep its calibration value afterwards.
  std::vector<std::string> names = {"A100Mod", "Rf3CalDac", "Rf2Cal", "Rf2BandSelect", "Rf2RfAtt"};
  if (bandIndex == 1) {
    names.insert(names.end(), {"Rf2IfAtt", "Rf2IfStepAmp"});
  } else {
    names.emplace_back("A10BbStepAmp");
  }
  KeptValues kept;
  for (const std::string& name : names) kept.emplace_back(name, Get(name));
  return kept;
}

void TSelfGainCal::GainCalStepB(const KeptValues& kept) {
  for (const auto& [name, value] : kept) Set(name, value);
}

bool TSelfGainCal::GainCalMeasure(int p, int q, double& delta) {
  CalRecord& r = host_.cal.Record();
  GainTable& gain = r.gains[static_cast<size_t>(p)][static_cast<size_t>(q)];
  // Cleared first, so a failed measurement leaves no old deviation behind.
  gain.gainDeviation = 0;

  TSetupRecord& setup = host_.records.calibration;
  // q picks the calibrator, 100M for 1 and 25M for 0. p picks the bandwidth, where wide goes with
  // a 2 MHz span and narrow with 1 MHz.
  if (q == 1) {
    host_.initSetup(p == kWide ? kWideBandwidth : kNarrowBandwidth, kBandCal100M, setup, p == kWide ? 2e6 : 1e6);
  } else {
    host_.initSetup(kWideBandwidth, kBandCal25M, setup, 2e6);
  }
  host_.hard.ApplySetup(false, setup);

  Set("A100Mod", "Off");
  Set("Rf3CalDac", std::to_string(gain.calDac));
  Set("Rf2Cal", "Cal");
  if (q == 1) {
    Set("Rf2BandSelect", "Band1");
    Set("Rf2RfAtt", "0");
    Set("Rf2IfAtt", "16.0");
    Set("Rf2IfStepAmp", "36");
  } else {
    Set("Rf2BandSelect", "Band0");
    Set("Rf2RfAtt", "0");
    Set("A10BbStepAmp", "0");
  }
  if (p == kWide) host_.clock.SleepMs(kWideSettleMs);

  // ArmAcquisition returns true on failure. This first acquisition only shows that one can be
  // made; MeasureLevel arms again for its own frames.
  bool ok = !host_.start.ArmAcquisition(kBlockLimitSeconds);
  double level = 0;
  if (ok) {
    SimulationFileAside aside(host_.run, host_.hard.Image());
    ok = MeasureLevel(level);
  }
  if (ok) {
    // A level of -15.4 against a calRi of -16 gives 0.6. The caller sees delta even when it is too
    // large, but only one within kMaxDeviation is stored as the gain's deviation.
    delta = level - gain.calRi;
    ok = std::fabs(delta) <= kMaxDeviation;
    if (ok) gain.gainDeviation = delta;
  }

  // The slot follows the band of the user's setup, not the calibrator band that was just measured.
  const size_t j = static_cast<size_t>(THard::BandIndex(host_.records.setup.band));
  if (!ok) {
    r.gainCalTemperature[j] = kFailedTemperature;
    r.calAutoCal = 0;
  } else {
    r.gainCalTemperature[j] = host_.access.ReadTemperature();
    // The negated comparison also catches a reading that is not a number.
    if (!(r.gainCalTemperature[j] > kFailedTemperature)) r.calAutoCal = 0;
  }
  return ok;
}

bool TSelfGainCal::MeasureLevel(double& level) {
  return MeasureCalibratorLevel({[this] { return host_.start.ArmAcquisition(kBlockLimitSeconds); }, host_.readCalFrame},
                                level);
}

}  // namespace driver
