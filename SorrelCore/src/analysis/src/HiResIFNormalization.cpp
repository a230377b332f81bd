#include "sorrel/HiResIFNormalization.h"

#include "LineResidual.h"
#include "TestDataPath.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegPerRad = 57.29577951308238;
constexpr double kTwoTapsGainDb = 6.02059991327962;
constexpr double kStitchHalfWidth = 0.1;  // MHz either side of the stitch frequency
constexpr int kReferenceEntries = 454;
constexpr int kHiResLowPassTaps = 121;
constexpr int kPeriods = 10;

// to = from[first .. first + count - 1]; SORREL_INVALID_INPUT_PARAMETER when
// that range is not inside from.
void Slice(VecReal64& to, const VecReal64& from, int first, int count) {
  if (first < 0 || count < 0 || first + count > from.GetSize()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  to.Resize(count);
  for (int i = 0; i < count; ++i) to[i] = from[first + i];
}

// a followed by b.
void Join(VecReal64& out, const VecReal64& a, const VecReal64& b) {
  const int n = a.GetSize();
  out.Resize(n + b.GetSize());
  for (int i = 0; i < n; ++i) out[i] = a[i];
  for (int i = 0; i < b.GetSize(); ++i) out[n + i] = b[i];
}

int CeilSteps(double distance, double step) { return static_cast<int>(std::ceil(distance / step)); }

}  // namespace

HiResIFNormalization::HiResIFNormalization() {
  m_span = 0.3125;
  m_designSpan = 0.31875;
  m_analysisSpan = 0.625;
  m_sampRate = 0.78125;
  m_combSpan = 50.0;
  m_combPoints = 16383;
  m_periodLen = 16383;
  m_combStep = 0.0030519440883843008;
  m_stitchFreq = 70.0;
  m_fftSize = 256;
  m_gridStep = m_sampRate * 0.00390625;
  m_hiResLpf.Import(m_HiResNormLPF, kHiResLowPassTaps);
  m_reference.Resize(kReferenceEntries);
  for (int i = 0; i < kReferenceEntries; ++i) m_reference[i] = {m_HiResNormRef[2 * i], m_HiResNormRef[2 * i + 1]};
}

HiResIFNormalization::~HiResIFNormalization() = default;

void HiResIFNormalization::GetSetup(VecReal64& a, VecReal64& b, int& samples) {
  a.Resize(2);
  b.Resize(2);
  a[0] = 15.0;
  a[1] = 15.5;
  b[0] = 30.125;
  b[1] = 29.875;
  samples = kPeriods * 16383;
}

SorrelErrorCodeTag HiResIFNormalization::Apply1(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                                const VecCplx32& iq, double a, double b, double magLimit,
                                                double phaseLimit) {
  EstimateAcquisition(iq, a, b);
  return GetCheckedFreqResp(freq, mag, phase, magLimit, phaseLimit, SORREL_NB_APPLY_LIMIT);
}

void HiResIFNormalization::EstimateAcquisition(const VecCplx32& iq, double a, double b) {
  m_ifFreq = 100.0 - b;
  m_calCenFreq = m_ifFreq - m_stitchFreq + a;
  m_gridIndex = static_cast<int>(std::ceil(m_calCenFreq / m_combStep));
  const double shift = std::ceil(m_calCenFreq / m_combStep) * m_combStep - m_calCenFreq;
  // Down by the distance to the next tone, so that the tones fall on bins.
  const int n = iq.GetSize();
  m_iq.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double theta = -2.0 * kPi * shift / m_sampRate * i;
    const double c = std::cos(theta), s = std::sin(theta);
    const double re = iq[i].re, im = iq[i].im;
    m_iq[i] = {re * c - im * s, re * s + im * c};
  }
  EstimateChannelResponse(shift);
}

void HiResIFNormalization::EstimateChannelResponse(double offset) {
  MeasurePeriodSpectrum();
  const int tabled = m_reference.GetSize() - 1;
  if (tabled < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int firstTone = static_cast<int>(m_reference[tabled].re);
  m_refMag.Resize(tabled);
  m_refPha.Resize(tabled);
  for (int i = 0; i < tabled; ++i) {
    m_refMag[i] = m_reference[i].re;
    m_refPha[i] = m_reference[i].im;
  }

  int e = 0;
  const int p = PlaceTones(e, offset);
  const int h = 2 * p;
  PickTones(m_toneMeasMag, m_toneMeasPha, m_measMag, m_measPha, e, p);
  // The reference tones of the span must be in the table.
  const int start = m_gridIndex - p - firstTone;
  Slice(m_toneRefMag, m_refMag, start, h);
  Slice(m_toneRefPha, m_refPha, start, h);

  m_deltaMag = m_toneMeasMag;
  m_deltaMag -= m_toneRefMag;
  m_deltaMag -= m_deltaMag.Max();
  m_tonePha = m_toneMeasPha;
  m_tonePha -= m_toneRefPha;
  RippleFromTonePhase(kDegPerRad);
}

SorrelErrorCodeTag HiResIFNormalization::Apply2(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                                const VecReal64& freq1, const VecReal64& mag1,
                                                const VecReal64& phase1, const VecReal64& freq2,
                                                const VecReal64& mag2, const VecReal64& phase2) {
  if (freq1.GetSize() < 2 || freq2.GetSize() < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const double step = freq1[1] - freq1[0];
  const double lo = m_stitchFreq - kStitchHalfWidth, hi = m_stitchFreq + kStitchHalfWidth;
  const int g = CeilSteps(lo - freq1[0], step), h = CeilSteps(hi - freq1[0], step);
  const int l = CeilSteps(lo - freq2[0], step), m = CeilSteps(hi - freq2[0], step);
  const int o = m - l;
  const int n2 = freq2.GetSize();
  // Both responses must reach over the whole overlap, equally long in each.
  if (g < 0 || l < 0 || h > freq1.GetSize() || m > n2 || h - g != o || o < 2 || mag1.GetSize() < h ||
      phase1.GetSize() < h || mag2.GetSize() != n2 || phase2.GetSize() != n2)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);

  // Frequency and magnitude: the first response up to the end of the
  // overlap, then the second, moved by the mean magnitude difference.
  Slice(m_stitchMag, freq1, 0, h);
  Slice(m_stitchPha, freq2, m, n2 - m);
  Join(freq, m_stitchMag, m_stitchPha);
  double offset = 0.0;
  for (int k = 0; k < o; ++k) offset += mag2[l + k] - mag1[g + k];
  offset /= o;
  Slice(m_stitchMag, mag1, 0, h);
  Slice(m_stitchPha, mag2, m, n2 - m);
  m_stitchPha -= offset;
  Join(mag, m_stitchMag, m_stitchPha);
  mag -= mag.Max();

  // Phase: the second response less the line through the phase difference
  // over the overlap, joined at the start of the overlap.
  m_pha2Corr.Resize(o);
  m_index.Resize(o);
  for (int k = 0; k < o; ++k) {
    m_pha2Corr[k] = phase2[l + k] - phase1[g + k];
    m_index[k] = k;
  }
  double slope = 0.0, intercept = 0.0;
  DSPUtils::LinearLeastSquareFit(slope, intercept, m_index, m_pha2Corr);
  m_pha2Corr.Resize(n2 - l);
  for (int t = 0; t < n2 - l; ++t) m_pha2Corr[t] = phase2[l + t] - (t * slope + intercept);
  Slice(m_stitchPha, phase1, 0, g);
  Join(m_phaJoined, m_stitchPha, m_pha2Corr);
  RemoveLine(phase, m_phaJoined, m_index);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag HiResIFNormalization::Apply3(VecUInt32& words, int bits, int nTaps, double b,
                                                const VecReal64& freq, const VecReal64& mag,
                                                const VecReal64& phase, double rfFreq, FreqBandNo band) {
  m_inFreq = freq;
  m_inMag = mag;
  m_inPha = phase;
  m_rfFreq = rfFreq;
  m_ifFreq = 100.0 - b;
  m_bandNo = band;
  const SorrelErrorCodeTag result = InverseFilter(m_realFilter);
  GenerateBasebandFilter();
  GenerateFPGAFormat(words, m_filterOut, bits, nTaps);
  return result;
}

SorrelErrorCodeTag HiResIFNormalization::Apply3(VecUInt32& words, double& extGainAtCF, int bits, int nTaps,
                                                double b, const VecReal64& freq, const VecReal64& mag,
                                                const VecReal64& phase, double rfFreq, FreqBandNo band) {
  return WithTableGain(extGainAtCF, Apply3(words, bits, nTaps, b, freq, mag, phase, rfFreq, band));
}

SorrelErrorCodeTag HiResIFNormalization::InverseFilter(VecReal64& filter) {
  if (m_inFreq.GetSize() < 2) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const double step = m_inFreq[1] - m_inFreq[0];
  const int lo = CeilSteps(m_ifFreq - m_designSpan / 2 - m_inFreq[0], step);
  const int hi = CeilSteps(m_ifFreq + m_designSpan / 2 - m_inFreq[0], step);
  // Two points beyond the design span on either side must be there.
  Slice(m_freqAxis, m_inFreq, lo - 2, hi - lo + 4);
  Slice(m_deltaMag, m_inMag, lo - 2, hi - lo + 4);
  m_deltaMag -= m_deltaMag.Max();
  Slice(m_inPhaWork, m_inPha, lo - 2, hi - lo + 4);
  RemoveLine(m_ripplePha, m_inPhaWork, m_index);
  return IFNormalization::InverseFilter(filter);
}

void HiResIFNormalization::GenerateBasebandFilter() {
  ShiftAndLowPass(m_hrCplx, m_realFilter, m_hiResLpf, {m_hrI, m_hrQ, m_hrIFilt, m_hrQFilt});
  m_filterOut = m_hrCplx;
}

void HiResIFNormalization::GenerateFPGAFormat(VecUInt32& words, const VecCplx64& taps, int bits, int nTaps) {
  const int start = taps.GetSize() / 2 - nTaps / 2;
  if (nTaps < 1 || start < 0 || start + nTaps > taps.GetSize() || bits < 2 || bits > 32)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_coefCplx2.Resize(nTaps);
  m_coefRe2.Resize(nTaps);
  m_coefImNeg2.Resize(nTaps);
  for (int i = 0; i < nTaps; ++i) {
    m_coefCplx2[i] = taps[start + i];
    m_coefRe2[i] = taps[start + i].re;
    m_coefImNeg2[i] = -taps[start + i].im;
  }
  const int Q = static_cast<int>((std::int64_t{1} << (bits - 2)) - 1);
  QuantCode(m_qRe2, m_coefRe2, Q, bits);
  QuantCode(m_qImNeg2, m_coefImNeg2, Q, bits);
  words.Resize(2 * nTaps);
  for (int i = 0; i < nTaps; ++i) {
    words[i] = m_qRe2[i];
    words[nTaps + i] = m_qImNeg2[i];
  }
  m_fpgaWords2 = words;
  m_gainAtCenter = CalculateGainAtCenter(m_coefRe2, m_coefImNeg2) - kTwoTapsGainDb;
  m_groupDelay = CalculateGroupDelay(m_coefRe2, m_coefImNeg2);
}

namespace {
constexpr const char* kHiResFiles[5] = {"NB1MHzIFFreq.txt", "NB1MHzIFPha.txt", "NB1MHzIFMag.txt",
                                        "NB1MHzIFCoef.txt", "NB1MHzIFCoefFPGA.txt"};
}

// The "Pha" file holds the magnitude and the "Mag" file the phase, both ways.
void HiResIFNormalization::SaveResults() {
  SaveResultFiles(kHiResFiles, m_inFreq, m_inMag, m_inPha, &m_coefCplx2, &m_fpgaWords2);
}

void HiResIFNormalization::LoadResults() { LoadResultFiles(kHiResFiles, m_inFreq, m_inMag, m_inPha); }

bool HiResIFNormalization::UnitTest(UnitTestRecorder& recorder) {
  VecReal64 a, b;
  int samples = 0;
  GetSetup(a, b, samples);
  recorder.AddTestRecord("HiResIFNormalization", "GetSetup", a[1] == 15.5 && b[1] == 29.875);

  VecReal64 expected;
  expected.Import(TestDataPath("HiResExpected.txt").get(), false);
  if (expected.GetSize() < 5) SORREL_THROW(SORREL_FILE_READ_ERROR);
  VecCplx32 low, high;
  low.Load(TestDataPath("RFLow_IFLow.vec").get());
  high.Load(TestDataPath("RFLow_IFHigh.vec").get());

  HiResIFNormalization norm;
  VecReal64 f1, m1, p1, f2, m2, p2, freq, mag, phase;
  norm.Apply1(f1, m1, p1, low, 15.0, 30.125, 0.0, 0.0);
  norm.Apply1(f2, m2, p2, high, 15.0, 29.875, 0.0, 0.0);
  norm.Apply2(freq, mag, phase, f1, m1, p1, f2, m2, p2);
  VecUInt32 words;
  norm.Apply3(words, 32, 128, 29.875, freq, mag, phase, 200.0, FREQ_BAND_LOW);
  double gain = 0.0, delay = 0.0;
  norm.GetFilterProperties(gain, delay);
  recorder.AddTestRecord("HiResIFNormalization", "Apply",
                         std::fabs(gain - expected[0]) <= 0.0002 && std::fabs(delay - expected[1]) <= 0.0002);

  VecReal64 tableFreq(2), tableValue(2);
  tableFreq[0] = 999.0;
  tableFreq[1] = 1001.0;
  tableValue[0] = 0.0;
  tableValue[1] = 12.0;
  const VecReal64 none;
  norm.SetExternalCorrectionTables(tableFreq, tableValue, true, none, none, false, none, none, false, 12.0, 80.0);
  double extGain = 0.0;
  norm.Apply3(words, extGain, 32, 128, 29.875, freq, mag, phase, 1000.0, FREQ_BAND_LOW);
  bool same = std::fabs(extGain - 6.0) <= 0.00001;
  for (int i = 0; i < 3; ++i) same = same && words[61 + i] == static_cast<unsigned>(expected[2 + i]);
  recorder.AddTestRecord("HiResIFNormalization", "External Correction Table", same);
  return true;
}

}  // namespace Sorrel
