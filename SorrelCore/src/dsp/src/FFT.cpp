#include "sorrel/FFT.h"

#include "sorrel/FT.h"
#include "sorrel/SorrelException.h"
#include "sorrel/SorrelMemory.h"
#include "sorrel/SorrelTimer.h"
#include "sorrel/UnitTestRecorder.h"

#include "ipp/ipps.h"
#include "InPlace.h"
#include "sorrel/VectorData.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace Sorrel {

namespace {

// The platform calls of the fixed-size transforms.
struct PowerOfTwoPlatform {
  using Spec = IppsFFTSpec_C_32fc;
  static IppStatus Init(Spec** s, int order) {
    return ippsFFTInitAlloc_C_32fc(s, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate);
  }
  static IppStatus BufSize(const Spec* s, int* bytes) { return ippsFFTGetBufSize_C_32fc(s, bytes); }
  static void Free(Spec* s) { ippsFFTFree_C_32fc(s); }
  static void Fwd(const Ipp32fc* a, Ipp32fc* b, const Spec* s, Ipp8u* buf) { ippsFFTFwd_CToC_32fc(a, b, s, buf); }
  static void Inv(const Ipp32fc* a, Ipp32fc* b, const Spec* s, Ipp8u* buf) { ippsFFTInv_CToC_32fc(a, b, s, buf); }
};

struct AnyLengthPlatform {
  using Spec = IppsDFTSpec_C_32fc;
  static IppStatus Init(Spec** s, int n) {
    return ippsDFTInitAlloc_C_32fc(s, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate);
  }
  static IppStatus BufSize(const Spec* s, int* bytes) { return ippsDFTGetBufSize_C_32fc(s, bytes); }
  static void Free(Spec* s) { ippsDFTFree_C_32fc(s); }
  static void Fwd(const Ipp32fc* a, Ipp32fc* b, const Spec* s, Ipp8u* buf) { ippsDFTFwd_CToC_32fc(a, b, s, buf); }
  static void Inv(const Ipp32fc* a, Ipp32fc* b, const Spec* s, Ipp8u* buf) { ippsDFTInv_CToC_32fc(a, b, s, buf); }
};

// Makes the plan and its work buffer; a refused plan or buffer throws the
// memory-allocation fault with nothing left allocated.
template <typename Platform>
void MakePlan(int size, typename Platform::Spec*& spec, unsigned char*& buf) {
  spec = nullptr;
  buf = nullptr;
  if (Platform::Init(&spec, size) != ippStsNoErr) {
    spec = nullptr;
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
  int bytes = 0;
  Platform::BufSize(spec, &bytes);
  buf = ippsMalloc_8u(bytes > 0 ? bytes : 1);
  if (buf == nullptr) {
    Platform::Free(spec);
    spec = nullptr;
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
}

template <typename Platform>
void ReleasePlan(typename Platform::Spec*& spec, unsigned char*& buf) {
  if (spec != nullptr) Platform::Free(spec);
  SorrelDelete(buf);
  spec = nullptr;
  buf = nullptr;
}

// A plan of another size in place of the present one, which is kept when the
// new one cannot be made.
template <typename Platform>
void ReplacePlan(int size, typename Platform::Spec*& spec, unsigned char*& buf) {
  typename Platform::Spec* newSpec;
  unsigned char* newBuf;
  MakePlan<Platform>(size, newSpec, newBuf);
  ReleasePlan<Platform>(spec, buf);
  spec = newSpec;
  buf = newBuf;
}

// The input holds exactly the plan's points; anything else would read or
// write past a block.
template <typename Platform>
void Run(bool forward, VecCplx32& out, const VecCplx32& in, int points, const typename Platform::Spec* spec,
         unsigned char* buf) {
  if (in.GetSize() != points) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  SettleIfSame(out, in);  // then the platform transforms in place
  out.Resize(in.GetSize());
  auto* src = reinterpret_cast<const Ipp32fc*>(ConstData(in));
  auto* dst = reinterpret_cast<Ipp32fc*>(Data(out));
  if (forward)
    Platform::Fwd(src, dst, spec, buf);
  else
    Platform::Inv(src, dst, spec, buf);
}

// Pseudo-random test block: parts of random integers / 32767.
void FillRandom(VecCplx32& block) {
  std::minstd_rand gen(123456);
  for (int i = 0; i < block.GetSize(); ++i) {
    const float re = static_cast<float>(gen() % 32768) * (1.0f / 32767);
    const float im = static_cast<float>(gen() % 32768) * (1.0f / 32767);
    block[i] = {re, im};
  }
}

}  // namespace

FFT::FFT(int order) : m_spec(nullptr), m_buf(nullptr), m_order(order) {
  MakePlan<PowerOfTwoPlatform>(order, m_spec, m_buf);
}
FFT::FFT(const FFT& other) : FFT(other.m_order) {}
FFT& FFT::operator=(const FFT& other) {
  if (this != &other) {
    ReplacePlan<PowerOfTwoPlatform>(other.m_order, m_spec, m_buf);
    m_order = other.m_order;
  }
  return *this;
}
FFT::~FFT() { Release(); }
void FFT::Release() { ReleasePlan<PowerOfTwoPlatform>(m_spec, m_buf); }
void FFT::Forward(VecCplx32& out, const VecCplx32& in) {
  Run<PowerOfTwoPlatform>(true, out, in, 1 << m_order, m_spec, m_buf);
}
void FFT::Inverse(VecCplx32& out, const VecCplx32& in) {
  Run<PowerOfTwoPlatform>(false, out, in, 1 << m_order, m_spec, m_buf);
}

DFT::DFT(int n) : m_spec(nullptr), m_buf(nullptr), m_length(n) { MakePlan<AnyLengthPlatform>(n, m_spec, m_buf); }
DFT::DFT(const DFT& other) : DFT(other.m_length) {}
DFT& DFT::operator=(const DFT& other) {
  if (this != &other) {
    ReplacePlan<AnyLengthPlatform>(other.m_length, m_spec, m_buf);
    m_length = other.m_length;
  }
  return *this;
}
DFT::~DFT() { Release(); }
void DFT::Release() { ReleasePlan<AnyLengthPlatform>(m_spec, m_buf); }
void DFT::Forward(VecCplx32& out, const VecCplx32& in) { Run<AnyLengthPlatform>(true, out, in, m_length, m_spec, m_buf); }
void DFT::Inverse(VecCplx32& out, const VecCplx32& in) { Run<AnyLengthPlatform>(false, out, in, m_length, m_spec, m_buf); }

namespace {

// Both directions of a fixed-size transform agree with FT on a random block.
template <typename Fixed>
bool MatchesFT(Fixed& fixed, int n) {
  VecCplx32 x(n), a, b;
  FillRandom(x);
  FT ft;
  bool same = true;
  for (bool forward : {true, false}) {
    if (forward) {
      fixed.Forward(a, x);
      ft.Forward(b, x);
    } else {
      fixed.Inverse(a, x);
      ft.Inverse(b, x);
    }
    for (int k = 0; k < n; ++k)
      same = same && std::fabs(a[k].re - b[k].re) < 9e-6f && std::fabs(a[k].im - b[k].im) < 9e-6f;
  }
  return same;
}

}  // namespace

bool FFT::UnitTest(UnitTestRecorder& recorder) {
  FFT fft(2);
  recorder.AddTestRecord("FFT", "Order 2 equals FT", MatchesFT(fft, 4));
  return true;
}

bool DFT::UnitTest(UnitTestRecorder& recorder) {
  DFT dft(3);
  recorder.AddTestRecord("DFT", "Length 3 equals FT", MatchesFT(dft, 3));
  return true;
}

bool FFT::UnitTimeTest(UnitTestRecorder& recorder, int count, int order) {
  VecCplx32 block(1 << order), out;
  FillRandom(block);
  FFT fft(order);
  SorrelTimer timer;
  timer.StartTimer();
  for (int i = 0; i < count; ++i) fft.Forward(out, block);
  const float us = timer.GetElapsedTimeInUs() / static_cast<float>(count > 0 ? count : 1);
  char text[128];
  std::snprintf(text, sizeof text, " Count=%d Size=%d, Elapsed=%.3f us/FFT", count, 1 << order, us);
  recorder.AddTestRecord("FFT", UnitTestRecorder::KeepText(text), true);
  return true;
}

bool FFT::UnitTimeTest(UnitTestRecorder& recorder) {
  const struct { int count, order; } runs[] = {
      {62500, 6}, {25000, 7}, {10000, 8}, {4000, 9}, {1600, 10}, {640, 11}, {256, 12}, {102, 13},
      {40, 14},   {16, 15},   {6, 16},    {2, 17},   {2, 18},    {2, 19},   {2, 20},   {2, 21},
      {2, 22},    {2, 23},    {2, 24},
  };
  for (const auto& run : runs) UnitTimeTest(recorder, run.count, run.order);
  return true;
}

void FFT::UnitLoopTest() {
  const int order = 24;
  VecCplx32 block(1 << order), out;
  FillRandom(block);
  std::printf("Preparing FFT, Size=%d\n", 1 << order);
  FFT fft(order);
  std::printf("FFT infinite loop started.\n");
  std::printf("To stop the program, hit Control+C twice.\n");
  for (;;) fft.Forward(out, block);
}

}  // namespace Sorrel
