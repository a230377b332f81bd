#include "sorrel/ExternalCorrectionTable.h"

#include "FrequencyWindow.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VectorData.h"

#include <algorithm>

namespace Sorrel {

namespace {

constexpr double kLowEdge = -1.0;
constexpr double kHighEdge = 100000.0;

// A table of at least one point, as many values as frequencies.
bool Matching(const VecReal64& freq, const VecReal64& value) {
  return freq.GetSize() > 0 && value.GetSize() == freq.GetSize();
}

}  // namespace

SorrelErrorCodeTag ExternalCorrectionTable::Set(const VecReal64& freq1, const VecReal64& value1, bool use1,
                                                const VecReal64& freq2, const VecReal64& value2, bool use2,
                                                const VecReal64& freq3, const VecReal64& value3, bool use3) {
  if ((use1 && !Matching(freq1, value1)) || (use2 && !Matching(freq2, value2)) || (use3 && !Matching(freq3, value3)))
    return SORREL_INVALID_INPUT_PARAMETER;
  m_use1 = use1;
  m_use2 = use2;
  m_use3 = use3;
  if (use1) Set(m_freq1, m_value1, freq1, value1);
  if (use2) Set(m_freq2, m_value2, freq2, value2);
  if (use3) Set(m_freq3, m_value3, freq3, value3);
  return SORREL_NO_ERROR;
}

void ExternalCorrectionTable::Set(VecReal64& freqOut, VecReal64& valueOut, const VecReal64& freq,
                                  const VecReal64& value) {
  if (!Matching(freq, value)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int n = freq.GetSize();
  freqOut.Resize(n + 2);
  valueOut.Resize(n + 2);
  for (int i = 0; i < n; ++i) {
    freqOut[i + 1] = freq[i];
    valueOut[i + 1] = value[i];
  }
  freqOut[0] = kLowEdge;
  freqOut[n + 1] = kHighEdge;
  valueOut[0] = value[0];
  valueOut[n + 1] = value[n - 1];
}

SorrelErrorCodeTag ExternalCorrectionTable::Get(VecReal64& out, double& atCentre, double& flatness,
                                                const VecReal64& freq, double low, double high) {
  const int n = freq.GetSize();
  out.Resize(n);
  out.SetZero();
  const struct {
    bool use;
    VecReal64& x;
    VecReal64& y;
    VecReal64& at;
  } tables[] = {{m_use1, m_freq1, m_value1, m_interp1},
                {m_use2, m_freq2, m_value2, m_interp2},
                {m_use3, m_freq3, m_value3, m_interp3}};
  for (const auto& t : tables) {
    if (!t.use) continue;
    m_interp.Interpolate(t.at, t.x, t.y, freq);
    for (int i = 0; i < n && i < t.at.GetSize(); ++i) out[i] += t.at[i];
  }
  atCentre = n > 0 ? out[(n - 1) / 2] : 0.0;
  int first = 0, last = -1;
  FindFrequencyWindow(first, last, ConstData(freq), n, low, high);
  const int count = std::max(last - first + 1, 0);
  m_window.Resize(count);
  for (int i = 0; i < count; ++i) m_window[i] = out[first + i];
  flatness = count > 0 ? m_window.Max() - m_window.Min() : 0.0;
  return SORREL_NO_ERROR;
}

}  // namespace Sorrel
