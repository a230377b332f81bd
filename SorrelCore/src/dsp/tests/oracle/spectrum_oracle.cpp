// A C interface over VectorCore's spectrum classes for the NumPy/SciPy
// reference tests. Complex data travel as interleaved (re, im) doubles.
// Every entry returns 0, or the code of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/CorvidKelmSupport.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/DigitalZoom.h"
#include "sorrel/SorrelException.h"
#include "sorrel/Spectrum.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

// Reads the generated tables before their fixed-point conversion.
class KelmTables : public HornfelsKelmSupport {
 public:
  using HornfelsKelmSupport::HornfelsKelmSupport;
  void Read(double* window, double* wn, double* vr, double* wk, double* vrScale, int* length, int* mode) const {
    Store(m_windowVector, window);
    Store(m_wn, wn);
    Store(m_vr, vr);
    Store(m_wk, wk);
    *vrScale = m_vrScale;
    *length = m_windowLength;
    *mode = m_window->GetMode();
  }
};

}  // namespace
}  // namespace Sorrel

using namespace Sorrel;

// Spectrum of a block of n samples in decibels; real != 0 reads n reals.
ORACLE_API int sorrel_oracle_spectrum(int type, double parameter, int real, const double* in, int n, double* out) {
  return Guard([&] {
    Spectrum spectrum(n, static_cast<WindowType>(type), static_cast<float>(parameter));
    VecReal32 result;
    if (real)
      spectrum.Apply(result, Build<VecReal32>(in, n));
    else
      spectrum.Apply(result, Build<VecCplx32>(in, n));
    Store(result, out);
  });
}

// Linear powers of a digital zoom; plan[0..3] receive the required length,
// the window length, the output points and the decimated rate.
ORACLE_API int sorrel_oracle_zoom(double sourceCenter, double sourceSpan, double fs,
                                  double center, double span, double rbw, int window, const double* in, int n,
                                  double* out, double* plan) {
  return Guard([&] {
    DigitalZoom zoom(sourceCenter, sourceSpan, fs);
    zoom.SetUnit(POWER_UNIT_LINEAR);
    plan[0] = zoom.SetParameters(center, span, rbw, static_cast<WindowType>(window), 0);
    plan[1] = zoom.GetWindowLength();
    plan[2] = zoom.GetOutputPoints();
    plan[3] = zoom.GetDecimatedSampFreq();
    if (plan[0] < 0 || n < plan[0]) return;
    VecReal32 result;
    double spacing = 0;
    zoom.Apply(result, spacing, Build<VecCplx32>(in, n));
    Store(result, out);
  });
}

// The decimated block of a digital source; *outLength receives its length.
ORACLE_API int sorrel_oracle_source(double sourceCenter, double sourceSpan, double fs, double center, double span,
                                    const double* in, int n, double* out, int* outLength) {
  return Guard([&] {
    DigitalSource source;
    source.SetSource(sourceCenter, sourceSpan, fs);
    source.SetParameters(center, span);
    VecCplx32 result;
    source.Apply(result, Build<VecCplx32>(in, n));
    *outLength = Store(result, out);
  });
}

// Kelm tables of L values each (complex ones interleaved), the window
// vector, the Vr scale, window length and mode, the NCO words and the
// fixed-point Wn; returns the generator's result in *result.
ORACLE_API int sorrel_oracle_kelm(int outputBins, int bits, int transformLength, double fs, double span, double rbw,
                                  int divisor, double* window, double* wn, double* vr, double* wk, double* vrScale,
                                  int* length, int* mode, int* nco, int* wnFixed, int* result) {
  return Guard([&] {
    KelmTables kelm(outputBins, 0, bits, transformLength);
    *result = kelm.SetMeasurementParameters(static_cast<float>(fs), static_cast<float>(span), static_cast<float>(rbw),
                                            divisor, WINDOW_KAISER);
    if (*result != KELM_SUCCESS) return;
    kelm.Read(window, wn, vr, wk, vrScale, length, mode);
    kelm.GetNCOParameters(nco[0], nco[1]);
    VecInt32 re, im;
    kelm.GetWnVector(re, im);
    for (int i = 0; i < re.GetSize(); ++i) {
      wnFixed[2 * i] = re[i];
      wnFixed[2 * i + 1] = im[i];
    }
  });
}
