#include "CorrectionStage.h"

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "DemodFft.h"

namespace Sorrel {

int CorrectionStage::SetStageSamplingInterval(double seconds) {
  if (!(seconds > 0.0)) return -1;
  m_stageSamplingInterval = seconds;
  return 0;
}

int CorrectionStage::SetStageSymbolRate(double rate) {
  if (!(rate > 0.0)) return -1;
  m_stageSymbolPeriod = 1.0 / rate;
  return 0;
}

int CorrectionStage::BuildCorrection(const double* magnitudeDb, const double* phaseDegrees,
                                     int n) {
  if (magnitudeDb == nullptr || phaseDegrees == nullptr || n < 64) return -1;
  int used = n;
  int step = 1;
  if (n < kBlock) {
    if ((n & (n - 1)) != 0) return -1;
  } else {
    if (n % kBlock != 0) return -1;
    used = kBlock;
    step = n / kBlock;
  }
  // The inverse of the response, in the bin order of a used-point transform,
  // scaled so that the 2048-point spectrum below comes out at unit gain.
  const double scale = static_cast<double>(kFrame) / used;
  for (int i = 0; i < used; ++i) {
    const double amplitude = scale / std::sqrt(std::pow(10.0, 0.1 * magnitudeDb[i * step]));
    const double angle = phaseDegrees[i * step] * 0.017453292519943295;
    m_frameRe[i] = amplitude * std::cos(angle);
    m_frameIm[i] = -amplitude * std::sin(angle);
  }
  m_fft.Fft(-used, m_frameRe, m_frameIm);
  // The time response placed circularly into a 2048-point frame, then its
  // spectrum: the table interpolated onto 2048 bins.
  std::fill(m_correctionRe, m_correctionRe + kFrame, 0.0);
  std::fill(m_correctionIm, m_correctionIm + kFrame, 0.0);
  const int half = used / 2;
  std::copy(m_frameRe, m_frameRe + half, m_correctionRe);
  std::copy(m_frameIm, m_frameIm + half, m_correctionIm);
  std::copy(m_frameRe + half, m_frameRe + used, m_correctionRe + kFrame - half);
  std::copy(m_frameIm + half, m_frameIm + used, m_correctionIm + kFrame - half);
  m_fft.Fft(kFrame, m_correctionRe, m_correctionIm);
  m_correctionValid = 1;
  return 0;
}

int CorrectionStage::CorrectAndResample(double* inI, double* inQ, int flags, int factor, int n,
                                        double* outI, double* outQ) {
  const bool inPlace = (flags & kInPlace) != 0;
  if (!inPlace && factor <= 0) return 0;
  const bool correct = (flags & kApplyCorrection) != 0 && m_correctionValid != 0;
  if (!correct && factor < 1) return 0;
  if (inI == nullptr || n <= 0) return 0;
  if (factor > 1 && factor != m_shiftFactor) MakeShiftTable(factor);
  BlockFilter(inI, inQ, correct, inPlace, factor, n, outI, outQ);
  return 0;
}

void CorrectionStage::MakeShiftTable(int factor) {
  // Multiplying a spectrum by this table advances its time signal by
  // 1/factor sample.
  const double x = kTwoPi / (static_cast<double>(factor) * kFrame);
  m_shiftRe[0] = 1.0;
  m_shiftIm[0] = 0.0;
  for (int k = 1; k < kBlock; ++k) {
    m_shiftRe[k] = std::cos(k * x);
    m_shiftIm[k] = std::sin(k * x);
    m_shiftRe[kFrame - k] = std::cos(k * x);
    m_shiftIm[kFrame - k] = -std::sin(k * x);
  }
  m_shiftRe[kBlock] = std::cos(kBlock * x);
  m_shiftIm[kBlock] = -std::sin(kBlock * x);
  m_shiftFactor = factor;
}

void CorrectionStage::MultiplySpectrum(double* re, double* im, const double* byRe,
                                       const double* byIm) {
  for (int k = 0; k < kFrame; ++k) {
    const double r = re[k] * byRe[k] - im[k] * byIm[k];
    im[k] = re[k] * byIm[k] + im[k] * byRe[k];
    re[k] = r;
  }
}

void CorrectionStage::OverlapAddStrided(const double* re, const double* im, int blockStart,
                                        int first, int last, int addEnd, double* destI,
                                        double* destQ, int stride, int phase) {
  for (int j = first; j < last; ++j) {
    const int p = blockStart - kLead + j;
    const long long at = static_cast<long long>(stride) * p + phase;
    if (p < addEnd) {
      if (destI != nullptr) destI[at] += re[j];
      if (destQ != nullptr) destQ[at] += im[j];
    } else {
      if (destI != nullptr) destI[at] = re[j];
      if (destQ != nullptr) destQ[at] = im[j];
    }
  }
}

void CorrectionStage::BlockFilter(double* inI, double* inQ, bool correct, bool inPlace,
                                  int factor, int n, double* outI, double* outQ) {
  int written = 0;     // results exist for positions below this
  int carryCount = 0;  // in place: results for the positions from this block's start on
  for (int s = 0; s < n; s += kBlock) {
    const int c = std::min(n - s, kBlock);
    std::fill(m_frameRe, m_frameRe + kFrame, 0.0);
    std::fill(m_frameIm, m_frameIm + kFrame, 0.0);
    std::copy(inI + s, inI + s + c, m_frameRe + kLead);
    if (inQ != nullptr) std::copy(inQ + s, inQ + s + c, m_frameIm + kLead);
    // The input of this block is in the frame now: the held-back results of
    // the previous block may take its place.
    if (inPlace && carryCount > 0) {
      std::copy(m_carryI, m_carryI + carryCount, inI + s);
      if (inQ != nullptr) std::copy(m_carryQ, m_carryQ + carryCount, inQ + s);
    }
    m_fft.Fft(kFrame, m_frameRe, m_frameIm);
    if (correct) MultiplySpectrum(m_frameRe, m_frameIm, m_correctionRe, m_correctionIm);
    m_fft.FftFromArrays(-kFrame, m_frameRe, m_frameIm, m_outRe, m_outIm);

    const int first = s == 0 ? kLead : 0;
    const int lastPosition = std::min(s + c + kLead, n);
    const int last = lastPosition - s + kLead;
    if (factor >= 1) {
      OverlapAddStrided(m_outRe, m_outIm, s, first, last, written, outI, outQ, factor, 0);
      for (int k = 1; k < factor; ++k) {
        MultiplySpectrum(m_frameRe, m_frameIm, m_shiftRe, m_shiftIm);
        m_fft.FftFromArrays(-kFrame, m_frameRe, m_frameIm, m_phaseRe, m_phaseIm);
        OverlapAddStrided(m_phaseRe, m_phaseIm, s, first, last, written, outI, outQ, factor, k);
      }
    }
    if (inPlace) {
      // Positions from s + c on (frame index c + 512) are still input of the
      // next block.
      const int inputEnd = c + kLead;
      OverlapAddStrided(m_outRe, m_outIm, s, first, std::min(last, inputEnd), written, inI,
                        inQ, 1, 0);
      carryCount = std::max(last - inputEnd, 0);
      std::copy(m_outRe + inputEnd, m_outRe + inputEnd + carryCount, m_carryI);
      std::copy(m_outIm + inputEnd, m_outIm + inputEnd + carryCount, m_carryQ);
    }
    written = lastPosition;
  }
}

}  // namespace Sorrel
