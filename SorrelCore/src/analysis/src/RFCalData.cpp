#include "sorrel/RFCalData.h"

#include "FrequencyWindow.h"
#include "sorrel/SorrelException.h"

#include <algorithm>

namespace Sorrel {

namespace {

constexpr int kSupportPoints = 3;  // extra points each side, for interpolation at the span's edges

bool ValidBand(FreqBandNo band) { return band >= FREQ_BAND_LOW && band <= FREQ_BAND_HIGH4; }

}  // namespace

void RFCalData::Set(FreqBandNo band, const VecReal64& freq, const VecReal64& mag, const VecReal64& phase) {
  if (!ValidBand(band)) return;
  if (mag.GetSize() != freq.GetSize() || phase.GetSize() != freq.GetSize())
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  MatReal64& m = table[band];
  m.Resize(3, freq.GetSize());
  m.Import(0, freq);
  m.Import(1, mag);
  m.Import(2, phase);
}

void RFCalData::Get(VecReal64& freq, VecReal64& mag, VecReal64& phase, FreqBandNo band, double centre,
                    double span) {
  if (!ValidBand(band)) return;
  MatReal64& m = table[band];
  int first = 0, last = -1;
  GetFreqIdx(first, last, centre, span, m);
  CopyData(freq, 0, first, last, m);
  CopyData(mag, 1, first, last, m);
  CopyData(phase, 2, first, last, m);
}

void RFCalData::GetFreqIdx(int& first, int& last, double centre, double span, MatReal64& m) {
  const int n = m.GetRows() > 0 ? m.GetCols() : 0;
  FindFrequencyWindow(first, last, n > 0 ? m[0] : nullptr, n, centre - span / 2, centre + span / 2);
  first = std::max(first - kSupportPoints, 0);
  last = std::min(last + kSupportPoints, n - 1);
}

void RFCalData::CopyData(VecReal64& out, int row, int first, int last, MatReal64& m) {
  const int n = std::max(last - first + 1, 0);
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = m[row][first + i];
}

}  // namespace Sorrel
