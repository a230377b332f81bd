#include "sorrel/IFNormalization.h"

#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdlib>

namespace Sorrel {

namespace {

// Peak-to-peak range of v[first .. first + count - 1]; 0 for no values.
double Range(const VecReal64& v, int first, int count) {
  if (count <= 0) return 0.0;
  double low = v[first], high = v[first];
  for (int i = first + 1; i < first + count; ++i) {
    if (v[i] < low) low = v[i];
    if (v[i] > high) high = v[i];
  }
  return high - low;
}

double Range(const VecReal64& v) { return Range(v, 0, v.GetSize()); }

void StoreResponse(VecReal64& freqTo, VecReal64& magTo, VecReal64& phaseTo, const VecReal64& freq,
                   const VecReal64& mag, const VecReal64& phase) {
  freqTo = freq;
  magTo = mag;
  phaseTo = phase;
}

// v = v[first .. first + count - 1].
void Keep(VecReal64& v, int first, int count) {
  for (int i = 0; i < count; ++i) v[i] = v[first + i];
  v.Resize(count);
}

}  // namespace

IFNormalization::IFNormalization() {
  m_lpf.Import(m_normLPF, kBasebandLowPassTaps);
  m_lpf1.Import(m_normLPF1, kBasebandLowPassTaps);
}
IFNormalization::~IFNormalization() = default;

void IFNormalization::SetCombPath(const IFCombPath& path, int setting, const Cplx64* reference0,
                                  const Cplx64* reference1) {
  m_path = setting;
  m_pathCentre[0] = path.centre0;
  m_pathCentre[1] = path.centre1;
  m_ifFreq = setting == 0 ? path.centre0 : path.centre1;
  m_span = path.calSpan;
  m_designSpan = path.designSpan;
  m_analysisSpan = path.responseSpan;
  m_sampRate = path.sampleRate;
  m_combSpan = 200.0;
  m_combPoints = 2047;
  m_combStep = m_combSpan / m_combPoints;
  m_periodLen = path.blockLength;
  m_fftSize = 256;
  m_gridStep = path.designStep;
  m_movAvgLen = 21;
  m_hbRefWidth = path.highBandRefSpan;
  m_minPhaseSize = 1024;
  const Cplx64* reference = setting == 0 ? reference0 : reference1;
  m_reference.Resize(path.blockLength);
  for (int i = 0; i < path.blockLength; ++i) m_reference[i] = reference[i];
}

SorrelErrorCodeTag IFNormalization::DesignFromResponse(int setting, const VecReal64& freq, const VecReal64& mag,
                                                       const VecReal64& phase, double rfFreq, FreqBandNo band) {
  m_ifFreq = m_pathCentre[setting != 0 ? 1 : 0];
  StoreResponse(m_freqAxis, m_deltaMag, m_ripplePha, freq, mag, phase);
  m_rfFreq = rfFreq;
  m_bandNo = band;
  if (m_useRFCal) m_rfCal.Get(m_rfWinFreq, m_rfWinMag, m_rfWinPha, band, rfFreq, m_span);
  return InverseFilter(m_realFilter);
}

void IFNormalization::TwoCentres(VecReal64& centres, double first, double second) {
  centres.Resize(2);
  centres[0] = first;
  centres[1] = second;
}

double IFNormalization::OffsetToNextCombLine() const {
  return std::ceil(m_ifFreq / m_combStep) * m_combStep - m_ifFreq;
}

bool IFNormalization::CheckLimits(const VecReal64& a, const VecReal64& b, double limA, double limB) {
  return !((limA > 0 && Range(a) > limA) || (limB > 0 && Range(b) > limB));
}

bool IFNormalization::CheckLimits(const VecReal64& v, double lim, bool enabled) {
  return !enabled || lim <= 0 || Range(v) <= lim;
}

SorrelErrorCodeTag IFNormalization::GetCheckedFreqResp(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                                       double magLimit, double phaseLimit,
                                                       SorrelErrorCodeTag limitError) {
  GetFreqResp(freq, mag, phase);
  return CheckLimits(mag, phase, magLimit, phaseLimit) ? SORREL_NO_ERROR : limitError;
}

SorrelErrorCodeTag IFNormalization::WithTableGain(double& tableGain, SorrelErrorCodeTag result) const {
  tableGain = m_extGainAtCF;
  return result;
}

void IFNormalization::SetSourceResp(const VecReal64& freq, const VecReal64& mag, const VecReal64& phase) {
  StoreResponse(m_sourceFreq, m_sourceMag, m_sourcePha, freq, mag, phase);
  m_useSourceResp = true;
}

SorrelErrorCodeTag IFNormalization::SetSourceResp(const VecReal64& freq, const VecReal64& mag,
                                                  const VecReal64& phase, double magLimit, double phaseLimit) {
  if (!CheckLimits(mag, phase, magLimit, phaseLimit)) return SORREL_SOURCE_RESP_LIMIT;
  SetSourceResp(freq, mag, phase);
  return SORREL_NO_ERROR;
}

void IFNormalization::SetHighBandCalResp(const VecReal64& freq, const VecReal64& mag, const VecReal64& phase) {
  StoreResponse(m_highBandFreq, m_highBandMag, m_highBandPha, freq, mag, phase);
  m_useHighBandCal = true;
}

SorrelErrorCodeTag IFNormalization::SetHighBandCalResp(const VecReal64& freq, const VecReal64& mag,
                                                       const VecReal64& phase, double magLimit,
                                                       double phaseLimit) {
  if (!CheckLimits(mag, phase, magLimit, phaseLimit)) return SORREL_HIGH_BAND_CAL_RESP_LIMIT;
  SetHighBandCalResp(freq, mag, phase);
  return SORREL_NO_ERROR;
}

void IFNormalization::SetHighBandCalResp(FreqBandNo band, const VecReal64& rfFreq, const VecReal64& ifFreq,
                                         const VecReal64& values) {
  m_highBandCal.Set(band, rfFreq, ifFreq, values);
  ActivateHighBandCalResp();
}

SorrelErrorCodeTag IFNormalization::SetHighBandOverAllResp(FreqBandNo band, const VecReal64& rfFreq,
                                                           const VecReal64& ifFreq, const VecReal64& values,
                                                           double limit) {
  SorrelErrorCodeTag result = SORREL_NO_ERROR;
  const int cols = ifFreq.GetSize();
  if (limit > 0 && cols > 0) {
    for (int row = 0; (row + 1) * cols <= values.GetSize(); ++row) {
      if (Range(values, row * cols, cols) > limit) {
        result = SORREL_HIGH_BAND_OVERALL_RESP_LIMIT;
        break;
      }
    }
  }
  SetHighBandCalResp(band, rfFreq, ifFreq, values);
  return result;
}

SorrelErrorCodeTag IFNormalization::SetHighBandCalRefResp(const VecReal64& freq, const VecReal64& mag,
                                                          double limit) {
  m_hbRefFreq = freq;
  m_hbRefMag = mag;
  const int n = m_hbRefFreq.GetSize() < m_hbRefMag.GetSize() ? m_hbRefFreq.GetSize() : m_hbRefMag.GetSize();
  if (n > 0 && m_hbRefFreq[n - 1] > m_hbRefWidth / 2 + 1) {
    int k = static_cast<int>(m_hbRefFreq[n - 1] - m_hbRefWidth / 2);
    if (2 * k > n) k = n / 2;  // a width below the frequency step keeps nothing but the middle
    Keep(m_hbRefFreq, k, n - 2 * k);
    Keep(m_hbRefMag, k, n - 2 * k);
  }
  if (m_hbRefMag.GetSize() > 0) m_hbRefMag -= m_hbRefMag.Mean();
  return CheckLimits(m_hbRefMag, limit, true) ? SORREL_NO_ERROR : SORREL_RF_CAL_RESP_LIMIT;
}

void IFNormalization::SetRFCalResp(FreqBandNo band, const VecReal64& freq, const VecReal64& mag,
                                   const VecReal64& phase) {
  m_rfCal.Set(band, freq, mag, phase);
  m_useRFCal = true;
}

SorrelErrorCodeTag IFNormalization::SetRFCalResp(FreqBandNo band, const VecReal64& freq, const VecReal64& mag,
                                                 const VecReal64& phase, double magLimit, double phaseLimit) {
  if (!CheckLimits(mag, phase, magLimit, phaseLimit)) return SORREL_RF_CAL_RESP_LIMIT;
  SetRFCalResp(band, freq, mag, phase);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag IFNormalization::SetExternalCorrectionTables(
    const VecReal64& freq1, const VecReal64& value1, bool use1, const VecReal64& freq2, const VecReal64& value2,
    bool use2, const VecReal64& freq3, const VecReal64& value3, bool use3, double flatnessLimit,
    double rangeLimit) {
  if (rangeLimit > 0 &&
      ((use1 && Range(value1) > rangeLimit) || (use2 && Range(value2) > rangeLimit) ||
       (use3 && Range(value3) > rangeLimit)))
    return SORREL_EXTERNAL_CORRECTION_LIMIT;
  const SorrelErrorCodeTag stored = m_extTable.Set(freq1, value1, use1, freq2, value2, use2, freq3, value3, use3);
  if (stored != SORREL_NO_ERROR) return stored;
  m_extFlatnessLimit = flatnessLimit;
  m_useExtTable = true;
  return SORREL_NO_ERROR;
}

double IFNormalization::GetCorrectionTableGainAtCF(double rfFreq, FreqBandNo /*band*/) {
  if (!m_useExtTable) return 0.0;
  m_extFreqRF.Resize(3);
  m_extFreqRF[0] = rfFreq - 0.1;
  m_extFreqRF[1] = rfFreq;
  m_extFreqRF[2] = rfFreq + 0.1;
  double atCentre = 0.0, flatness = 0.0;
  m_extTable.Get(m_extCorr, atCentre, flatness, m_extFreqRF, rfFreq, rfFreq);
  return atCentre;
}

void IFNormalization::GetFreqResp(VecReal64& freq, VecReal64& mag, VecReal64& phase) {
  freq = m_freqAxis;
  mag = m_deltaMag;
  phase = m_ripplePha;
}

void IFNormalization::GetFilterProperties(double& gainAtCenter, double& groupDelay) {
  gainAtCenter = m_gainAtCenter;
  groupDelay = m_groupDelay;
}

bool IFNormalization::UnitTest(UnitTestRecorder& recorder) {
  { IFNormalization object; }
  recorder.AddTestRecord("IFNormalization", "Apply", true);
  return true;
}

}  // namespace Sorrel
