#include "sorrel/SWZeroSpan.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitConversion.h"

namespace Sorrel {

namespace {

constexpr int kRbwTaps = 40;
constexpr int kSettlingSamples = kRbwTaps - 1;

}  // namespace

// Coefficient 64 - k equals coefficient k; 32 is the centre.
const float SWZeroSpan::m_decimationFilterCoef[65] = {
    7.70792758e-06f, 3.68556648e-05f, 4.49013532e-05f, -5.24420793e-05f, -0.00014664662f,
    5.26383665e-05f, 0.000353952724f, 1.47136443e-05f, -0.000712776848f, -0.000225657815f,
    0.00127142016f, 0.000693442649f, -0.00207095197f, -0.00157430826f, 0.00313569186f,
    0.00307351165f, -0.00446430827f, -0.00545608019f, 0.00602329709f, 0.00907320157f,
    -0.00774451485f, -0.014430576f, 0.0095278481f, 0.0223692153f, -0.0112494677f,
    -0.0345854945f, 0.0127749192f, 0.0554338321f, -0.0139750764f, -0.100972146f,
    0.0147426547f, 0.316549361f, 0.484962523f, 0.316549361f, 0.0147426547f,
    -0.100972146f, -0.0139750764f, 0.0554338321f, 0.0127749192f, -0.0345854945f,
    -0.0112494677f, 0.0223692153f, 0.0095278481f, -0.014430576f, -0.00774451485f,
    0.00907320157f, 0.00602329709f, -0.00545608019f, -0.00446430827f, 0.00307351165f,
    0.00313569186f, -0.00157430826f, -0.00207095197f, 0.000693442649f, 0.00127142016f,
    -0.000225657815f, -0.000712776848f, 1.47136443e-05f, 0.000353952724f, 5.26383665e-05f,
    -0.00014664662f, -5.24420793e-05f, 4.49013532e-05f, 3.68556648e-05f, 7.70792758e-06f,
};

SWZeroSpan::SWZeroSpan() : SWZeroSpan(40, 50) {}

SWZeroSpan::SWZeroSpan(double bandwidthValue, double filterRateValue)
    : persistenceFlag(false),
      decimationFactor(1),
      decimationStages(0),
      requiredLength(0),
      bandwidth(bandwidthValue),
      filterRate(filterRateValue),
      settlingRemoval(true),
      rbwFilter(new RBWFilter(static_cast<float>(bandwidthValue), static_cast<float>(filterRateValue))) {
  decimationCoefficients.Import(m_decimationFilterCoef, 65);
}

SWZeroSpan::~SWZeroSpan() = default;

SorrelErrorCodeTag SWZeroSpan::GetDecimationFactor(long long& factor, double& decimatedRate, double fs, double rbw) {
  RBWFilter::GetDecimationFactor(factor, decimatedRate, fs, rbw);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag SWZeroSpan::GetDecimationFactor(long long& factor, double& scaled, double& decimatedRate,
                                                   double fs, double rbw, double value) {
  GetDecimationFactor(factor, decimatedRate, fs, rbw);
  scaled = value * decimatedRate / fs;
  return SORREL_NO_ERROR;
}

double SWZeroSpan::GetMaxRBW(double fs) { return RBWFilter::GetMaxRBW(fs); }

double SWZeroSpan::GetMaxRBW(double fs, double designRate) { return RBWFilter::GetMaxRBW(fs, designRate); }

// The factor 0.4 taken in single precision.
double SWZeroSpan::GetMaxRBW() const { return static_cast<double>(0.4f) * filterRate; }

SorrelErrorCodeTag SWZeroSpan::Init(long long& required, double& decimatedRate, double rbw, long long inputDecimation,
                                    double fs) {
  long long factor = 1;
  double rate = 0;
  GetDecimationFactor(factor, rate, fs, rbw);
  // The input must be decimated by a divisor of the (power-of-two) factor,
  // so that a power of two is left for the cascade.
  if (inputDecimation < 1 || inputDecimation > factor || factor % inputDecimation != 0)
    return SORREL_INVALID_INPUT_PARAMETER;

  decimatedRate = rate;
  decimationFactor = factor / inputDecimation;
  decimationFilter.reset();
  if (decimationFactor > 1) {
    decimationStages = MathUtils::PowOf2(static_cast<int>(decimationFactor));
    decimationFilter.reset(new DecimationFilter(decimationStages, decimationCoefficients));
    requiredLength = decimationFilter->GetRequiredInputLength(kSettlingSamples);
  } else {
    decimationStages = 0;
    requiredLength = kSettlingSamples;
  }
  required = requiredLength;
  rbwFilter->Apply(rbwTaps, static_cast<float>(decimatedRate), static_cast<float>(rbw), kRbwTaps);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag SWZeroSpan::Init(long long& required, double& scaled, double& decimatedRate, double rbw,
                                    long long inputDecimation, double fs) {
  const SorrelErrorCodeTag code = Init(required, decimatedRate, rbw, inputDecimation, fs);
  if (code == SORREL_NO_ERROR) scaled = bandwidth * decimatedRate / filterRate;
  return code;
}

int SWZeroSpan::GetRequiredInputLength(int outputLength) const {
  const int filtered = outputLength + kSettlingSamples;
  return decimationFilter ? decimationFilter->GetRequiredInputLength(filtered) : filtered;
}

void SWZeroSpan::ToUnit(VecReal32& out, const VecCplx32& y, PowerUnit unit) {
  DSPUtils::Mag(out, y);
  if (unit != POWER_UNIT_LINEAR) UnitConversion::PeakVolt2dBm(out, out);
}

void SWZeroSpan::ApplyRBW(VecReal32& out, const VecCplx32& iq, PowerUnit unit) {
  if (decimationFilter) {
    decimationFilter->Flush();
    decimationFilter->Apply(decimatedBlock, iq);
    firFilter.Apply(filteredBlock, rbwTaps, decimatedBlock, false);
  } else {
    firFilter.Apply(filteredBlock, rbwTaps, iq, false);
  }
  if (settlingRemoval) {
    if (filteredBlock.GetSize() > kSettlingSamples)
      filteredBlock.ShiftLeft(kSettlingSamples);
    else
      filteredBlock.Resize(0);
  }
  ToUnit(out, filteredBlock, unit);
}

void SWZeroSpan::Apply(VecReal32& out, const VecCplx32& iq, PowerUnit unit) { ToUnit(out, iq, unit); }

}  // namespace Sorrel
