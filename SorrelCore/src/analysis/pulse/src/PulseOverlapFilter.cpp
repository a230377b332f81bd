// PulseTrain: the measurement filter table and the correction and
// filtering of the block in overlapping 1024-point transform blocks.

#include "sorrel/FFT.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {
constexpr int kBlockOrder = 10;
}  // namespace

void PulseTrain::BuildFilterTable() {
  if (m_filterTable.GetSize() != kTransformLength) {
    m_filterTable.Resize(kTransformLength);
    m_filterTable.SetZero();
  }
  if (m_filterType != PULSE_FILTER_GAUSSIAN) return;
  if (!(m_filterBandwidth > 0) || !(m_samplingRate > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // m_filterBandwidth is the full 3 dB width: H(+-bandwidth / 2) = 0.7071.
  const double step = m_samplingRate / (kTransformLength * static_cast<double>(m_filterBandwidth));
  for (int k = 0; k < kTransformLength; ++k) {
    const double f = (k <= kTransformLength / 2 ? k : k - kTransformLength) * step;
    m_filterTable[k] = {static_cast<float>(std::exp(-2.0 * std::log(2.0) * f * f)), 0.0f};
  }
}

int PulseTrain::ApplyOverlapProcessing(VecCplx32& x, bool correction, bool filter) {
  const int n = x.GetSize();
  if (n < kTransformLength) return -1;
  const bool correct = correction && m_correctionSet && m_correctionTable.GetSize() == kTransformLength;
  const bool shape = filter && m_filterOn && m_filterTable.GetSize() == kTransformLength;
  const VecCplx32 input(x);  // blocks read the unprocessed samples
  FFT fft(kBlockOrder);
  VecCplx32 block(kTransformLength), spectrum;
  int position = 0;
  int previousOverlap = 0;
  for (;;) {
    for (int i = 0; i < kTransformLength; ++i) block[i] = input[position + i];
    fft.Forward(spectrum, block);
    for (int k = 0; k < kTransformLength; ++k) {
      Cplx32 s = spectrum[k];
      if (correct) {
        const Cplx32 c = m_correctionTable[k];
        s = {s.re * c.re - s.im * c.im, s.re * c.im + s.im * c.re};
      }
      if (shape) {
        const Cplx32 h = m_filterTable[k];
        s = {s.re * h.re - s.im * h.im, s.re * h.im + s.im * h.re};
      }
      spectrum[k] = s;
    }
    fft.Inverse(block, spectrum);

    // The next block overlaps by half, or ends with the input.
    const int remaining = n - position;
    const int overlap = remaining == kTransformLength ? 0 : (remaining < 3 * kTransformLength / 2 ? 2 * kTransformLength - remaining
                                                                                                  : kTransformLength / 2);
    const int first = (previousOverlap + 1) / 2;
    const int end = kTransformLength - overlap / 2;
    for (int i = first; i < end; ++i) x[position + i] = block[i];
    if (overlap == 0) break;
    position += kTransformLength - overlap;
    previousOverlap = overlap;
    if (n - position < kTransformLength) break;
  }
  return 0;
}

}  // namespace Sorrel
