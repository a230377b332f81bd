#pragma once

// The records of the demodulation benchmarks: 4096 QPSK symbols shaped with
// root-raised-cosine pulses (roll-off 0.35, 12 symbols either side) at 4
// samples per symbol, 1 MHz sampling, each record with symbols of its own, a
// carrier offset and a carrier phase of its own and, when asked, complex
// white noise at a given SNR. A benchmark cycles through a set of them, so
// that no analysis can profit from the estimate of the one before; the EVM
// of a row is the mean over the whole set, each record analysed once more
// after the timed loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "demod_signals.h"

namespace demod_bench {

constexpr int kSamplesPerSymbol = 4;
constexpr int kSymbols = 4096;
constexpr double kSamplingInterval = 1e-6;  // seconds
constexpr double kRollOff = 0.35;
constexpr int kRecords = 8;

// Root-raised-cosine pulse of roll-off alpha at t symbols (1 at t = 0 for
// alpha = 0; its square in frequency is the raised cosine).
inline double RootRaisedCosine(double t, double alpha) {
  constexpr double kPi = std::numbers::pi;
  if (std::abs(t) < 1e-9) return 1.0 - alpha + 4.0 * alpha / kPi;
  if (std::abs(std::abs(t) - 1.0 / (4.0 * alpha)) < 1e-9)
    return alpha / std::numbers::sqrt2 *
           ((1.0 + 2.0 / kPi) * std::sin(kPi / (4.0 * alpha)) + (1.0 - 2.0 / kPi) * std::cos(kPi / (4.0 * alpha)));
  const double x = 4.0 * alpha * t;
  return (std::sin(kPi * t * (1.0 - alpha)) + x * std::cos(kPi * t * (1.0 + alpha))) / (kPi * t * (1.0 - x * x));
}

struct QpskRecord {
  std::vector<std::complex<double>> samples;
  double offsetHz = 0.0;
  double phase = 0.0;  // radians at sample 0
};

// Record r of a set: its symbols from seed 17 + r, the offset alternating in
// sign from 300 Hz up in steps of 100 Hz (a small part of the 250 kHz
// symbol rate, inside what a tracking loop pulls in), the phase 0.9 r
// radians; noise snrDb below the mean power (none for snrDb <= 0).
inline QpskRecord MakeQpskRecord(int r, double snrDb) {
  const std::vector<std::complex<double>> symbols = Sorrel::RandomQpskSymbols(kSymbols, 17u + r);
  const int n = kSymbols * kSamplesPerSymbol;
  constexpr int kSpan = 12;
  std::vector<double> pulse(2 * kSpan * kSamplesPerSymbol + 1);
  for (int j = 0; j < static_cast<int>(pulse.size()); ++j)
    pulse[j] = RootRaisedCosine(static_cast<double>(j - kSpan * kSamplesPerSymbol) / kSamplesPerSymbol, kRollOff);
  QpskRecord record;
  record.samples.assign(n, {});
  for (int k = 0; k < kSymbols; ++k)
    for (int j = 0; j < static_cast<int>(pulse.size()); ++j) {
      const int at = k * kSamplesPerSymbol + j - kSpan * kSamplesPerSymbol;
      if (at >= 0 && at < n) record.samples[at] += symbols[k] * pulse[j];
    }
  record.offsetHz = (r % 2 == 0 ? 1.0 : -1.0) * (300.0 + 100.0 * r);
  record.phase = std::remainder(0.9 * r, 2.0 * std::numbers::pi);
  const double step = 2.0 * std::numbers::pi * record.offsetHz * kSamplingInterval;
  for (int p = 0; p < n; ++p) record.samples[p] *= std::polar(1.0, record.phase + step * p);
  if (snrDb > 0.0) {
    double power = 0.0;
    for (const auto& x : record.samples) power += std::norm(x);
    const double sigma = std::sqrt(power / n * std::pow(10.0, -snrDb / 10.0) / 2.0);
    std::mt19937 random(23u + r);
    std::normal_distribution<double> gauss;
    for (auto& x : record.samples) x += std::complex<double>(gauss(random), gauss(random)) * sigma;
  }
  return record;
}

inline std::vector<QpskRecord> MakeQpskRecords(double snrDb) {
  std::vector<QpskRecord> records;
  for (int r = 0; r < kRecords; ++r) records.push_back(MakeQpskRecord(r, snrDb));
  return records;
}

// RMS error over RMS reference of n symbols, percent.
inline double EvmPercent(const double* mI, const double* mQ, const double* rI, const double* rQ, int n) {
  double error = 0.0, power = 0.0;
  for (int k = 0; k < n; ++k) {
    error += std::norm(std::complex<double>(mI[k] - rI[k], mQ[k] - rQ[k]));
    power += std::norm(std::complex<double>(rI[k], rQ[k]));
  }
  return power > 0.0 ? 100.0 * std::sqrt(error / power) : 0.0;
}

// The loop of a row: each iteration analyses the next record of the set
// (cycling) by analyze(record), 0 or an error, after prepare() with the
// clock stopped (a fresh analyser). Then every record once more for the
// counter "evm_pct", the mean of evm() after each; "symbols" from symbols().
template <class Prepare, class Analyze, class Evm, class Symbols>
void AnalyzeEachRecord(benchmark::State& state, const std::vector<QpskRecord>& records, Prepare prepare,
                       Analyze analyze, Evm evm, Symbols symbols) {
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    const int result = analyze(records[next++ % records.size()]);
    if (result != 0) {
      state.SkipWithError("the analysis failed");
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  double evmSum = 0.0;
  for (const auto& record : records) {
    prepare();
    if (analyze(record) != 0) state.SkipWithError("the analysis failed");
    evmSum += evm();
  }
  state.counters["symbols"] = symbols();
  state.counters["evm_pct"] = evmSum / records.size();
}

}  // namespace demod_bench
