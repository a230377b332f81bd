// A C interface over VectorCore's FIR filters for the NumPy/SciPy reference
// tests. Complex data travel as interleaved (re, im) doubles. Every entry
// returns 0, or the code of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/DecimationFilter.h"
#include "sorrel/FIRFilter.h"
#include "sorrel/FIRFilterFactory.h"
#include "sorrel/SFIRFilter.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WaveformGenerator.h"

#include <memory>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

// Filters consecutive blocks of the given lengths; the outputs follow each
// other in out.
template <typename V>
int Stream(const double* taps, int nTaps, const double* in, const int* blocks, int nBlocks, int discard,
           double* out) {
  SFIRFilter filter(Build<VecReal32>(taps, nTaps));
  const int width = V::kComplex ? 2 : 1;
  int read = 0, written = 0;
  for (int b = 0; b < nBlocks; ++b) {
    V y;
    filter.Apply(y, Build<V>(in + width * read, blocks[b]), discard != 0);
    written += Store(y, out + width * written);
    read += blocks[b];
  }
  return written;
}

template <typename V>
int Decimate(int stages, const double* taps, int nTaps, const double* in, int n, double* out) {
  DecimationFilter filter(stages, Build<VecReal32>(taps, nTaps));
  V y;
  filter.Apply(y, Build<V>(in, n));
  return Store(y, out);
}

}  // namespace
}  // namespace Sorrel

using namespace Sorrel;

// form 0: real taps, real data; 1: real taps, complex data; 2: complex taps,
// complex data; 3: real taps, complex data in double precision.
ORACLE_API int sorrel_fir_apply(int form, const double* taps, int nTaps, const double* in, int n, int align,
                                double* out) {
  return Guard([&] {
    FIRFilter engine;
    switch (form) {
      case 0: {
        VecReal32 y;
        engine.Apply(y, Build<VecReal32>(taps, nTaps), Build<VecReal32>(in, n), align != 0);
        Store(y, out);
        break;
      }
      case 1: {
        VecCplx32 y;
        engine.Apply(y, Build<VecReal32>(taps, nTaps), Build<VecCplx32>(in, n), align != 0);
        Store(y, out);
        break;
      }
      case 2: {
        VecCplx32 y;
        engine.Apply(y, Build<VecCplx32>(taps, nTaps), Build<VecCplx32>(in, n), align != 0);
        Store(y, out);
        break;
      }
      default: {
        VecCplx64 y;
        engine.Apply(y, Build<VecReal64>(taps, nTaps), Build<VecCplx64>(in, n), align != 0);
        Store(y, out);
      }
    }
  });
}

// kind 0 raised cosine (a, T), 1 root raised cosine (a, T), 2 Gaussian (B),
// 3 sinc (B).
ORACLE_API int sorrel_fir_pulse(int kind, double a, double b, const double* t, int n, double* out) {
  return Guard([&] {
    const VecReal32 times = Build<VecReal32>(t, n);
    VecReal32 y;
    switch (kind) {
      case 0: WaveformGenerator::RaisedCosinePulse(y, float(a), float(b), times); break;
      case 1: WaveformGenerator::RootRaisedCosinePulse(y, float(a), float(b), times); break;
      case 2: WaveformGenerator::GaussianPulse(y, float(a), times); break;
      default: WaveformGenerator::SincPulse(y, float(a), times);
    }
    Store(y, out);
  });
}

// The taps of a filter made by the factory and designed with these settings.
ORACLE_API int sorrel_fir_design(int tag, double fs, double rs, double p, int nTaps, double* out, int* count) {
  return Guard([&] {
    FIRFilterFactory factory;
    std::unique_ptr<FIRBaseFilter> filter(factory.MakeFilter(static_cast<FIRFilterTypeTag>(tag)));
    if (!filter) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
    filter->SetParameters(float(fs), float(rs), float(p), nTaps);
    VecReal32 taps;
    filter->GetTaps(taps);
    *count = Store(taps, out);
  });
}

ORACLE_API int sorrel_fir_stream(int complexData, const double* taps, int nTaps, const double* in, const int* blocks,
                                 int nBlocks, int discard, double* out, int* count) {
  return Guard([&] {
    *count = complexData ? Stream<VecCplx32>(taps, nTaps, in, blocks, nBlocks, discard, out)
                         : Stream<VecReal32>(taps, nTaps, in, blocks, nBlocks, discard, out);
  });
}

ORACLE_API int sorrel_fir_decimate(int complexData, int stages, const double* taps, int nTaps, const double* in, int n,
                                   double* out, int* count) {
  return Guard([&] {
    *count = complexData ? Decimate<VecCplx32>(stages, taps, nTaps, in, n, out)
                         : Decimate<VecReal32>(stages, taps, nTaps, in, n, out);
  });
}
