// A C interface over Analysis.so for the NumPy/SciPy reference tests.
// Complex data travel as interleaved (re, im) doubles. Every entry returns 0,
// or the code of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/ArbRateResampler.h"
#include "sorrel/ExternalCorrectionTable.h"
#include "sorrel/HiResIFNormalization.h"
#include "sorrel/HighBandCalData.h"
#include "sorrel/IFNormalizationFilterGenerator.h"
#include "sorrel/IQErrorEstimator.h"
#include "sorrel/MinimumPhase.h"
#include "sorrel/NarrowbandIFNormalization.h"
#include "sorrel/RateResampler.h"
#include "sorrel/WidebandIFNormalization.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

using namespace Sorrel;

// precision 64 or 32: the phase of the minimum-phase system with magnitudes mag.
ORACLE_API int analysis_minimum_phase(int precision, const double* mag, int n, double* phase) {
  return Guard([&] {
    MinimumPhase mp;
    if (precision == 64) {
      VecReal64 p;
      mp.Apply(p, Build<VecReal64>(mag, n));
      Store(p, phase);
    } else {
      VecReal32 p;
      mp.Apply(p, Build<VecReal32>(mag, n));
      Store(p, phase);
    }
  });
}

ORACLE_API int analysis_iq_error(double* measured, const double* reference, int n, int correct, double* gain,
                                 double* quadrature) {
  return Guard([&] {
    IQErrorEstimator estimator;
    VecCplx32 x = Build<VecCplx32>(measured, n);
    float g = 0, q = 0;
    estimator.Apply(g, q, x, Build<VecCplx32>(reference, n), correct != 0);
    *gain = g;
    *quadrature = q;
    Store(x, measured);
  });
}

// flavor 0 .. 5, or 6 with the rates; complexData selects the complex form.
ORACLE_API int analysis_rate_resample(int flavor, int inRate, int outRate, int complexData, const double* in, int n,
                                      double* out, int* count) {
  return Guard([&] {
    RateResampler r = flavor == 6 ? RateResampler(inRate, outRate)
                                  : RateResampler(static_cast<RateResampler::Flavors>(flavor));
    if (complexData) {
      VecCplx32 y;
      r.Apply(y, Build<VecCplx32>(in, n));
      *count = Store(y, out);
    } else {
      VecReal32 y;
      r.Apply(y, Build<VecReal32>(in, n));
      *count = Store(y, out);
    }
  });
}

ORACLE_API int analysis_arb_resample(double factor, double window, int steps, double rollOff, double alpha,
                                     int complexData, const double* in, int n, double* out, int* count,
                                     int* history) {
  return Guard([&] {
    ArbRateResampler r(static_cast<float>(factor), static_cast<float>(window), steps, static_cast<float>(rollOff),
                       static_cast<float>(alpha));
    if (complexData) {
      VecCplx32 y;
      *history = r.Apply(y, Build<VecCplx32>(in, n));
      *count = Store(y, out);
    } else {
      VecReal32 y;
      *history = r.Apply(y, Build<VecReal32>(in, n));
      *count = Store(y, out);
    }
  });
}

// One high band's table (rows x cols, row-major) reduced at rfFreq and
// interpolated at freq.
ORACLE_API int analysis_high_band(const double* rf, int rows, const double* ifFreq, int cols, const double* values,
                                  const double* freq, int nf, double rfFreq, double* out) {
  return Guard([&] {
    HighBandCalData data;
    data.Set(FREQ_BAND_HIGH2, Build<VecReal64>(rf, rows), Build<VecReal64>(ifFreq, cols),
             Build<VecReal64>(values, rows * cols));
    VecReal64 y;
    data.Get(y, Build<VecReal64>(freq, nf), FREQ_BAND_HIGH2, rfFreq);
    Store(y, out);
  });
}

// Tables t of lengths n[t] one after another in freqs and values; use[t] flags.
ORACLE_API int analysis_external_correction(const double* freqs, const double* values, const int* n, const int* use,
                                            const double* freq, int nf, double low, double high, double* out,
                                            double* atCentre, double* flatness) {
  return Guard([&] {
    VecReal64 f[3], v[3];
    int offset = 0;
    for (int t = 0; t < 3; ++t) {
      f[t] = Build<VecReal64>(freqs + offset, n[t]);
      v[t] = Build<VecReal64>(values + offset, n[t]);
      offset += n[t];
    }
    ExternalCorrectionTable table;
    table.Set(f[0], v[0], use[0] != 0, f[1], v[1], use[1] != 0, f[2], v[2], use[2] != 0);
    VecReal64 y;
    table.Get(y, *atCentre, *flatness, Build<VecReal64>(freq, nf), low, high);
    Store(y, out);
  });
}

namespace {

// Opens the IF normalization tables and the generator's results.
class OpenGenerator : public IFNormalizationFilterGenerator {
 public:
  using IFNormalizationFilterGenerator::IFNormalizationFilterGenerator;
  using IFNormalizationFilterGenerator::m_coefIm;
  using IFNormalizationFilterGenerator::m_coefOut;
  using IFNormalizationFilterGenerator::m_coefRe;
  using IFNormalizationFilterGenerator::m_lpf;
  using IFNormalizationFilterGenerator::m_lpf1;
  using IFNormalizationFilterGenerator::m_normLPF;
  using IFNormalizationFilterGenerator::m_normLPF1;
};

class OpenHiRes : public HiResIFNormalization {
 public:
  using HiResIFNormalization::m_HiResNormLPF;
};

}  // namespace

// which 0, 1, 4: the class tables m_normLPF, m_normLPF1, m_HiResNormLPF;
// 2, 3: an object's copies m_lpf, m_lpf1. Returns the count through n.
ORACLE_API int analysis_if_lowpass(int which, double* out, int* n) {
  return Guard([&] {
    OpenGenerator g(1.0, 1.0, 1.0);
    const double* table = which == 0   ? OpenGenerator::m_normLPF
                          : which == 4 ? OpenHiRes::m_HiResNormLPF
                                       : OpenGenerator::m_normLPF1;
    *n = which == 0 ? 113 : 121;
    if (which == 2 || which == 3) {
      *n = Store(which == 2 ? g.m_lpf : g.m_lpf1, out);
    } else {
      for (int i = 0; i < *n; ++i) out[i] = table[i];
    }
  });
}

// The filter generator on a response: words (4 nTaps), the chosen taps
// normalised (re, im; nTaps each), the whole complex baseband filter
// (interleaved, its length through nFilter), gain and group delay.
ORACLE_API int analysis_filter_generator(double span, double rate, double ifFreq, const double* freq,
                                         const double* mag, const double* phase, int n, int bits, int nTaps,
                                         int order, unsigned* words, double* re, double* im, double* filter,
                                         int* nFilter, double* gain, double* delay) {
  return Guard([&] {
    OpenGenerator g(span, rate, ifFreq);
    VecUInt32 w;
    g.Apply(w, bits, nTaps, Build<VecReal64>(freq, n), Build<VecReal64>(mag, n), Build<VecReal64>(phase, n),
            order != 0);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    Store(g.m_coefRe, re);
    Store(g.m_coefIm, im);
    *nFilter = Store(g.m_coefOut, filter);
    g.GetFilterProperties(*gain, *delay);
  });
}

// A narrowband capture of n real samples for IF setting `setting`: the
// estimated response (count values each) and the words of bits and taps.
ORACLE_API int analysis_narrowband(const double* samples, int n, int setting, int bits, int taps, double* freq,
                                   double* mag, double* phase, int* count, int* words, double* gain,
                                   double* delay) {
  return Guard([&] {
    NarrowbandIFNormalization norm(setting);
    VecReal64 f, m, p;
    norm.Apply1(f, m, p, Build<VecReal32>(samples, n), 0);
    *count = Store(f, freq);
    Store(m, mag);
    Store(p, phase);
    VecInt32 w;
    norm.Apply(w, bits, taps);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    norm.GetFilterProperties(*gain, *delay);
  });
}

// A wideband capture of n complex samples: the response and 4 * taps words.
ORACLE_API int analysis_wideband(const double* iq, int n, int setting, int bits, int taps, double* freq,
                                 double* mag, double* phase, int* count, unsigned* words) {
  return Guard([&] {
    WidebandIFNormalization norm(setting);
    VecReal64 f, m, p;
    norm.Apply1(f, m, p, Build<VecCplx32>(iq, n), 0);
    *count = Store(f, freq);
    Store(m, mag);
    Store(p, phase);
    VecUInt32 w;
    norm.Apply2(w, bits, taps, setting, f, m, p, 1000.0, FREQ_BAND_LOW);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
  });
}
