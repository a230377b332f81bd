/*
 * Prepares the tables and constants for a chirp-based zoom spectrum: M output bins spread over a
 * span, computed through a transform of length L. SetMeasurementParameters drives everything: it
 * picks a Kaiser window length for the requested RBW, then builds the windowed input chirp, the
 * transformed chirp kernel, the output chirp and the oscillator phases, all kept in members. The
 * getters convert those members to fixed point and the two gain getters report the scaling, so
 * they give meaningful values only after a call that returned KELM_SUCCESS. The RBW helpers at the
 * end are independent of that state.
 */
#include "sorrel/CorvidKelmSupport.h"

#include "sorrel/FT.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kVrPeak = 0.9801f;

// trunc(k fs / rbw + 0.5) in single precision; a length that cannot be
// represented (zero or undefined RBW) comes out as 0 and fails the range
// check like any other bad length.
int WindowLength(float k, float fs, float rbw) {
  const float n = k * fs / rbw + 0.5f;
  // Both comparisons are false for NaN and the second for infinity, so the cast only sees values
  // that fit an int.
  return n >= 0.0f && n < 1e9f ? static_cast<int>(n) : 0;
}

// e^(sign j a n^2), the phase formed in double from the single-precision
// rate so that large n keep their accuracy.
Cplx32 Chirp(float a, int n, double sign) {
  const double phase = sign * static_cast<double>(a) * static_cast<double>(n) * static_cast<double>(n);
  return Cplx32{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
}

}  // namespace

// The longest usable window is L - M + 1, because M outputs convolved with N samples need M + N -
// 1 points to avoid wrapping: L = 1024 and M = 401 allow 624 samples. No table exists yet.
CorvidKelmSupport::CorvidKelmSupport(int outputBins, int reserved, int coefficientBits, int transformLength)
    : m_outputBins(outputBins),
      m_reserved(reserved),
      m_transformLength(transformLength),
      m_coefficientBits(coefficientBits),
      m_maxWindowLength(transformLength - outputBins + 1),
      m_samplingFrequency(0),
      m_span(0),
      m_rbw(0),
      m_actualRbw(0),
      m_ncoDivisor(0),
      m_windowType(0),
      m_bandStart(0),
      m_bandStop(0),
      m_windowLength(0),
      m_windowGain1(0),
      m_ncoPhaseIncrement(0),
      m_ncoStartPhase(0),
      m_vrScale(1.0f) {}

CorvidKelmSupport::CorvidKelmSupport(const CorvidKelmSupport& other) = default;
CorvidKelmSupport& CorvidKelmSupport::operator=(const CorvidKelmSupport& other) = default;
CorvidKelmSupport::~CorvidKelmSupport() = default;

// A span that is too wide returns before anything is stored. Later failures have already stored
// the new parameters but leave the tables unbuilt for them.
KelmSupportErrorTag CorvidKelmSupport::SetMeasurementParameters(float samplingFrequency, float span, float rbw,
                                                                int ncoDivisor, WindowType window) {
  // The small margin lets a span equal to the sampling frequency pass despite rounding: at 1000000
  // a span of 1000005 is accepted and 1000020 is refused.
  if (static_cast<double>(samplingFrequency) * 1.00001 < span) return KELM_SPAN_TOO_WIDE;
  m_samplingFrequency = samplingFrequency;
  m_span = span;
  m_rbw = rbw;
  m_ncoDivisor = ncoDivisor;
  m_windowType = window;
  m_bandStart = -span / 2;
  m_bandStop = span / 2;
  m_window.reset();
  if (window != WINDOW_KAISER) return KELM_WINDOW_NOT_SUPPORTED;
  // The tables need 1 <= M and a window of at most L - M + 1 <= L samples.
  if (m_outputBins < 1 || m_outputBins > m_transformLength) return KELM_WINDOW_LENGTH_OUT_OF_RANGE;

  m_window.reset(new KaiserWindow(KAISER_WINDOW_MODE_0));
  // A length of 3 or less would not be helped by a shorter window, so only a window that came out
  // too long is retried in the other mode.
  if (GenerateWindowParameter() == KELM_SUCCESS) {
  } else if (m_windowLength <= 3) {
    return KELM_WINDOW_LENGTH_OUT_OF_RANGE;
  } else {
    m_window.reset(new KaiserWindow(KAISER_WINDOW_MODE_1));  // the shorter window for the same RBW
    if (GenerateWindowParameter() != KELM_SUCCESS) return KELM_WINDOW_LENGTH_OUT_OF_RANGE;
  }
  // The order matters: this fills m_windowVector, which generateWn multiplies by the chirp.
  GenerateWindowVector();
  generateWn();
  generateVr();
  generateWk();
  GenerateNCOParameters();
  return KELM_SUCCESS;
}

KelmSupportErrorTag CorvidKelmSupport::GenerateWindowParameter() {
  if (m_windowType != WINDOW_KAISER || !m_window) return KELM_WINDOW_NOT_SUPPORTED;
  const float k = m_window->GetEffectiveRBWScaling();
  m_windowLength = WindowLength(k, m_samplingFrequency, m_rbw);
  // Rounding the length shifts the RBW, so the achieved value is worked back from it. With k fs =
  // 2000 and an RBW of 300 the length is 7 and the actual RBW about 285.7.
  if (m_windowLength > 0) m_actualRbw = k * m_samplingFrequency / static_cast<float>(m_windowLength);
  if (m_windowLength <= 3 || m_windowLength > m_maxWindowLength) return KELM_WINDOW_LENGTH_OUT_OF_RANGE;
  return KELM_SUCCESS;
}

KelmSupportErrorTag CorvidKelmSupport::FindRBWRange(float& rbwLow, float& rbwHigh, float samplingFrequency,
                                                    int outputBins, int, int transformLength, WindowType window) {
  if (window != WINDOW_KAISER) return KELM_WINDOW_NOT_SUPPORTED;
  const float finest = KaiserWindow(KAISER_WINDOW_MODE_1).GetEffectiveRBWScaling();
  const float widest = KaiserWindow(KAISER_WINDOW_MODE_0).GetEffectiveRBWScaling();
  // The finest RBW comes from the longest window that fits the transform, so outputBins must not
  // exceed transformLength.
  rbwLow = samplingFrequency / static_cast<float>(transformLength - outputBins + 1) * finest;
  // Since the length is k fs / rbw, the factor 0.05 corresponds to a window of 20 samples.
  rbwHigh = samplingFrequency * widest * 0.05f;
  return KELM_SUCCESS;
}

void CorvidKelmSupport::GenerateWindowVector() {
  m_window->SetParameters(m_windowLength, m_window->GetMode());
  VecReal32 c;
  m_window->GetCoefficients(c);
  const float peak = c.Max();
  // The sum is taken after scaling the peak to 1, so the gain below depends on the window's shape
  // and length but not on its original amplitude.
  double sum = 0;
  for (int i = 0; i < m_windowLength; ++i) {
    c[i] /= peak;
    sum += c[i];
  }
  m_windowGain1 = static_cast<float>(523.0 * m_outputBins / (sum * m_transformLength));
  m_windowVector.Resize(m_transformLength);
  m_windowVector.SetZero();
  for (int i = 0; i < m_windowLength; ++i) m_windowVector[i] = c[i];
}

float CorvidKelmSupport::ChirpRate() const {
  // Writing n m as (n^2 + m^2 - (m - n)^2) / 2 turns the transform into a convolution with chirps,
  // which halves the bin step 2 pi span / (M fs). For span = fs / 2 and M = 4 the rate is pi / 8.
  return kPi * m_span / (static_cast<float>(m_outputBins) * m_samplingFrequency);
}

// Positions past the window length become zero because m_windowVector is zero padded to the full
// transform.
void CorvidKelmSupport::generateWn() {
  const float a = ChirpRate();
  m_wn.Resize(m_transformLength);
  for (int n = 0; n < m_transformLength; ++n) {
    const Cplx32 chirp = Chirp(a, n, -1.0);
    m_wn[n] = Cplx32{m_windowVector[n] * chirp.re, m_windowVector[n] * chirp.im};
  }
}

void CorvidKelmSupport::generateVr() {
  const float a = ChirpRate();
  const int L = m_transformLength;
  const int M = m_outputBins;
  const int N = m_windowLength;
  VecCplx32 kernel(L);
  kernel.SetZero();
  for (int n = 0; n < M; ++n) kernel[n] = Chirp(a, n, 1.0);
  // Negative lags -(N - 2) .. -1 wrapped to the end: position L - n holds lag n.
  for (int n = N - 2; n >= 1; --n) kernel[L - n] = Chirp(a, n, 1.0);
  FT ft(8, SorrelAlgHintAccurate);  // no scaling
  ft.Forward(m_vr, kernel);
  float peak = 0;
  for (int i = 0; i < L; ++i) {
    m_vr[i] = Cplx32{m_vr[i].re / 64.0f, m_vr[i].im / 64.0f};
    peak = std::max(peak, std::hypot(m_vr[i].re, m_vr[i].im));
  }
  // A peak below 1 keeps both parts of each value inside the full scale of 1, so ToFixedPoint does
  // not clip them. The scale is kept so that GetGain2 can undo it.
  m_vrScale = kVrPeak / peak;
  for (int i = 0; i < L; ++i) m_vr[i] = Cplx32{m_vr[i].re * m_vrScale, m_vr[i].im * m_vrScale};
}

void CorvidKelmSupport::generateWk() {
  const float a = ChirpRate();
  m_wk.Resize(m_transformLength);
  m_wk.SetZero();
  for (int m = 0; m < m_outputBins; ++m) m_wk[m] = Chirp(a, m, -1.0);
}

// The start phase is the advance per sample at the lower band edge, and the increment is one bin
// step divided by m_ncoDivisor. With span = fs / 2 the start is -pi / 2.
void CorvidKelmSupport::GenerateNCOParameters() {
  m_ncoStartPhase = 2 * kPi * m_bandStart / m_samplingFrequency;
  m_ncoPhaseIncrement =
      2 * kPi * m_span / (m_samplingFrequency * static_cast<float>(m_ncoDivisor) * static_cast<float>(m_outputBins));
}

void CorvidKelmSupport::GetNCOParameters(int& startPhase, int& phaseIncrement) const {
  // Phases use pi as full scale, so half a turn maps to the largest code. The increment takes the
  // full 32 bits whatever the coefficient width.
  startPhase = ToFixedPoint(m_ncoStartPhase, kPi, m_coefficientBits);
  phaseIncrement = ToFixedPoint(m_ncoPhaseIncrement, kPi, 32);
}

void CorvidKelmSupport::GetFixedPoint(const VecCplx32& table, VecInt32& re, VecInt32& im) const {
  VecReal32 part;
  table.GetReal(part);
  ToFixedPoint(re, part, m_coefficientBits);
  table.GetImag(part);
  ToFixedPoint(im, part, m_coefficientBits);
}

void CorvidKelmSupport::GetWnVector(VecInt32& re, VecInt32& im) const { GetFixedPoint(m_wn, re, im); }
void CorvidKelmSupport::GetVrVector(VecInt32& re, VecInt32& im) const { GetFixedPoint(m_vr, re, im); }
void CorvidKelmSupport::GetWkVector(VecInt32& re, VecInt32& im) const { GetFixedPoint(m_wk, re, im); }

// The factor 8 / 63 is the reciprocal of the 7.875 in GetGain2, so the product of both gains is
// m_windowGain1 / m_vrScale.
double CorvidKelmSupport::GetGain1() const { return m_windowGain1 * 8.0 / 63.0; }
double CorvidKelmSupport::GetGain2() const { return 7.875 / m_vrScale; }

// Clamps to full scale, rounds halves away from zero and left-aligns the code in a 32-bit word.
// For x = 0.5, full = 1 and 16 bits, 16383.5 rounds to 16384, which shifted by 16 gives
// 1073741824. NaN or a bad width gives 0.
int CorvidKelmSupport::ToFixedPoint(float x, float full, int bits) {
  if (bits < 1 || bits > 32 || std::isnan(x) || !(full > 0)) return 0;
  const float clamped = x > full ? full : (x < -full ? -full : x);
  const double scaled = (std::ldexp(1.0, bits - 1) - 1.0) * clamped / full;
  const auto rounded = static_cast<std::int64_t>(clamped > 0 ? scaled + 0.5 : scaled - 0.5);
  const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded));
  return static_cast<std::int32_t>(bits == 32 ? word : word << (32 - bits));
}

int CorvidKelmSupport::ToFixedPoint(float x, int bits) { return ToFixedPoint(x, 1.0f, bits); }

void CorvidKelmSupport::ToFixedPoint(VecInt32& out, const VecReal32& in, int bits) {
  out.Resize(in.GetSize());
  for (int i = 0; i < in.GetSize(); ++i) out[i] = ToFixedPoint(in[i], bits);
}

namespace {

// 10^floor(log10 x), the floor taken as trunc(log10 x + 100) - 100.
double Decade(float x) { return std::pow(10.0, static_cast<int>(std::log10(x) + 100.0) - 100); }

bool Roundable(float x) { return x > 0 && std::isfinite(x); }

}  // namespace

// Steps up through 2, 3, 5 and 10 times the decade: 40 has decade 10 and becomes 50, and 60
// becomes 100. Zero, negative and non-finite values come back unchanged.
float CorvidKelmSupport::RoundUpRBW(float x) {
  if (!Roundable(x)) return x;
  const double d = Decade(x);
  if (x > static_cast<float>(5 * d)) return static_cast<float>(10 * d);
  if (x > static_cast<float>(3 * d)) return static_cast<float>(5 * d);
  if (x > 2 * d) return static_cast<float>(3 * d);
  return static_cast<float>(2 * d);
}

// Steps down through 5, 3, 2 and 1 times the decade, so 40 becomes 30 and 70 becomes 50. A value
// already on a step stays there.
float CorvidKelmSupport::RoundDownRBW(float x) {
  if (!Roundable(x)) return x;
  const double d = Decade(x);
  if (x < 2 * d) return static_cast<float>(d);
  if (x < static_cast<float>(3 * d)) return static_cast<float>(2 * d);
  if (x < 5 * d) return static_cast<float>(3 * d);
  return static_cast<float>(5 * d);
}

HornfelsKelmSupport::HornfelsKelmSupport(int outputBins, int reserved, int coefficientBits, int transformLength)
    : CorvidKelmSupport(outputBins, reserved, coefficientBits, transformLength) {}

HornfelsKelmSupport::HornfelsKelmSupport(const HornfelsKelmSupport& other) = default;
HornfelsKelmSupport& HornfelsKelmSupport::operator=(const HornfelsKelmSupport& other) = default;
HornfelsKelmSupport::~HornfelsKelmSupport() = default;

}  // namespace Sorrel
