// The digital source's self-test: pre-charge time, output length, the
// largest span per rate, the consistency of the output parameters with the
// input length they ask for, and the suppression of tones outside the span.

#include "SelfTestSignals.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/SelfTestRunner.h"

#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

// The self-test's objects: the source S of cases 1 to 5 and what the cases
// hand on (the input length n of case 1, count and the output parameters of
// case 4).
struct DigitalSourceSelfTest {
  std::unique_ptr<DigitalSource> s{new DigitalSource};
  int n = 0;
  int count = 0;
  double outRate = 0;
  int outLength = 0;

  static VecCplx32 Zeros(int length) {
    VecCplx32 zeros(length);
    zeros.SetZero();
    return zeros;
  }
  // The output length of a new source (input 1.5 GHz, 4.5 MHz at 50 MHz)
  // set to the span, for 293 output samples of zeros.
  static bool Gives293(double span) {
    std::unique_ptr<DigitalSource> source(new DigitalSource);
    source->SetSource(1.5e9, 4.5e6, 50e6);
    source->SetParameters(1.5e9, span);
    VecCplx32 out;
    source->Apply(out, Zeros(source->GetRequiredOrigDataLen(293)));
    return out.GetSize() == 293;
  }

  static bool PreChargeTime(DigitalSourceSelfTest& f) {
    f.s->SetSource(260, 40, 50);
    f.s->SetParameters(256, 6.1);
    f.n = f.s->GetRequiredOrigDataLen(990);
    return f.s->GetPreChargeTime() == 39;
  }
  static bool CheckLen(DigitalSourceSelfTest& f) {
    VecCplx32 out;
    f.s->Apply(out, Zeros(f.n));
    return out.GetSize() == 990;
  }
  static bool MaxSpanLimit(DigitalSourceSelfTest& f) {
    f.s->SetSource(1e9, 10e6, 25e6);
    const struct {
      double rate, limit;
    } rows[] = {{25e6, 10e6}, {24e6, 10e6}, {12.5e6, 10e6}, {12.4e6, 10e6}, {6.25e6, 5e6}};
    bool all = true;
    for (const auto& row : rows) all = f.s->GetMaxSpanLimit(row.rate) == row.limit && all;
    return all;
  }
  static bool Get(DigitalSourceSelfTest& f) {
    f.count = f.s->SetParameters(999e6, 1e6) + 10000;
    f.s->GetOutputParameters(f.outRate, f.outLength, f.count);
    return f.s->GetSampFreq() == f.outRate && f.s->GetRequiredOrigDataLen(f.outLength) == f.count;
  }
  // Five tones at 25 MHz around 1 GHz; tuned to 999 MHz with a 1 MHz span
  // only the first (amplitude 0.5) passes, at 0 Hz.
  static bool Apply(DigitalSourceSelfTest& f) {
    const VecCplx32 block = MultiToneBlock(
        f.count, {{0.5f, 999e6}, {0.05f, 995.999e6}, {0.0125f, 995.998e6}, {1.0f, 1.00256e9}, {1.0f, 1.00345e9}}, 1e9,
        4e-8);
    VecCplx32 out, expected(f.outLength);
    for (int i = 0; i < f.outLength; ++i) expected[i] = Cplx32{0.5f, 0.0f};
    f.s->Apply(out, block);
    return out.GetSize() == f.outLength && out.IsEqual(expected, 1e-4f);
  }
  static bool Apply2(DigitalSourceSelfTest&) { return Gives293(4.5e6); }
  static bool Apply3(DigitalSourceSelfTest&) { return Gives293(1e6); }
};

}  // namespace

bool DigitalSource::UnitTest(UnitTestRecorder& recorder) {
  using F = DigitalSourceSelfTest;
  static const SelfTestCase<F> cases[] = {
      {"PreChargeTime", F::PreChargeTime}, {"CheckLen", F::CheckLen}, {"GetMaxSpanLimit", F::MaxSpanLimit},
      {"Get", F::Get},                     {"Apply", F::Apply},       {"Apply2", F::Apply2},
      {"Apply3", F::Apply3},
  };
  return RunSelfTest(recorder, "DigitalSource", cases);
}

}  // namespace Sorrel
