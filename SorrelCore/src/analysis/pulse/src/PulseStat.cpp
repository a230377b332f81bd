// PulseStat: the accumulator of the pulse statistics.

#include "sorrel/PulseStat.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/WindowFactory.h"

#include <algorithm>

namespace Sorrel {

PulseStat::PulseStat() : m_nofParameters(0), m_capacity(0), m_count(0) {}

PulseStat::PulseStat(const PulseStat& other) = default;
PulseStat& PulseStat::operator=(const PulseStat& other) = default;
PulseStat::~PulseStat() = default;

// Has to run before PutData, since it sizes the sums and the history. The window and the DFT get
// exactly the capacity as length and exist only from capacity 2 on. Negative arguments count as
// zero.
void PulseStat::InitStat(int nofParameters, int capacity) {
  m_nofParameters = std::max(nofParameters, 0);
  m_capacity = std::max(capacity, 0);
  m_sum.Resize(m_nofParameters);
  m_sumSquares.Resize(m_nofParameters);
  ClearStat();
  m_dft.reset(m_capacity > 1 ? new DFT(m_capacity) : nullptr);
  m_window.reset(m_capacity > 1 ? WindowFactory().MakeWindow(WINDOW_BLACKMAN_HARRIS, m_capacity, 0) : nullptr);
  m_history.assign(m_nofParameters, VecReal32());
  for (VecReal32& h : m_history) {
    h.Resize(m_capacity);
    h.SetZero();
  }
}

// The minimum and maximum need no reset because the first PutData after this seeds them again.
void PulseStat::ClearStat() {
  m_count = 0;
  m_sum.SetZero();
  m_sumSquares.SetZero();
}

// A vector of the wrong size, or one beyond the capacity, is refused before anything changes, so
// the sums, history and count stay in step.
bool PulseStat::PutData(VecReal32 const& v) {
  if (v.GetSize() != m_nofParameters || m_count >= m_capacity) return false;
  // Starting from the first vector, not from zero, lets all-positive data have a positive minimum.
  if (m_count == 0) {
    m_min = v;
    m_max = v;
  }
  for (int i = 0; i < m_nofParameters; ++i) {
    const double x = v[i];
    m_sum[i] += x;
    m_sumSquares[i] += x * x;
    m_min[i] = std::min(m_min[i], v[i]);
    m_max[i] = std::max(m_max[i], v[i]);
    m_history[i][m_count] = v[i];
  }
  ++m_count;
  return true;
}

bool PulseStat::GetMean(VecReal32& out) const {
  if (m_count == 0) return false;
  out.Resize(m_nofParameters);
  for (int i = 0; i < m_nofParameters; ++i) out[i] = static_cast<float>(m_sum[i] / m_count);
  return true;
}

// Delivers the variance, mean square less squared mean, with no root taken and n as divisor: 2 and
// 6 give 40 / 2 - 64 / 4 = 4.
bool PulseStat::GetStdDev(VecReal32& out) const {
  if (m_count == 0) return false;
  out.Resize(m_nofParameters);
  const double n = m_count;
  for (int i = 0; i < m_nofParameters; ++i)
    out[i] = static_cast<float>(m_sumSquares[i] / n - m_sum[i] * m_sum[i] / (n * n));
  return true;
}

void PulseStat::GetMin(VecReal32& out) const { out = m_min; }
void PulseStat::GetMax(VecReal32& out) const { out = m_max; }

// Spectrum of one parameter over the pulse sequence in dB, shifted so that its peak is 0. The
// whole capacity is transformed, whatever the count. Too small a capacity or an unknown parameter
// gives zeros.
void PulseStat::GetFourierTransform(VecReal32& out, int parameter) {
  out.Resize(std::max(m_capacity, 1));
  if (m_capacity < 2 || !m_dft || !m_window || parameter < 0 || parameter >= m_nofParameters) {
    out.SetZero();
    return;
  }
  VecReal32 weighted;
  m_window->Apply(weighted, m_history[parameter]);
  VecCplx32 signal(m_capacity), spectrum;
  for (int j = 0; j < m_capacity; ++j) signal[j] = {weighted[j], 0.0f};
  m_dft->Forward(spectrum, signal);
  DSPUtils::MagdB(out, spectrum);
  float peak;
  int at;
  out.Max(peak, at);
  for (int j = 0; j < out.GetSize(); ++j) out[j] -= peak;
}

}  // namespace Sorrel
