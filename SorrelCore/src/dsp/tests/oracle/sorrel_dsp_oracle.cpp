// A C interface over VectorCore's transforms, windows and signal utilities
// for the NumPy/SciPy reference tests. Complex data travel as interleaved
// (re, im) doubles. Every entry returns 0, or the code of a SorrelException.

#include "in_place_rows.h"
#include "oracle_vector.h"
#include "sorrel/ChirpZ.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/FT.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WindowFactory.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

// kind: 0 complex forward, 1 complex inverse, 2 real forward, 3 real inverse.
template <typename Real, typename Cplx>
void Transform(int kind, int flag, const double* in, int n, double* out) {
  FT ft(flag, SorrelAlgHintAccurate);
  Cplx spectrum;
  switch (kind) {
    case 0: ft.Forward(spectrum, Build<Cplx>(in, n)); break;
    case 1: ft.Inverse(spectrum, Build<Cplx>(in, n)); break;
    case 2: ft.Forward(spectrum, Build<Real>(in, n)); break;
    default: {
      Real signal;
      ft.Inverse(signal, Build<Cplx>(in, n));
      Store(signal, out);
      return;
    }
  }
  Store(spectrum, out);
}

// Runs the named row twice: into a separate output, and in place on a vector
// holding the input behind three dropped elements (its view does not start
// at its block). codes[0] and codes[1] receive the two calls' results.
template <typename V, std::size_t N>
bool RunInPlaceRow(const InPlaceRow<V> (&rows)[N], const char* name, const double* in, int n, double p,
                   double* separate, int* separateLen, double* same, int* sameLen, int* codes) {
  for (const InPlaceRow<V>& row : rows) {
    if (std::strcmp(row.name, name) != 0) continue;
    codes[0] = Guard([&] {
      V out;
      row.run(out, Build<V>(in, n), p);
      *separateLen = Store(out, separate);
    });
    codes[1] = Guard([&] {
      std::vector<double> padded(static_cast<std::size_t>(V::kComplex ? 2 * (n + 3) : n + 3), 7.0);
      std::copy(in, in + (V::kComplex ? 2 * n : n), padded.begin() + (V::kComplex ? 6 : 3));
      V v = Build<V>(padded.data(), n + 3);
      v.ShiftLeft(3);
      row.run(v, v, p);
      *sameLen = Store(v, same);
    });
    return true;
  }
  return false;
}

}  // namespace
}  // namespace Sorrel

using namespace Sorrel;

// kind: 0 real double, 1 complex double, 2 real single, 3 complex single.
// Returns -1 for an unknown name.
ORACLE_API int sorrel_oracle_in_place(int kind, const char* name, const double* in, int n, double p,
                                      double* separate, int* separateLen, double* same, int* sameLen, int* codes) {
  bool found = false;
  switch (kind) {
    case 0: found = RunInPlaceRow(kReal64Rows, name, in, n, p, separate, separateLen, same, sameLen, codes); break;
    case 1: found = RunInPlaceRow(kCplx64Rows, name, in, n, p, separate, separateLen, same, sameLen, codes); break;
    case 2: found = RunInPlaceRow(kReal32Rows, name, in, n, p, separate, separateLen, same, sameLen, codes); break;
    default: found = RunInPlaceRow(kCplx32Rows, name, in, n, p, separate, separateLen, same, sameLen, codes); break;
  }
  return found ? 0 : -1;
}

ORACLE_API int sorrel_oracle_ft(int doublePrecision, int kind, int flag, const double* in, int n, double* out) {
  return Guard([&] {
    if (doublePrecision != 0)
      Transform<VecReal64, VecCplx64>(kind, flag, in, n, out);
    else
      Transform<VecReal32, VecCplx32>(kind, flag, in, n, out);
  });
}

ORACLE_API int sorrel_oracle_czt(int doublePrecision, int n, double fs, int m, double fStart, double fStep,
                                 const double* in, double* out) {
  return Guard([&] {
    ChirpZ cz(n, fs, m, fStart, fStep, doublePrecision != 0);
    if (doublePrecision != 0) {
      VecCplx64 result;
      cz.Apply(result, Build<VecCplx64>(in, n));
      Store(result, out);
    } else {
      VecCplx32 result;
      cz.Apply(result, Build<VecCplx32>(in, n));
      Store(result, out);
    }
  });
}

// The factory's window of the type and size; a parameter >= 0 is set on it.
ORACLE_API int sorrel_oracle_window(int type, int size, double parameter, double* coefficients, double* enbw) {
  return Guard([&] {
    WindowFactory factory;
    std::unique_ptr<Window> w(factory.MakeWindow(static_cast<WindowType>(type), size, 0.0f));
    if (parameter >= 0) factory.SetParameters(w.get(), size, static_cast<float>(parameter));
    VecReal32 c;
    w->GetCoefficients(c);
    Store(c, coefficients);
    *enbw = w->GetENBW();
  });
}

// Two-operand utilities on doubles; *outLen receives the result length.
// "conv" (double), "corr" (single, real), "ccorr" (single, complex),
// "unwrap" (double, period in p), "fit" (double: slope, intercept),
// "lowpass", "highpass", "bandpass" (frequencies in a, nb taps).
ORACLE_API int sorrel_oracle_dsp(const char* name, const double* a, int na, const double* b, int nb, double p,
                                 double* out, int* outLen) {
  return Guard([&] {
    if (std::strcmp(name, "conv") == 0) {
      VecReal64 r;
      DSPUtils::Conv(r, Build<VecReal64>(a, na), Build<VecReal64>(b, nb));
      *outLen = Store(r, out);
    } else if (std::strcmp(name, "corr") == 0) {
      VecReal32 r;
      DSPUtils::CrossCorr(r, Build<VecReal32>(a, na), Build<VecReal32>(b, nb));
      *outLen = Store(r, out);
    } else if (std::strcmp(name, "ccorr") == 0) {
      VecCplx32 r;
      DSPUtils::CrossCorr(r, Build<VecCplx32>(a, na), Build<VecCplx32>(b, nb));
      *outLen = Store(r, out);
    } else if (std::strcmp(name, "unwrap") == 0) {
      VecReal64 r;
      DSPUtils::Unwrap(r, Build<VecReal64>(a, na), p);
      *outLen = Store(r, out);
    } else if (std::strcmp(name, "lowpass") == 0 || std::strcmp(name, "highpass") == 0 ||
               std::strcmp(name, "bandpass") == 0) {
      // a: the frequencies; nb: the number of taps. Single and double
      // precision must agree to single precision; the double form is returned.
      VecReal64 taps;
      VecReal32 taps32;
      if (name[0] == 'l') {
        DSPUtils::LowPass(taps, a[0], nb);
        DSPUtils::LowPass(taps32, a[0], nb);
      } else if (name[0] == 'h') {
        DSPUtils::HighPass(taps, a[0], nb);
        DSPUtils::HighPass(taps32, a[0], nb);
      } else {
        DSPUtils::BandPass(taps, a[0], a[1], nb);
        DSPUtils::BandPass(taps32, a[0], a[1], nb);
      }
      for (int i = 0; i < nb; ++i)
        if (static_cast<float>(taps[i]) != taps32[i]) SORREL_THROW(SORREL_INVALID_OUTPUT);
      *outLen = Store(taps, out);
    } else if (std::strcmp(name, "fit") == 0) {
      DSPUtils::LinearLeastSquareFit(out[0], out[1], Build<VecReal64>(a, na), Build<VecReal64>(b, nb));
      *outLen = 2;
    } else {
      SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
    }
  });
}
