// PulseTrain: the measurement filter table and the correction and
// filtering of the block by the overlap-save engine on 1024-point blocks.

#include "sorrel/FFT.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"

#include <cmath>
#include <vector>

#include "conditioning/overlap_save.h"

namespace Sorrel {

namespace {

// 2^10 is 1024, and the order has to move together with PulseTrain::kTransformLength, because the
// FFT is sized from one and the buffers and the length test in Run from the other.
constexpr int kBlockOrder = 10;

// The module's single-precision FFT as the engine's transform: forward
// unscaled, inverse divided by the length.
struct SinglePrecisionTransform {
  FFT fft{kBlockOrder};
  VecCplx32 in = VecCplx32(PulseTrain::kTransformLength);
  VecCplx32 out;

  // The sign of n picks the direction and its magnitude must equal kTransformLength, otherwise -1
  // is returned with re and im untouched. The doubles are narrowed to float for the FFT, and the
  // result replaces the input in place.
  static int32_t Run(void* context, int32_t n, double* re, double* im) {
    SinglePrecisionTransform& t = *static_cast<SinglePrecisionTransform*>(context);
    const int32_t size = n < 0 ? -n : n;
    if (size != PulseTrain::kTransformLength) return -1;
    for (int32_t k = 0; k < size; ++k) t.in[k] = {static_cast<float>(re[k]), static_cast<float>(im[k])};
    if (n > 0)
      t.fft.Forward(t.out, t.in);
    else
      t.fft.Inverse(t.out, t.in);
    for (int32_t k = 0; k < size; ++k) {
      re[k] = t.out[k].re;
      im[k] = t.out[k].im;
    }
    return 0;
  }
};

}  // namespace

// A fresh table starts at zero. The Gaussian needs a positive bandwidth and sampling rate and
// throws otherwise; the negated comparisons also catch NaN.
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
    // f is the bin frequency in units of the bandwidth. Bins above 512 stand for negative
    // frequencies: k = 1023 gives -1 step, the mirror of k = 1.
    const double f = (k <= kTransformLength / 2 ? k : k - kTransformLength) * step;
    // The gain is 2^(-2 f^2): at f = 0.5 the exponent is -0.5, giving 0.7071, and at f = 1 the
    // gain is 0.25.
    m_filterTable[k] = {static_cast<float>(std::exp(-2.0 * std::log(2.0) * f * f)), 0.0f};
  }
}

// Runs the selected stages in one pass. A stage that is switched off, or whose table does not have
// the transform length, is left out without an error. A record shorter than one transform gives
// -1.
int PulseTrain::ApplyOverlapProcessing(VecCplx32& x, bool correction, bool filter) {
  const int n = x.GetSize();
  if (n < kTransformLength) return -1;
  const bool correct = correction && m_correctionSet && m_correctionTable.GetSize() == kTransformLength;
  const bool shape = filter && m_filterOn && m_filterTable.GetSize() == kTransformLength;

  // The record and the tables as double arrays for the overlap-save engine,
  // which writes the filtered record back into them.
  std::vector<double> re(n), im(n);
  for (int i = 0; i < n; ++i) {
    re[i] = x[i].re;
    im[i] = x[i].im;
  }
  // Four arrays of 1024 lie end to end. Those of an inactive stage stay zero and are not handed to
  // the engine, whose setup then keeps null pointers for them.
  std::vector<double> tables(4 * kTransformLength);
  double* correctionRe = tables.data();
  double* correctionIm = correctionRe + kTransformLength;
  double* filterRe = correctionIm + kTransformLength;
  double* filterIm = filterRe + kTransformLength;
  for (int k = 0; k < kTransformLength; ++k) {
    if (correct) {
      correctionRe[k] = m_correctionTable[k].re;
      correctionIm[k] = m_correctionTable[k].im;
    }
    if (shape) {
      filterRe[k] = m_filterTable[k].re;
      filterIm[k] = m_filterTable[k].im;
    }
  }
  // Two block arrays of 1024 plus two saved arrays of 513 make 3074 = 3 * 1024 + 2 values.
  std::vector<double> work(3 * kTransformLength + 2);
  double* blockRe = work.data();
  double* blockIm = blockRe + kTransformLength;
  SinglePrecisionTransform transform;

  FspOverlapSaveSetup setup{};
  setup.grid = kTransformLength;
  setup.phases = 0;
  setup.writeBack = true;
  if (correct) {
    setup.tableRe[0] = correctionRe;
    setup.tableIm[0] = correctionIm;
  }
  if (shape) {
    setup.tableRe[1] = filterRe;
    setup.tableIm[1] = filterIm;
  }
  // The setup holds addresses of the locals transform, blockRe and blockIm, so they must outlive
  // the engine call.
  setup.transform = {SinglePrecisionTransform::Run, &transform};
  setup.blockRe = &blockRe;
  setup.blockIm = &blockIm;
  setup.savedRe = blockIm + kTransformLength;
  setup.savedIm = setup.savedRe + kTransformLength / 2 + 1;
  // The engine works on the double copies, so x keeps its old samples when it fails.
  if (fspOverlapSave(setup, re.data(), im.data(), n, nullptr, nullptr) != 0) return -1;
  for (int i = 0; i < n; ++i) x[i] = {static_cast<float>(re[i]), static_cast<float>(im[i])};
  return 0;
}

}  // namespace Sorrel
