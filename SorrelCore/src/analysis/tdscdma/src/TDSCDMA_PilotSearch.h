#pragma once

// Searches of the pilot codes in a record at three samples a chip: the
// 64-chip SYNC-DL of the DwPTS and the 128-chip SYNC-UL of the UpPTS. At
// each of the three sample phases of a chip, the window's samples of that
// phase are correlated with every candidate code over all lags; the largest
// correlation magnitude wins, and it counts as found when it stands at least
// 7.5 times above the mean magnitude of its correlation.

#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class PilotCodeSearcher {
 public:
  static constexpr int kSamplesPerChip = 3;
  static constexpr float kDetectionRatio = 7.5f;

  virtual ~PilotCodeSearcher() = default;

  // The window [first, last] clamped to the source and cut down to whole
  // chips; false (too short) when it holds no correlation lag.
  bool SetWindow(int first, int last);
  // out[i] = source[first + phase + 3 i] for every element of out; returns
  // the count.
  int ExtractChipPhase(int phase, VecCplx32& out) const;
  // Searches the window for the candidates of code (what a negative code
  // stands for depends on the pilot); true when found.
  bool Search(int first, int last, int code);

  int first() const { return m_first; }
  int last() const { return m_last; }
  int chipCount() const { return m_chipCount; }
  int lagCount() const { return m_lagCount; }
  bool tooShort() const { return m_tooShort; }
  bool found() const { return m_found; }
  int position() const { return m_position; }  // sample index of the code's first chip
  int codeFound() const { return m_codeFound; }

 protected:
  PilotCodeSearcher(const VecCplx32& source, int codeChips);
  // The codes that code stands for, at most kMaxCandidates, into out;
  // returns their number (0: nothing to search).
  static constexpr int kMaxCandidates = 32;
  virtual int Candidates(int code, int* out) const = 0;
  virtual void GenerateCode(int n, VecCplx32& out) const = 0;

 private:
  const VecCplx32* m_source;
  int m_codeChips;
  int m_first = 0;
  int m_last = -1;
  int m_sampleCount = 0;
  int m_chipCount = 0;
  bool m_tooShort = true;
  int m_lagCount = 0;
  VecCplx32 m_code;
  VecCplx32 m_chips, m_correlation;
  VecReal32 m_magnitude;
  int m_position = -1;
  int m_codeFound = -1;
  bool m_found = false;
};

// The 64-chip SYNC-DL codes 0..31: a negative code searches all 32, a code
// above 31 finds nothing.
class SyncDLSearcher : public PilotCodeSearcher {
 public:
  explicit SyncDLSearcher(const VecCplx32& source);

 protected:
  int Candidates(int code, int* out) const override;
  void GenerateCode(int n, VecCplx32& out) const override;
};

// The 128-chip SYNC-UL codes that the code table holds: code -1 - g searches
// the eight codes 8g .. 8g + 7 of SYNC-DL code group g (0..31), a code from 0
// to 255 itself; any other code, or a code the table does not hold, finds
// nothing.
class SyncULSearcher : public PilotCodeSearcher {
 public:
  explicit SyncULSearcher(const VecCplx32& source);

 protected:
  int Candidates(int code, int* out) const override;
  void GenerateCode(int n, VecCplx32& out) const override;
};

}  // namespace Sorrel
