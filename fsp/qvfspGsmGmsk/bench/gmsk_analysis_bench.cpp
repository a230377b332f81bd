// fspAnalyzeIQData of the staged GMSK libraries at 4 samples per symbol: a
// record of 8 normal bursts a GSM timeslot apart (qvfspGsmGmsk.so, up to 8
// bursts) and a continuous window of 10000 symbols (qvfspGsmGmskCont.so);
// beside liquid-dsp's gmskdem demodulating the same samples.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <complex>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "fsp/shared/gsm_training.h"

namespace {

constexpr unsigned kSps = 4;
constexpr unsigned kDelay = 4;  // symbols of the liquid modulator's and demodulator's filters
constexpr double kSymbolRate = 1625000.0 / 6.0;
constexpr double kBt = 0.3;
constexpr int32_t kBurstSymbols = 148;
constexpr double kTimeslotSymbols = 156.25;
constexpr int32_t kContinuousSymbols = 10000;

using Analyze = int32_t (*)(double*, double*, double*, double*, int32_t);
using SetDouble = int32_t (*)(double);
using SetInt = int32_t (*)(int32_t);
using SetFilter = int32_t (*)(const char*, double);

struct Library {
  void* handle = nullptr;
  Analyze analyze = nullptr;

  Library(const char* file, int32_t maximumCount) {
    const std::string path = std::string(GMSK_BENCH_MEASDLL) + "/" + file;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    analyze = reinterpret_cast<Analyze>(dlsym(handle, "fspAnalyzeIQData"));
    reinterpret_cast<SetDouble>(dlsym(handle, "fspSetSamplingInterval"))(1.0 / (kSps * kSymbolRate));
    reinterpret_cast<SetDouble>(dlsym(handle, "fspSetSymbolRate"))(kSymbolRate);
    reinterpret_cast<SetDouble>(dlsym(handle, "fspSetMaximumFrequencyError"))(100e3);
    reinterpret_cast<SetFilter>(dlsym(handle, "fspSetReferenceFilter"))("gauss", kBt);
    reinterpret_cast<SetInt>(dlsym(handle, "fspSetMaximumBurstCount"))(maximumCount);
  }
};

// The liquid symbols (1 turns the phase up) of bits after GSM's differential
// encoding, the bit before the first taken as 1.
std::vector<unsigned> LiquidSymbols(const std::vector<int32_t>& bits) {
  std::vector<unsigned> symbols(bits.size());
  int32_t previous = 1;
  for (size_t k = 0; k < bits.size(); ++k) {
    symbols[k] = (bits[k] ^ previous) == 0 ? 1u : 0u;
    previous = bits[k];
  }
  return symbols;
}

// The samples of the symbols from liquid's gmskmod, the filter's delay
// dropped, at offset `at` of the record; only symbols `on` .. `off` kept.
void Modulate(const std::vector<unsigned>& symbols, size_t at, size_t on, size_t off,
              std::vector<std::complex<float>>& record) {
  gmskmod modulator = gmskmod_create(kSps, kDelay, float(kBt));
  std::vector<std::complex<float>> block(kSps);
  for (size_t k = 0; k < symbols.size() + kDelay; ++k) {
    gmskmod_modulate(modulator, k < symbols.size() ? symbols[k] : 1u, block.data());
    if (k < kDelay) continue;
    const size_t symbol = k - kDelay;
    if (symbol < on || symbol >= off) continue;
    for (unsigned j = 0; j < kSps; ++j) {
      const size_t index = at + symbol * kSps + j;
      if (index < record.size()) record[index] = block[j];
    }
  }
  gmskmod_destroy(modulator);
}

// 8 normal bursts (training sequence k in burst k) with 8 bits 1 on each
// side, a timeslot apart, zero between them.
std::vector<std::complex<float>> BurstRecord() {
  constexpr size_t kPad = 8;
  std::vector<std::complex<float>> record(size_t((8 * kTimeslotSymbols + 40) * kSps) + 1024);
  std::mt19937 rng(11);
  for (int32_t burst = 0; burst < 8; ++burst) {
    std::vector<int32_t> bits(kBurstSymbols + 2 * kPad, 1);
    for (int32_t m = 0; m < kBurstSymbols; ++m) bits[kPad + m] = m < 3 || m >= 145 ? 0 : int32_t(rng() % 2);
    for (int32_t l = 0; l < fsp::kGsmTrainingLength; ++l) bits[kPad + 61 + l] = fsp::GsmTrainingBit(burst, l);
    const size_t at = 512 + size_t(burst * kTimeslotSymbols * kSps);
    Modulate(LiquidSymbols(bits), at, kPad - 1, kPad + kBurstSymbols + 1, record);
  }
  return record;
}

std::vector<std::complex<float>> ContinuousRecord() {
  std::mt19937 rng(13);
  std::vector<int32_t> bits(kContinuousSymbols + 200);
  for (int32_t& bit : bits) bit = int32_t(rng() % 2);
  std::vector<std::complex<float>> record(bits.size() * kSps + 1024);
  Modulate(LiquidSymbols(bits), 512, 0, bits.size(), record);
  return record;
}

void AnalyzeRecord(benchmark::State& state, const char* file, int32_t maximumCount,
                   const std::vector<std::complex<float>>& record) {
  Library library(file, maximumCount);
  const int32_t n = int32_t(record.size());
  std::vector<double> i(n), q(n), refI(n), refQ(n);
  int32_t found = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < n; ++k) {
      i[k] = record[k].real();
      q[k] = record[k].imag();
    }
    found = library.analyze(i.data(), q.data(), refI.data(), refQ.data(), n);
    benchmark::DoNotOptimize(found);
  }
  if (found != maximumCount && maximumCount > 1) state.SkipWithError("not every burst was found");
  state.counters["found"] = found;
}

void Demodulate(benchmark::State& state, const std::vector<std::complex<float>>& record) {
  std::vector<std::complex<float>> samples(record);
  unsigned ones = 0;
  for (auto _ : state) {
    gmskdem demodulator = gmskdem_create(kSps, kDelay, float(kBt));
    ones = 0;
    for (size_t k = 0; k + kSps <= samples.size(); k += kSps) {
      unsigned symbol = 0;
      gmskdem_demodulate(demodulator, samples.data() + k, &symbol);
      ones += symbol;
    }
    gmskdem_destroy(demodulator);
    benchmark::DoNotOptimize(ones);
  }
}

void BM_GmskEightBursts(benchmark::State& state) {
  static const std::vector<std::complex<float>> record = BurstRecord();
  AnalyzeRecord(state, "qvfspGsmGmsk.so", 8, record);
}

void BM_LiquidGmskdemEightBursts(benchmark::State& state) {
  static const std::vector<std::complex<float>> record = BurstRecord();
  Demodulate(state, record);
}

void BM_GmskContinuous10000(benchmark::State& state) {
  static const std::vector<std::complex<float>> record = ContinuousRecord();
  AnalyzeRecord(state, "qvfspGsmGmskCont.so", 1, record);
}

void BM_LiquidGmskdemContinuous10000(benchmark::State& state) {
  static const std::vector<std::complex<float>> record = ContinuousRecord();
  Demodulate(state, record);
}

}  // namespace

BENCHMARK(BM_GmskEightBursts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidGmskdemEightBursts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmskContinuous10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidGmskdemContinuous10000)->Unit(benchmark::kMillisecond);
