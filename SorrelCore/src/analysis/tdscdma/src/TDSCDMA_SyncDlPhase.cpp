// Arithmetic of the SYNC-DL frequency and phase estimate.

#include "TDSCDMA_SyncDlPhase.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace Sorrel::tds {
namespace {

// Fits straight lines to phases to get a frequency and a start phase, condenses the subframes'
// frequencies into one, and finds which phase pattern five consecutive subframes follow. The
// pattern search compares second differences of the phases with those of four stored patterns, at
// four offsets each. One pattern looks the same at two offsets in that comparison, so a further
// step on the first differences decides between them. The functions keep no state between calls.
constexpr double kPi = std::numbers::pi;
constexpr int kRows = 4;
// Five subframes starting at offset 0 to 3 reach index 7 at most, so two quadruples are enough.
constexpr int kPatternLength = 8;
constexpr int kSecondDifferences = 3;

// The two-quadruple patterns in degrees: rows S1 S1, S1 S2, S2 S1, S2 S2.
constexpr int kPatternDeg[kRows][kPatternLength] = {
    {135, 45, 225, 135, 135, 45, 225, 135},
    {135, 45, 225, 135, 315, 225, 315, 45},
    {315, 225, 315, 45, 135, 45, 225, 135},
    {315, 225, 315, 45, 315, 225, 315, 45},
};
// Cosine and sine of the expected second differences of each row.
constexpr float kCos[kRows][6] = {
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, -1, 1}, {-1, 1, 1, -1, 0, 0}, {-1, 1, -1, 1, -1, 1}};
// Row S1 S1 starts 135, 45, 225, 135, with steps of -90, 180 and -90 degrees. Its first second
// differences are therefore -90 and 90 once wrapped, which gives sines -1 and 1 and cosines 0.
constexpr float kSin[kRows][6] = {
    {-1, 1, 1, -1, -1, 1}, {-1, 1, -1, 1, 0, 0}, {0, 0, 0, 0, -1, 1}, {0, 0, 0, 0, 0, 0}};
// S2 S2 cannot tell offset k from k + 2 by its second differences: the signs
// of the sines of four first differences for offsets 0, 2, 1 and 3.
constexpr float kOffsetSigns[4][4] = {{-1, 1, 1, -1}, {1, -1, -1, 1}, {1, 1, -1, -1}, {-1, -1, 1, 1}};

// x brought into [-pi, pi).
float Wrap(double x) {
  while (x >= kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  return static_cast<float>(x);
}

}  // namespace

// Sample standard deviation with divisor n - 1. Below two values it returns 0 and leaves mean
// untouched, so callers set mean beforehand.
float stdDev(const float* x, int n, float& mean) {
  if (n < 2) return 0.0f;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i];
  const double m = sum / n;
  double squares = 0;
  for (int i = 0; i < n; ++i) squares += (x[i] - m) * (x[i] - m);
  mean = static_cast<float>(m);
  return static_cast<float>(std::sqrt(squares / (n - 1)));
}

float stdDev(const VecReal32& x, float& mean) {
  std::vector<float> values(static_cast<size_t>(x.GetSize()));
  for (int i = 0; i < x.GetSize(); ++i) values[i] = x[i];
  return stdDev(values.data(), x.GetSize(), mean);
}

// Least-squares line through phases that must already be unwrapped. Time starts at one sample
// period, so phase0 is the line's value one period before the first phase.
void FitFreqPhase(const VecReal32& phase, float rate, float& freq, float& phase0) {
  const int n = phase.GetSize();
  double st = 0, sp = 0, stt = 0, stp = 0;
  for (int i = 0; i < n; ++i) {
    const double t = (i + 1) / double(rate);
    st += t;
    sp += phase[i];
    stt += t * t;
    stp += t * phase[i];
  }
  const double det = n * stt - st * st;
  // The determinant is 0 for a single phase; the slope is then 0 and phase0 is that phase.
  const double slope = det != 0 ? (n * stp - st * sp) / det : 0;
  freq = static_cast<float>(slope / (2 * kPi));
  phase0 = static_cast<float>(n > 0 ? (sp - slope * st) / n : 0);
}

void PhaseStepSinCos(VecReal32& s, VecReal32& c, const VecReal32& phase) {
  const int n = phase.GetSize() > 0 ? phase.GetSize() - 1 : 0;
  s.Resize(n);
  c.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double d = double(phase[i + 1]) - phase[i];
    s[i] = static_cast<float>(std::sin(d));
    c[i] = static_cast<float>(std::cos(d));
  }
}

float CombineSubframeFrequencies(const float (&freq)[kSyncDlSubframes], float& spread) {
  float mean = 0.0f;
  spread = stdDev(freq, kSyncDlSubframes, mean);
  // The mean counts only when it exceeds four times the spread: a mean of 100 Hz passes with a
  // spread of 20 and becomes 0 with 30.
  return std::fabs(mean) * 0.25f > spread ? mean : 0.0f;
}

// Both indices are used unchecked, so a caller must first rule out the negative row of a failed
// detection.
float QuadruplePatternPhase(int row, int k) {
  return static_cast<float>(kPatternDeg[row][k] * kPi / 180.0);
}

PhaseQuadruple DetectPhaseQuadruple(const float (&p)[kSyncDlSubframes], bool trace) {
  float d[kSyncDlSubframes - 1], dd[kSecondDifferences];
  for (int j = 0; j < kSyncDlSubframes - 1; ++j) d[j] = p[j + 1] - p[j];
  // A second difference cancels any constant phase and any constant frequency, which leaves only
  // the pattern's own steps.
  for (int j = 0; j < kSecondDifferences; ++j) dd[j] = Wrap(double(d[j + 1]) - d[j]);
  if (trace) std::printf("ddPhase 0-2: %7.3f %7.3f %7.3f\n", dd[0], dd[1], dd[2]);
  float mean = 0.0f;
  const float spread = stdDev(dd, kSecondDifferences, mean);
  float meanAbs = 0.0f;
  for (const float x : dd) meanAbs += std::fabs(x) / kSecondDifferences;
  if (trace) std::printf("meanAbsPhase: %7.3f\n", meanAbs);

  PhaseQuadruple q;
  // Second differences near 0, or all alike: a frequency error, no quadruple.
  if (meanAbs < kPi / 36 || meanAbs * 0.05f > spread) return q;

  float best = 0.0f;
  for (int row = 0; row < kRows; ++row) {
    for (int k = 0; k < 4; ++k) {
      float score = 0.0f;
      for (int m = 0; m < kSecondDifferences; ++m)
        score += std::cos(dd[m]) * kCos[row][k + m] + std::sin(dd[m]) * kSin[row][k + m];
      // A score sums the cosines of three angle errors, so a perfect match gives 3. Starting at 0
      // demands a positive score, and on a tie the earlier row and offset stay.
      if (score > best) {
        best = score;
        q.row = row;
        q.offset = k;
        if (trace) std::printf("maxSumCorr: %7.6f  iPQ[%d,%d]\n", score, k, row);
      }
    }
  }
  if (q.row < 0) return q;
  q.type = q.row <= 1 ? PhaseQuadruple::kS1 : PhaseQuadruple::kS2;

  if (q.row == kRows - 1) {
    VecReal32 phases(kSyncDlSubframes), s, c;
    for (int j = 0; j < kSyncDlSubframes; ++j) phases[j] = p[j];
    PhaseStepSinCos(s, c, phases);
    const int pair = q.offset % 2 == 0 ? 0 : 2;
    float bestSum = -1000000.0f;
    int chosen = 0;
    for (int i = 0; i < 2; ++i) {
      float sum = 0.0f;
      for (int j = 0; j < 4; ++j) sum += s[j] * kOffsetSigns[pair + i][j];
      if (sum > bestSum) {
        bestSum = sum;
        chosen = i;
        if (trace) std::printf("maxCorr: %7.3f  imax[%d]\n", sum, i);
      }
    }
    // Sign rows 0, 1, 2, 3 stand for offsets 0, 2, 1, 3: an odd offset with chosen 1 gives 1 + 2 =
    // 3.
    q.offset = (pair == 0 ? 0 : 1) + 2 * chosen;
  }
  return q;
}

}  // namespace Sorrel::tds
