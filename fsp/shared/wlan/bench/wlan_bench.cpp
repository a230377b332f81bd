// The WLAN conditioning of 1 ms of a 4-channel 40 MHz record (the
// correction table in place over each channel, then the 16-fold
// interpolation of a 16384-sample block of each), and ConvDecoder per
// SIGNAL field beside IT++'s Viterbi decoder of the same code words.
// run_wlan_bench.py runs this beside SciPy on the same samples.

#include <benchmark/benchmark.h>
#include <itpp/comm/convcode.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "fsp/shared/wlan/channel_conditioner.h"
#include "fsp/shared/wlan/conv_decoder.h"

namespace {

using namespace fsp::wlan;

constexpr int kChannels = 4;
constexpr int kSamples = 40000;  // 1 ms at 40 MHz
constexpr int kBlock = 16384;
constexpr int kFactor = 16;

// The closed-form samples wlan_scipy.py computes too.
double Sample(int channel, int k, bool imaginary) {
  const double t = k + 0.37 * channel;
  return imaginary ? std::sin(0.013 * t) + 0.5 * std::cos(0.071 * t) : std::cos(0.011 * t) - 0.25 * std::sin(0.05 * t);
}

void BM_WlanConditioning(benchmark::State& state) {
  s11ConditionerResetAll();
  std::vector<double> amp(2048), phase(2048);
  for (int k = 0; k < 2048; ++k) {
    amp[size_t(k)] = 0.5 * std::sin(k * 0.003);
    phase[size_t(k)] = 10.0 * std::cos(k * 0.002);
  }
  for (int c = 0; c < kChannels; ++c) {
    s11ConditionerCreate();
    s11ConditionerSetCorrectionTable(c, amp.data(), phase.data(), 2048);
  }
  std::array<std::vector<double>, kChannels> re, im;
  std::vector<double> outRe(size_t(kBlock) * kFactor), outIm(size_t(kBlock) * kFactor);
  for (auto _ : state) {
    state.PauseTiming();
    for (int c = 0; c < kChannels; ++c) {
      re[size_t(c)].resize(kSamples);
      im[size_t(c)].resize(kSamples);
      for (int k = 0; k < kSamples; ++k) {
        re[size_t(c)][size_t(k)] = Sample(c, k, false);
        im[size_t(c)][size_t(k)] = Sample(c, k, true);
      }
    }
    state.ResumeTiming();
    for (int c = 0; c < kChannels; ++c) {
      s11ConditionerProcess(c, re[size_t(c)].data(), im[size_t(c)].data(), kConditionCorrection | kConditionWriteBack,
                            0, kSamples, nullptr, nullptr);
      s11ConditionerProcess(c, re[size_t(c)].data(), im[size_t(c)].data(), 0, kFactor, kBlock, outRe.data(),
                            outIm.data());
      benchmark::DoNotOptimize(outRe.data());
    }
  }
}
BENCHMARK(BM_WlanConditioning)->Unit(benchmark::kMillisecond);

// 64 noisy SIGNAL fields: 18 random bits and the zero tail, encoded by
// IT++, two code bits flipped.
struct SignalFields {
  std::vector<std::array<uint8_t, 24>> words;
  std::vector<itpp::vec> soft;
  itpp::Convolutional_Code code;
  SignalFields() {
    itpp::ivec generators(2);
    generators(0) = 0133;
    generators(1) = 0171;
    code.set_generator_polynomials(generators, 7);
    std::mt19937 rng(1);
    for (int f = 0; f < 64; ++f) {
      itpp::bvec info(18);
      for (int i = 0; i < 18; ++i) info(i) = itpp::bin(rng() & 1);
      itpp::bvec coded = code.encode_tail(info);
      for (int e = 0; e < 2; ++e) coded(int(rng() % 48)) += itpp::bin(1);
      std::array<uint8_t, 24> w{};
      itpp::vec s(48);
      for (int i = 0; i < 24; ++i) w[size_t(i)] = uint8_t(int(coded(2 * i)) << 1 | int(coded(2 * i + 1)));
      for (int i = 0; i < 48; ++i) s(i) = 1.0 - 2.0 * int(coded(i));
      words.push_back(w);
      soft.push_back(s);
    }
  }
};

void BM_ConvDecoderSignalField(benchmark::State& state) {
  SignalFields fields;
  constexpr std::array<int32_t, 2> generators{0x4F, 0x6D};
  auto decoder = ConvDecoder::Create(7, 1, 2, generators.data(), 24);
  std::array<uint8_t, 24> decoded{};
  size_t f = 0;
  for (auto _ : state) {
    decoder->SetState(0);
    benchmark::DoNotOptimize(decoder->Decode(fields.words[f].data(), decoded.data(), 24));
    f = (f + 1) % fields.words.size();
  }
}
BENCHMARK(BM_ConvDecoderSignalField);

void BM_ItppDecodeTailSignalField(benchmark::State& state) {
  SignalFields fields;
  itpp::bvec decoded;
  size_t f = 0;
  for (auto _ : state) {
    fields.code.decode_tail(fields.soft[f], decoded);
    benchmark::DoNotOptimize(decoded._data());
    f = (f + 1) % fields.soft.size();
  }
}
BENCHMARK(BM_ItppDecodeTailSignalField);

}  // namespace

BENCHMARK_MAIN();
