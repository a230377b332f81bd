#pragma once

namespace Sorrel {

class DemodFft;

// Removes a measured amplitude and phase response from a block and
// interpolates a block by an integer factor, both in the frequency domain:
// blocks of up to 1024 samples in 2048-point frames (512 zeros ahead),
// joined by overlap-add. The response's impulse response must lie within
// ±512 samples; parts beyond that wrap around the frame.
class CorrectionStage {
 public:
  // CorrectAndResample flags.
  static constexpr int kApplyCorrection = 1;
  static constexpr int kInPlace = 4;

  explicit CorrectionStage(DemodFft& fft) : m_fft(fft) {}

  int SetStageSamplingInterval(double seconds);
  int SetStageSymbolRate(double rate);
  double StageSamplingInterval() const { return m_stageSamplingInterval; }
  void SetStageSamplingIntervalUnchecked(double seconds) { m_stageSamplingInterval = seconds; }
  double StageSymbolPeriod() const { return m_stageSymbolPeriod; }

  // Builds the correction spectrum from n table entries in FFT bin order
  // (magnitudes in dB, phases in degrees): n of 64 to 512 a power of two, or
  // a multiple of 1024 (every n/1024-th entry is used). -1, and nothing
  // changed, for any other n or a null table.
  int BuildCorrection(const double* magnitudeDb, const double* phaseDegrees, int n);
  bool CorrectionValid() const { return m_correctionValid != 0; }
  const double* CorrectionRe() const { return m_correctionRe; }
  const double* CorrectionIm() const { return m_correctionIm; }

  // Filters the n-sample block inI/inQ (inQ null: zeros) by the correction
  // when bit 0 is set and a correction is built, and with factor L ≥ 1 writes
  // the L-fold band-limited interpolation to outI/outQ (out[L p + k] = the
  // filtered block at p + k/L; L × n values). Bit 2 writes the filtered
  // block back into inI/inQ. Nothing happens without bit 2 and a factor ≥ 1,
  // or when there is nothing to do. Always 0.
  int CorrectAndResample(double* inI, double* inQ, int flags, int factor, int n, double* outI,
                         double* outQ);

 private:
  static constexpr int kFrame = 2048;
  static constexpr int kBlock = 1024;
  static constexpr int kLead = 512;

  void BlockFilter(double* inI, double* inQ, bool correct, bool inPlace, int factor, int n,
                   double* outI, double* outQ);
  static void MultiplySpectrum(double* re, double* im, const double* byRe, const double* byIm);
  void MakeShiftTable(int factor);
  // Writes frame values first .. last (exclusive) of a time frame whose
  // index j stands for input position blockStart - 512 + j: positions below
  // addEnd are added onto what is there, the others copied; position p goes
  // to dest[stride p + phase].
  static void OverlapAddStrided(const double* re, const double* im, int blockStart, int first,
                                int last, int addEnd, double* destI, double* destQ, int stride,
                                int phase);

  DemodFft& m_fft;
  double m_stageSamplingInterval = 0.0;
  double m_stageSymbolPeriod = 0.0;
  double m_correctionRe[kFrame] = {};
  double m_correctionIm[kFrame] = {};
  int m_correctionValid = 0;
  double m_frameRe[kFrame] = {};
  double m_frameIm[kFrame] = {};
  double m_outRe[kFrame] = {};
  double m_outIm[kFrame] = {};
  double m_phaseRe[kFrame] = {};
  double m_phaseIm[kFrame] = {};
  double m_shiftRe[kFrame] = {};
  double m_shiftIm[kFrame] = {};
  int m_shiftFactor = 0;
  double m_carryI[kLead] = {};
  double m_carryQ[kLead] = {};
};

}  // namespace Sorrel
