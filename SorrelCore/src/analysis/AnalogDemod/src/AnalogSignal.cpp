#include "sorrel/AnalogSignal.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"

#include <cmath>

namespace Sorrel {

AnalogSignal::AnalogSignal() { SetResults(kNotSet); }
AnalogSignal::~AnalogSignal() = default;

void AnalogSignal::SetMeasurementFilter(FIRFilterTypeTag, float) {}

void AnalogSignal::SetResults(float value) {
  averageModulation = posAverageModulationDepth = negAverageModulationDepth = RMSModulationDepth = value;
  posPeakModulationDepth = negPeakModulationDepth = PeakToPeakModulationDepth = value;
}

void AnalogSignal::AnalyzeIQData(VecCplx32 const& iq) {
  m_input = iq;
  if (iqSwap) MathUtils::Conj(m_input);
  Demodulate(demodulated, m_input);
  if (demodulated.GetSize() == 0) {
    SetResults(kNotSet);
    return;
  }
  averageModulation = ComputeAverageModulation(demodulated);
  ComputeAverageModulationDepth(posAverageModulationDepth, negAverageModulationDepth, averageModulation, demodulated);
  RMSModulationDepth = ComputeRMSModulationDepth(averageModulation, demodulated);
  posPeakModulationDepth = ComputePosPeakModulationDepth(averageModulation, demodulated);
  negPeakModulationDepth = ComputeNegPeakModulationDepth(averageModulation, demodulated);
  PeakToPeakModulationDepth = ComputePeakPeakModulationDepth(posPeakModulationDepth, negPeakModulationDepth);
}

float AnalogSignal::ComputeAverageModulation(VecReal32 const& x) { return x.Mean(); }

void AnalogSignal::ComputeAverageModulationDepth(float& pos, float& neg, float average, VecReal32 const& x) {
  double upperSum = 0, lowerSum = 0;
  int upperCount = 0, lowerCount = 0;
  for (int i = 0; i < x.GetSize(); ++i) {
    if (x[i] > average) {
      upperSum += x[i];
      ++upperCount;
    } else {
      lowerSum += x[i];
      ++lowerCount;
    }
  }
  pos = upperCount > 0 ? static_cast<float>(upperSum / upperCount - average) : 0.0f;
  neg = lowerCount > 0 ? static_cast<float>(average - lowerSum / lowerCount) : 0.0f;
}

float AnalogSignal::ComputeRMSModulationDepth(float average, VecReal32 const& x) {
  const int n = x.GetSize();
  if (n == 0) return 0.0f;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i]) - average;
    sum += d * d;
  }
  return static_cast<float>(std::sqrt(sum / n));
}

float AnalogSignal::ComputePosPeakModulationDepth(float average, VecReal32 const& x) { return x.Max() - average; }
float AnalogSignal::ComputeNegPeakModulationDepth(float average, VecReal32 const& x) { return average - x.Min(); }
float AnalogSignal::ComputePeakPeakModulationDepth(float pos, float neg) { return pos + neg; }

void AnalogSignal::Dump(FILE* file) {
  std::fprintf(file, "\n");
  std::fprintf(file, "\n\taverageModulation ========== %f\n", averageModulation);
  std::fprintf(file, "\n\tposAverageModulationDepth == %f\n", posAverageModulationDepth);
  std::fprintf(file, "\n\tnegAverageModulationDepth=== %f\n", negAverageModulationDepth);
  std::fprintf(file, "\n\tRMSModulationDepth========== %f\n", RMSModulationDepth);
  std::fprintf(file, "\n\tposPeakModulationDepth ===== %f\n", posPeakModulationDepth);
  std::fprintf(file, "\n\tnegPeakModulationDepth ===== %f\n", negPeakModulationDepth);
  std::fprintf(file, "\n\tPeakToPeakModulationDepth == %f\n", PeakToPeakModulationDepth);
}

void AnalogSignal::Dump() { Dump(stderr); }

AMSignal::AMSignal() = default;
AMSignal::~AMSignal() = default;
Signal* AMSignal::Clone() const { return new AMSignal(*this); }

void AMSignal::Demodulate(VecReal32& out, VecCplx32 const& in) { DSPUtils::Mag(out, in); }

FMSignal::FMSignal() = default;
FMSignal::~FMSignal() = default;
Signal* FMSignal::Clone() const { return new FMSignal(*this); }

void FMSignal::Demodulate(VecReal32& out, VecCplx32 const& in) {
  const int n = in.GetSize();
  if (n < 2) {
    out.Resize(0);
    return;
  }
  constexpr float kPi = 3.14159265f;
  DSPUtils::Phase(m_phase, in);
  DSPUtils::Unwrap(m_phase, m_phase, kPi + kPi);
  out.Resize(n - 1);
  for (int i = 0; i < n - 1; ++i) out[i] = (m_phase[i + 1] - m_phase[i]) / 6.2831855f;
}

}  // namespace Sorrel
