#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/FFT.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "sorrel/Window.h"

#include <vector>

namespace Sorrel {

// Accumulates vectors of parameters: element-wise sum, sum of squares,
// minimum and maximum, and the history of every parameter for its
// spectrum over the added vectors.
class ANALYSIS_API PulseStat {
 public:
  PulseStat();
  PulseStat(const PulseStat& other);  // own transform, window and history
  PulseStat& operator=(const PulseStat& other);
  ~PulseStat();

  // Vectors of nofParameters values, at most capacity of them; clears the
  // sums and makes the transform and Blackman-Harris window of length
  // capacity (none below two).
  void InitStat(int nofParameters, int capacity);
  void ClearStat();
  // False when v has the wrong length or the accumulator is full.
  bool PutData(VecReal32 const& v);
  // Mean; false when nothing was added.
  bool GetMean(VecReal32& out) const;
  // The population variance (no square root); false when nothing was added.
  bool GetStdDev(VecReal32& out) const;
  void GetMin(VecReal32& out) const;
  void GetMax(VecReal32& out) const;
  // Spectrum of one parameter's history in dB, windowed, peak at 0 dB;
  // capacity values (one value 0 below a capacity of two).
  void GetFourierTransform(VecReal32& out, int parameter);

  int m_nofParameters;
  int m_capacity;
  int m_count;
  VecReal64 m_sum;
  VecReal64 m_sumSquares;
  VecReal32 m_min, m_max;
  OwnedCopy<DFT> m_dft;
  OwnedCopy<Window> m_window;
  std::vector<VecReal32> m_history;
};

}  // namespace Sorrel
