// A C interface over the pulse train's interpolations for the SciPy
// reference tests. Complex data travel as interleaved (re, im) doubles.
// Every entry returns 0, or the code of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/PulseTrain.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

using namespace Sorrel;

// factor x n complex outputs.
ORACLE_API int pulse_interpolate_complex(const double* in, int n, int factor, double* out) {
  return Guard([&] {
    PulseTrain train;
    VecCplx32 result;
    train.Interpolate(result, Build<VecCplx32>(in, n), factor);
    Store(result, out);
  });
}

// factor x n real outputs.
ORACLE_API int pulse_interpolate_real(const double* in, int n, int factor, double* out) {
  return Guard([&] {
    PulseTrain train;
    VecReal32 result;
    train.Interpolate(result, Build<VecReal32>(in, n), factor);
    Store(result, out);
  });
}

// Pulse-region interpolation; the pulses as count (rise, fall, nextRise)
// triples.
ORACLE_API int pulse_interpolate_regions(const double* in, int n, int factor, const int* pulses, int count,
                                         double* out) {
  return Guard([&] {
    PulseTrain train;
    PulseIndexList list;
    for (int k = 0; k < count; ++k) list.push_back({pulses[3 * k], pulses[3 * k + 1], pulses[3 * k + 2]});
    VecCplx32 result;
    train.Interpolate(result, Build<VecCplx32>(in, n), factor, list);
    Store(result, out);
  });
}
