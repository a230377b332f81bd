#include "sorrel/CCDF.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/FIRFilterFactory.h"
#include "sorrel/UnitConversion.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

constexpr float kHistogramResolution = 0.01f;  // dB
constexpr float kHistogramMinimum = -150.0f;   // dBm
constexpr float kHistogramMaximum = 100.0f;    // dBm
constexpr int kBins = 25001;
constexpr int kReferencePoints = 201;  // result levels, 0.1 dB apart
constexpr int kDecimation = 10;        // result level step / bin width
constexpr int kCurvePoints = 2001;     // curve levels, one bin apart
constexpr int kFilterTaps = 81;
constexpr int kSettlingSamples = kFilterTaps - 1;
constexpr float kNotReached = -999.0f;
constexpr int kTableRows = 6;
constexpr float kTableProbabilities[kTableRows] = {10.0f, 1.0f, 0.1f, 0.01f, 0.001f, 0.0001f};

// The bin of a level in dBm; levels outside the histogram (and NaN) fall
// into its end bins.
int BinOf(float level) {
  if (!(level >= kHistogramMinimum)) level = kHistogramMinimum;
  if (level > kHistogramMaximum) level = kHistogramMaximum;
  return static_cast<int>((level - kHistogramMinimum) / kHistogramResolution + 0.5f);
}

// The level of a decreasing curve y over levels x (first n points) at
// probability q: 0 when no point reaches q, the last level when the last
// point does, else the straight line between the neighbours around q.
float Crossing(const VecReal32& x, const VecReal32& y, int n, float q) {
  int i = n - 1;
  while (i >= 0 && !(y[i] >= q)) --i;
  if (i < 0) return 0;
  if (i == n - 1) return x[n - 1];
  return x[i + 1] + (x[i] - x[i + 1]) * (q - y[i + 1]) / (y[i] - y[i + 1]);
}

}  // namespace

CCDF::CCDF()
    : filterLength(1),
      parameters{0, 0, 0, 0},
      measFilterBypass(false),
      histogram(kBins),
      binsAtOrBelow(kBins),
      powerSum(0),
      sampleCount(0),
      peakMagnitude(0),
      averagePower(0),
      peakPower(0),
      peakToAverage(0),
      percentAboveAverage(0),
      ccdf(kCurvePoints),
      probabilityTable(kTableRows, 2) {
  DSPUtils::Ramp(levelAxis, kReferencePoints, 0.0f, 0.1f);
  gaussianReference.Create(kReferencePoints);
  for (int i = 0; i < kReferencePoints; ++i)
    gaussianReference[i] = static_cast<float>(100.0 * std::exp(-std::pow(10.0, levelAxis[i] / 10.0)));
  DSPUtils::Ramp(curveLevels, kCurvePoints, 0.0f, kHistogramResolution);
  ccdf.SetZero();
  for (int r = 0; r < kTableRows; ++r) {
    probabilityTable[r][0] = kTableProbabilities[r];
    probabilityTable[r][1] = kNotReached;
  }
  Reset();
}

CCDF::~CCDF() = default;

void CCDF::SetMeasFilterBypass(bool bypass) { measFilterBypass = bypass; }

void CCDF::DesignFilter(int& settlingSamples) {
  FIRFilterFactory factory;
  measFilter.reset(static_cast<LowPassFilter*>(factory.MakeFilter(LOW_PASS)));
  // Cut-off relative to the sampling rate: half the relative measurement
  // bandwidth plus 0.04.
  const double relative = parameters.measurementBandwidth / parameters.samplingRate;
  measFilter->SetParameters(1.0f, static_cast<float>((relative + 0.04) * 0.5), kFilterTaps);
  filterLength = kFilterTaps;
  settlingSamples = kSettlingSamples;
}

SorrelErrorCodeTag CCDF::Init(int& settlingSamples, const CCDFParameters& p) {
  parameters = p;
  measFilter.reset();
  filterLength = 1;
  settlingSamples = 0;
  const double fs = p.samplingRate, ba = p.acquisitionBandwidth, bm = p.measurementBandwidth;
  if (bm > ba || 0.8 * fs < bm) return SORREL_CCDF_PARAMETER_ERROR;
  if (bm + 9e-6 >= ba || std::fabs(ba - bm) <= 0.0001 * ba || measFilterBypass) return SORREL_NO_ERROR;
  DesignFilter(settlingSamples);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag CCDF::Setup(int& settlingSamples, const CCDFParameters& p) {
  measFilter.reset();
  filterLength = 1;
  parameters = p;
  settlingSamples = 0;
  if (p.measurementBandwidth >= p.acquisitionBandwidth || measFilterBypass) return SORREL_NO_ERROR;
  DesignFilter(settlingSamples);
  return SORREL_NO_ERROR;
}

void CCDF::Reset() {
  powerSum = 0;
  sampleCount = 0;
  peakMagnitude = 0;
  histogram.SetZero();
}

void CCDF::GetGaussianReference(VecReal32& levels, VecReal32& percent) const {
  levels = levelAxis;
  percent = gaussianReference;
}

float CCDF::Exceeding(int k) const {
  if (sampleCount == 0 || k >= kBins) return 0;
  if (k < 0) return 100;
  const double count = static_cast<double>(sampleCount);
  return static_cast<float>((count - binsAtOrBelow[k]) * 100 / count);
}

void CCDF::Accumulate(const VecCplx32& block) {
  const int n = block.GetSize();
  if (n == 0) return;
  DSPUtils::Mag(m_magnitude, block);
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(m_magnitude[i]) * m_magnitude[i];
  powerSum += sum;
  sampleCount += n;
  peakMagnitude = std::max(peakMagnitude, m_magnitude.Max());
  UnitConversion::PeakVolt2dBm(m_levels, m_magnitude);
  for (int i = 0; i < n; ++i) histogram[BinOf(m_levels[i])] += 1;
  DSPUtils::CumSum(binsAtOrBelow, histogram);
}

void CCDF::UpdateCurve() {
  const float rms = sampleCount > 0 ? static_cast<float>(std::sqrt(powerSum / static_cast<double>(sampleCount))) : 0;
  averagePower = UnitConversion::PeakVolt2dBm(rms);
  peakPower = UnitConversion::PeakVolt2dBm(peakMagnitude);
  peakToAverage = peakPower - averagePower;
  // The bin below the average's; an average outside the histogram (an
  // all-zero input gives about -790 dBm) is held to its end bins as every
  // sample's level is.
  const int a = BinOf(averagePower) - 1;
  percentAboveAverage = Exceeding(a);
  ccdf.SetZero();
  for (int k = 0; k < kCurvePoints && a + k < kBins; ++k) ccdf[k] = Exceeding(a + k);
}

void CCDF::UpdateTable() {
  for (int r = 0; r < kTableRows; ++r) probabilityTable[r][1] = kNotReached;
  // A curve without a positive value (nothing accumulated, or an average
  // beyond the histogram's top) reaches no probability.
  if (!(ccdf[0] > 0)) return;
  int last = 0;
  while (last + 1 < kCurvePoints && ccdf[last + 1] > 0) ++last;
  const float floor = ccdf[last];
  for (int r = 0; r < kTableRows && probabilityTable[r][0] >= floor; ++r)
    probabilityTable[r][1] = std::min(Crossing(curveLevels, ccdf, last + 1, probabilityTable[r][0]), peakToAverage);
}

void CCDF::Apply(CCDFResults& r, const VecCplx32& iq) {
  if (measFilter) {
    // The filter's first output samples are its settling, not the signal.
    measFilter->Apply(filteredBlock, iq, false);
    if (filteredBlock.GetSize() > kSettlingSamples)
      filteredBlock.ShiftLeft(kSettlingSamples);
    else
      filteredBlock.Resize(0);
    Accumulate(filteredBlock);
  } else {
    Accumulate(iq);
  }
  UpdateCurve();
  UpdateTable();

  r.averagePower = averagePower;
  r.percentAboveAverage = percentAboveAverage;
  r.peakToAverage = peakToAverage;
  DSPUtils::Downsample(r.ccdf, ccdf, kDecimation, 0);
  r.levels = levelAxis;
  r.probabilityTable.Resize(kTableRows, 2);
  for (int i = 0; i < kTableRows; ++i) {
    r.probabilityTable[i][0] = probabilityTable[kTableRows - 1 - i][0];
    r.probabilityTable[i][1] = probabilityTable[kTableRows - 1 - i][1];
  }
  r.nofSamples = static_cast<std::int32_t>(sampleCount);
  r.sampleCount = sampleCount;
}

}  // namespace Sorrel
