// PulseTrain: construction, copies and the settings.

#include "sorrel/PulseTrain.h"

#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

// Every occupied slot gets its own PulseRecord, so the two tables never share one, and empty slots
// are skipped. The handler must call Clear itself: a constructor that throws never gets its
// destructor run, so the records copied so far would leak.
PulseRecordTable::PulseRecordTable(const PulseRecordTable& other) {
  try {
    for (int i = 0; i < kSize; ++i)
      if (other.m_slots[i] != nullptr) m_slots[i] = new PulseRecord(*other.m_slots[i]);
  } catch (...) {
    Clear();
    throw;
  }
}

PulseRecordTable& PulseRecordTable::operator=(const PulseRecordTable& other) {
  if (this != &other) {
    // The copy is complete before Clear deletes anything, so a failed allocation leaves this table
    // as it was. After the swaps copy holds only null slots, and its destructor deletes nothing.
    PulseRecordTable copy(other);
    Clear();
    for (int i = 0; i < kSize; ++i) std::swap(m_slots[i], copy.m_slots[i]);
  }
  return *this;
}

PulseRecordTable::~PulseRecordTable() { Clear(); }

void PulseRecordTable::Clear() {
  for (PulseRecord*& record : m_slots) {
    delete record;
    record = nullptr;
  }
}

// The new record is allocated before the old one is deleted, so a throw leaves the slot untouched.
// Pointers to the old record dangle after the call, and i must lie in 0 to kSize - 1.
PulseRecord* PulseRecordTable::Renew(int i, bool running, const PulseRunFlag* trainFlag) {
  PulseRecord* fresh = new PulseRecord(running, trainFlag);
  delete m_slots[i];
  m_slots[i] = fresh;
  return fresh;
}

// A new train is idle with a sampling rate of 0, so CheckInterrupt throws until m_running is set,
// and settings that use the rate need SetSamplingInterval first.
PulseTrain::PulseTrain()
    : m_interpolationFactor(0),
      m_carrierFrequency(0),
      m_nofPulses(0),
      m_cumuNofPulses(0),
      m_detectionLevel(0),
      m_frequencyErrorSet(false),
      m_frequencyError(0),
      m_ppPhaseValid(true),
      m_meanStat{},
      m_minStat{},
      m_maxStat{},
      m_varianceStat{},
      m_periodStat{},
      m_samplingRate(0),
      m_sampleCount(0),
      m_carrierType(PULSE_CARRIER_CW),
      m_noisePower(0),
      m_iqSwap(false),
      m_detectionThreshold(0.5f),
      m_pppTimeOffset(0),
      m_filterType(PULSE_FILTER_NONE),
      m_filterBandwidth(0),
      m_highLevelRatio(0.9f),
      m_lowLevelRatio(0.1f),
      m_ripplePortion(0.5f),
      m_topDrawMode(PULSE_TOP_DRAW_CROSSING_LINES),
      m_topPortion(0.5f),
      m_maxReferenceMode(PULSE_REFERENCE_EDGE_MODEL),
      m_intensityUnit(PULSE_INTENSITY_RMS_MAGNITUDE),
      m_intensityMode(PULSE_INTENSITY_MODE_HALF),
      m_shapeModel(0),
      m_correctionSet(false),
      m_filterOn(false),
      m_precharge(256),
      m_statFirst(0),
      m_statCount(0),
      m_spline(new Spline()),
      m_maxDipTime(0),
      m_firstPulseNumber(0),
      m_maxNofPulses(1000),
      m_running(false),
      m_freqCorrectionMode(PULSE_TIME_REFERENCE_MIDDLE_HALF),
      m_freqCorrectionStart(0),
      m_freqCorrectionEnd(0),
      m_fragmentCount(0),
      m_fragments{},
      m_fragmentStatus(0) {}

PulseTrain::~PulseTrain() = default;

Signal* PulseTrain::Clone() const { return new PulseTrain(*this); }

void PulseTrain::AtInterruptCheck() const {}

void PulseTrain::CheckInterrupt() const {
  // The hook runs before the flag is read, so an override that waits still sees an abort made
  // meanwhile.
  AtInterruptCheck();
  if (!m_running) throw PulseInterrupt{};
}

void PulseTrain::SetSamplingInterval(double seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_samplingRate = 1.0 / seconds;
  // Interpolation raises m_samplingRate by its factor; this second copy keeps the rate that was
  // set.
  m_setSamplingRate = m_samplingRate;
}

void PulseTrain::SetIQSwap(bool swap) { m_iqSwap = swap; }

void PulseTrain::SetFrequencyError(float hz) {
  m_frequencyErrorSet = true;
  m_frequencyError = hz;
}

void PulseTrain::ClearFrequencyError() { m_frequencyErrorSet = false; }

bool PulseTrain::SetFreqCorrection(PulseTimeReferenceModeTag mode, float start, float end) {
  // All checks come before the first assignment, so a refused window leaves the earlier mode and
  // limits in force. Offsets from the rise may not be negative and those from the fall not
  // positive: for the fall, -10 to -2 passes and -2 to 3 does not.
  if (start >= end) return false;
  if (mode == PULSE_TIME_REFERENCE_RISE && (start < 0 || end < 0)) return false;
  if (mode == PULSE_TIME_REFERENCE_FALL && (start > 0 || end > 0)) return false;
  m_freqCorrectionMode = mode;
  m_freqCorrectionStart = start;
  m_freqCorrectionEnd = end;
  return true;
}

void PulseTrain::SetCarrierType(PulseCarrierTypeTag type) { m_carrierType = type; }
void PulseTrain::SetHighLevelRatio(float ratio) { m_highLevelRatio = ratio; }
void PulseTrain::SetLowLevelRatio(float ratio) { m_lowLevelRatio = ratio; }
void PulseTrain::SetMaxReferenceMode(PulseReferenceModeTag mode) { m_maxReferenceMode = mode; }
void PulseTrain::SetIntensityUnit(PulseIntensityUnitTag unit) { m_intensityUnit = unit; }
void PulseTrain::SetIntensityMode(PulseIntensityModeTag mode) { m_intensityMode = mode; }
void PulseTrain::Set50percentUnit(PulseIntensityModeTag mode) { m_intensityMode = mode; }
PulseIntensityModeTag PulseTrain::GetIntensityMode() const {
  return static_cast<PulseIntensityModeTag>(m_intensityMode);
}

void PulseTrain::SetTopDrawMode(PulseTopDrawModeTag mode, float portion) {
  m_topDrawMode = mode;
  m_topPortion = portion;
}

// This also resets a portion given earlier to 0.5.
void PulseTrain::SetTopDrawMode(PulseTopDrawModeTag mode) { SetTopDrawMode(mode, 0.5f); }
void PulseTrain::SetMaxDipTimeInSec(float seconds) { m_maxDipTime = seconds; }

void PulseTrain::SetDetectionThresholdIndBc(float dBc) {
  // The factor 0.05 is 1/20, an amplitude ratio: -20 dBc gives 0.1 and -6 dBc about 0.5.
  m_detectionThreshold = static_cast<float>(std::pow(10.0, dBc * 0.05));
}

void PulseTrain::SetRippleMeasurePortion(float portion) { m_ripplePortion = portion; }
// The product uses the bandwidth of this moment, so SetMeasurementFilter has to come first; a
// later bandwidth does not update the noise power.
void PulseTrain::SetNoisePowerDensity(float density) { m_noisePower = density * m_filterBandwidth; }
void PulseTrain::SetPPPTimeOffset(float seconds) { m_pppTimeOffset = seconds; }
void PulseTrain::SetPPPSampleOffset(float samples) {
  m_pppTimeOffset = static_cast<float>(samples / m_samplingRate);
}

void PulseTrain::SetCorrectionTable(VecReal32& magnitudeDb, VecReal32& phaseDeg) {
  const int n = magnitudeDb.GetSize();
  if (n != kTransformLength || phaseDeg.GetSize() != n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // This changes the caller's vector to negated radians, so passing it again would convert it
  // twice. The negation makes the table turn the phase back: 90 degrees becomes the factor (0,
  // -1).
  phaseDeg *= -0.017453293f;
  m_correctionTable.Resize(n);
  for (int k = 0; k < n; ++k) {
    const double gain = std::pow(10.0, magnitudeDb[k] / 20.0);
    m_correctionTable[k] = {static_cast<float>(gain * std::cos(phaseDeg[k])),
                            static_cast<float>(gain * std::sin(phaseDeg[k]))};
  }
  m_correctionSet = true;
}

void PulseTrain::SetMeasurementFilter(PulseFilterTypeTag type, float bandwidth) {
  m_filterType = type;
  m_filterBandwidth = bandwidth;
  // The bandwidth is stored even for PULSE_FILTER_NONE, because the noise power needs it without a
  // filter.
  m_filterOn = type != PULSE_FILTER_NONE;
}

float PulseTrain::GetRecommendedBW(PulseFilterTypeTag type, float x) const {
  return type == PULSE_FILTER_GAUSSIAN ? 2.0f * x : 0.0f;
}

float PulseTrain::GetRecommendedFilterBW(PulseFilterTypeTag, float x) const { return 0.5f * x; }
int PulseTrain::EstimateFilterPrecharge() const { return m_precharge; }
int PulseTrain::GetMaxSamples() const { return kMaxSamples; }
void PulseTrain::SetFirstPulseNumber(int number) { m_firstPulseNumber = number; }
void PulseTrain::SetMaxNofPulses(int count) { m_maxNofPulses = count; }

}  // namespace Sorrel
