// A C interface over the pulse train's interpolations for the SciPy
// reference tests. Complex data travel as interleaved (re, im) doubles.
// Every entry returns 0, or the code of a SorrelException.

#include "oracle_vector.h"
#include "../../src/PulseNumerics.h"
#include "sorrel/PulseStat.h"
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

// The block of n complex samples corrected (when magnitudeDb is not null:
// 1024 gains in dB and phases in degrees) and filtered by the Gaussian
// filter of the bandwidth (0: none) at the sampling rate, in place.
// Returns the processing's result (-1 for a short block) or an error code.
ORACLE_API int pulse_overlap_process(double* iq, int n, const double* magnitudeDb, const double* phaseDeg,
                                     double bandwidth, double rate) {
  int result = 0;
  const int code = Guard([&] {
    PulseTrain train;
    train.SetSamplingInterval(1.0 / rate);
    if (magnitudeDb != nullptr) {
      VecReal32 magnitude = Build<VecReal32>(magnitudeDb, PulseTrain::kTransformLength);
      VecReal32 phase = Build<VecReal32>(phaseDeg, PulseTrain::kTransformLength);
      train.SetCorrectionTable(magnitude, phase);
    }
    if (bandwidth > 0) {
      train.SetMeasurementFilter(PULSE_FILTER_GAUSSIAN, static_cast<float>(bandwidth));
      train.BuildFilterTable();
    }
    VecCplx32 x = Build<VecCplx32>(iq, n);
    result = train.ApplyOverlapProcessing(x, true, true);
    Store(x, iq);
  });
  return code != 0 ? code : result;
}

// Where the natural spline through y[0 .. n-1] crosses level on the edge
// bracketed from start: 1 with the crossing in *at, else 0.
ORACLE_API int pulse_spline_crossing(const double* y, int n, double level, double start, int falling, double* at) {
  VecReal32 values = Build<VecReal32>(y, n), grid(n), table;
  for (int i = 0; i < n; ++i) grid[i] = static_cast<float>(i);
  Spline spline;
  if (!spline.MakeSplineTable(table, values, grid)) return 0;
  return PulseNumerics::SplineCrossing(*at, static_cast<float>(level), start, values, table, falling != 0, 1e-6f)
             ? 1
             : 0;
}

// count vectors of parameters values (row by row) into an accumulator of
// the capacity: mean, variance, minimum and maximum (parameters values
// each) and every parameter's spectrum (capacity values each). Returns the
// vectors accepted.
ORACLE_API int pulse_stat(const double* rows, int count, int parameters, int capacity, double* mean,
                          double* variance, double* minimum, double* maximum, double* spectra) {
  PulseStat stat;
  stat.InitStat(parameters, capacity);
  int accepted = 0;
  for (int k = 0; k < count; ++k) accepted += stat.PutData(Build<VecReal32>(rows + k * parameters, parameters));
  VecReal32 out;
  if (stat.GetMean(out)) Store(out, mean);
  if (stat.GetStdDev(out)) Store(out, variance);
  stat.GetMin(out);
  Store(out, minimum);
  stat.GetMax(out);
  Store(out, maximum);
  for (int p = 0; p < parameters; ++p) {
    stat.GetFourierTransform(out, p);
    Store(out, spectra + p * capacity);
  }
  return accepted;
}
