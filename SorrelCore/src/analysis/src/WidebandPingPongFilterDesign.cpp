// The correction filters of the ping-pong normalization: the channel data
// and the ideal band taper as impulse responses over the upper half of the
// interleaved spectrum (150 to 300 MHz), their polyphase parts as a 2 x 2
// matrix per bin, inverted, tapered and transformed back.

#include "sorrel/WidebandPingPongNormalization.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979;
// pi / 180 in single precision.
constexpr double kRadPerDegSingle = 0.01745329238474369;
// The impulse responses' length: a half spectrum of 257 bins.
constexpr int kImpulseLength = 512;

constexpr const char* kFreqLimitFile = "freqVecBad.txt";
constexpr const char* kMagLimitFile = "magVecBad.txt";
constexpr const char* kPhaLimitFile = "phaVecBad.txt";

double Abs(Cplx64 z) { return std::hypot(z.re, z.im); }
Cplx64 Scaled(Cplx64 z, double s) { return {z.re * s, z.im * s}; }
bool Finite(Cplx64 z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// e^(j angle)
Cplx64 Turn(double angle) { return {std::cos(angle), std::sin(angle)}; }

// Every second value of in from first, with alternating signs (+ first).
void AlternatingPhase(VecReal64& out, const VecReal64& in, int first) {
  const int h = in.GetSize() / 2;
  out.Resize(h);
  for (int i = 0; i < h; ++i) out[i] = (i % 2 == 0 ? 1.0 : -1.0) * in[2 * i + first];
}

// Bins of the band-edge roll-off each side of the 128-bin quarter spectrum
// outside the corrected band.
int EdgeBins(double bandwidth, double channelRate) { return static_cast<int>((1.0 - bandwidth / channelRate) * 128); }

}  // namespace

const double WidebandPingPongNormalization::m_filterEdgeCoef[kFilterEdgeLength] = {
    0.999999730492829,  0.999992557785486,  0.999948854336132,   0.9997790072074932,  0.9992671560318533,
    0.9979766500929423, 0.9951379843549301, 0.9895502838462283,  0.9795395254739657,  0.9630208464871295,
    0.9376999519621726, 0.901414573403124,  0.8525670415270071,  0.7905735208158203,  0.7161951879697595,
    0.631675200524565,  0.5405845137912132, 0.4474089155004009,  0.3569296839363414,  0.2735461641813928,
    0.2006752884227732, 0.1403711025749504, 0.0932076340146221,  0.0584477527848721,  0.0343946563255339,
    0.0188457855545801, 0.00951754748784,   0.0043699550045101,  0.001789379444099,   0.0006348237319306,
    0.0001860623617673, 4.1192956643e-05,   5.4950528691e-06,    0.0};

void WidebandPingPongNormalization::GetFilterEdge(VecReal64& edge, int count) {
  if (count < 0 || count > kFilterEdgeLength) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  edge.Resize(count);
  for (int i = 0; i < count; ++i) edge[i] = std::sqrt(m_filterEdgeCoef[i]);
}

SorrelErrorCodeTag WidebandPingPongNormalization::CalculateImpulseResponse(VecReal64& impulseA, VecReal64& impulseB,
                                                                          double magLimit, double phaseLimit) {
  const int n = m_freqPoints;
  if (m_freq.GetSize() != n || m_magDiff.GetSize() != n || m_phaDiff.GetSize() != n)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // The spline needs rising frequencies.
  for (int i = 1; i < n; ++i)
    if (!(m_freq[i] > m_freq[i - 1])) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  if (magLimit > 0 && phaseLimit > 0) {
    bool broken = false;
    for (int i = 0; i < n && !broken; ++i)
      broken = std::fabs(m_magDiff[i]) > magLimit || std::fabs(m_phaDiff[i]) > phaseLimit;
    if (broken) {
      m_freq.Dump(kFreqLimitFile, true);
      m_magDiff.Dump(kMagLimitFile, true);
      m_phaDiff.Dump(kPhaLimitFile, true);
      return SORREL_WB_IMPULSE_RESPONSE_LIMIT;
    }
  }

  m_re.Resize(n);
  m_im.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double a = std::pow(10.0, m_magDiff[i] / 20.0);
    const double p = m_phaDiff[i] * kRadPerDegSingle;
    m_re[i] = a * std::cos(p);
    m_im[i] = a * std::sin(p);
  }

  // Half spectrum of 257 bins from 150 to 300 MHz; the band edges roll off
  // over e bins each side.
  const int half = kImpulseLength / 2;
  DSPUtils::Ramp(m_grid, half + 1, m_combinedSampleRate / 2, m_combinedSampleRate / kImpulseLength);
  const int e = EdgeBins(m_bandwidth, m_channelSampleRate);
  GetFilterEdge(m_edgeTaper, e);
  const int inner = half + 1 - 2 * e;
  m_innerGrid.Resize(inner);
  for (int k = 0; k < inner; ++k) m_innerGrid[k] = m_grid[e + k];
  for (SorrelErrorCodeTag result : {m_spline.Interpolate(m_innerRe, m_freq, m_re, m_innerGrid),
                                    m_spline.Interpolate(m_innerIm, m_freq, m_im, m_innerGrid)})
    if (result != SORREL_NO_ERROR) SORREL_THROW(result);

  // The measured response with its edges tapered, delayed by one sample.
  m_specA.Resize(kImpulseLength);
  m_specA.SetZero();
  m_specB.Resize(kImpulseLength);
  m_specB.SetZero();
  for (int k = 0; k <= half; ++k) {
    double re = 0.0, im = 0.0, taper = 1.0;
    if (k < e) {
      taper = m_edgeTaper[e - 1 - k];
      re = m_innerRe[0] * taper;
      im = m_innerIm[0] * taper;
    } else if (k <= half - e) {
      re = m_innerRe[k - e];
      im = m_innerIm[k - e];
    } else {
      taper = m_edgeTaper[k - (half + 1 - e)];
      re = m_innerRe[inner - 1] * taper;
      im = m_innerIm[inner - 1] * taper;
    }
    m_specA[k] = Cplx64{re, im} * Turn(kPi * (half - k) / half);
    m_specB[k] = {taper, 0.0};
  }
  m_transform.Inverse(impulseA, m_specA);
  m_transform.Inverse(impulseB, m_specB);
  return SORREL_NO_ERROR;
}

Cplx64 WidebandPingPongNormalization::CplxMatrixDet(Cplx64 a, Cplx64& b, Cplx64& c, Cplx64& d) {
  return a * d - b * c;
}

void WidebandPingPongNormalization::CplxMatrixInv(Cplx64& i11, Cplx64& i12, Cplx64& i21, Cplx64& i22, Cplx64 a,
                                                  Cplx64& b, Cplx64& c, Cplx64& d) {
  const Cplx64 det = CplxMatrixDet(a, b, c, d);
  if (det.re == 0.0 && det.im == 0.0) SORREL_THROW(SORREL_SINGULAR_MATRIX);
  i11 = d / det;
  i12 = Scaled(b, -1.0) / det;
  i21 = Scaled(c, -1.0) / det;
  i22 = a / det;
  if (!Finite(i11) || !Finite(i12) || !Finite(i21) || !Finite(i22)) SORREL_THROW(SORREL_SINGULAR_MATRIX);
}

void WidebandPingPongNormalization::CalculateFilterCoefficients(VecReal64& f11, VecReal64& f12, VecReal64& f21,
                                                                VecReal64& f22) {
  const int n = m_impulseA.GetSize(), h = n / 2, q = h / 2;
  AlternatingPhase(m_phase0A, m_impulseA, 0);
  AlternatingPhase(m_phase1A, m_impulseA, 1);
  AlternatingPhase(m_phase0B, m_impulseB, 0);
  AlternatingPhase(m_phase1B, m_impulseB, 1);
  m_transform.Forward(m_sa0, m_phase0A);
  m_transform.Forward(m_sa1, m_phase1A);
  m_transform.Forward(m_sb0, m_phase0B);
  m_transform.Forward(m_sb1, m_phase1B);

  // Above bin K the inverse keeps the determinant's size at bin K - 1.
  const int K = static_cast<int>(h * 0.5 * m_bandwidth / m_channelSampleRate + 1.5);
  const int e = EdgeBins(m_bandwidth, m_channelSampleRate);
  VecCplx64* inverse[4] = {&m_i11, &m_i12, &m_i21, &m_i22};
  for (VecCplx64* v : inverse) {
    v->Resize(h);
    v->SetZero();
  }
  double r = 0.0;
  for (int k = 0; k < q; ++k) {
    CplxMatrixInv(m_i11[k], m_i12[k], m_i21[k], m_i22[k], m_sa0[k], m_sa1[k], m_sb0[k], m_sb1[k]);
    const double size = Abs(CplxMatrixDet(m_i11[k], m_i12[k], m_i21[k], m_i22[k]));
    if (k == K - 1) r = size;
    if (k >= K)
      for (VecCplx64* v : inverse) (*v)[k] = Scaled((*v)[k], r / size);
  }

  // Band-edge taper over the last e bins; the second row also delayed by
  // half a channel sample.
  for (int k = 0; k <= q; ++k) {
    const int j = k - (q - e + 1);
    const double taper = j >= 0 && j < kFilterEdgeLength ? m_filterEdgeCoef[j] : 1.0;
    const Cplx64 delayed = Scaled(Turn(kPi * k / h), taper);
    m_i11[k] = Scaled(m_i11[k], taper);
    m_i12[k] = Scaled(m_i12[k], taper);
    m_i21[k] = m_i21[k] * delayed;
    m_i22[k] = m_i22[k] * delayed;
  }

  VecReal64* filters[4] = {&f11, &f12, &f21, &f22};
  for (int f = 0; f < 4; ++f) {
    m_transform.Inverse(m_unshifted, *inverse[f]);
    DSPUtils::FFTShift(*filters[f], m_unshifted);
  }
}

}  // namespace Sorrel
