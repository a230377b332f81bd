#include "sorrel/ChirpZ.h"

#include "sorrel/FT.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include "ipp/ipps.h"
#include "sorrel/VectorData.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

using Extended = long double;

template <typename C>
C Unit(Extended angle, int sign) {
  using P = decltype(C{}.re);
  return {static_cast<P>(std::cos(angle)), static_cast<P>(sign * std::sin(angle))};
}

// The platform's in-place complex product of the two precisions.
void MulInPlace(const VecCplx32& a, VecCplx32& b, int start, int n) {
  ippsMul_32fc_I(reinterpret_cast<const Ipp32fc*>(ConstData(a) + start), reinterpret_cast<Ipp32fc*>(Data(b) + start), n);
}
void MulInPlace(const VecCplx64& a, VecCplx64& b, int start, int n) {
  ippsMul_64fc_I(reinterpret_cast<const Ipp64fc*>(ConstData(a) + start), reinterpret_cast<Ipp64fc*>(Data(b) + start), n);
}

// Builds the chirp, kernel, kernel spectrum and premultiplier of one
// precision; the work blocks get the transform length.
template <typename V>
void BuildTables(V& premul, V& kernel, V& kernelSpec, V& work1, V& work2, V& chirp, FT& ft, int n, int fftLen,
                 int chirpLen, Extended theta0, Extended phi) {
  using C = std::remove_cvref_t<decltype(premul[0])>;
  constexpr bool kDouble = std::is_same_v<C, Cplx64>;
  chirp.Resize(chirpLen);
  kernel.Resize(fftLen);
  for (int p = 0; p < std::max(fftLen, chirpLen); ++p) {
    const Extended d = static_cast<Extended>(p - n + 1);
    Extended a = phi * d * d * 0.5L;
    if constexpr (kDouble) a = static_cast<double>(a);
    if (p < chirpLen) chirp[p] = Unit<C>(a, -1);
    if (p < fftLen) kernel[p] = Unit<C>(a, +1);
  }
  ft.Forward(kernelSpec, kernel);
  premul.Resize(n);
  for (int k = 0; k < n; ++k) premul[k] = Unit<C>(k * (theta0 + k * phi * 0.5L), -1);
  work1.Resize(fftLen);
  work2.Resize(fftLen);
}

template <typename V>
void Chirp(V& out, const V& in, const V& premul, const V& kernelSpec, V& work1, V& work2, const V& chirp, FT& ft, int n,
           int m, int fftLen) {
  out.Resize(fftLen);
  work1.Resize(fftLen);
  for (int k = 0; k < n; ++k) work1[k] = in[k];
  MulInPlace(premul, work1, 0, n);
  for (int k = n; k < fftLen; ++k) work1[k] = {};
  ft.Forward(work2, work1);
  MulInPlace(kernelSpec, work2, 0, fftLen);
  ft.Inverse(out, work2);
  MulInPlace(chirp, out, n - 1, m);
  out.Truncate(n - 1, m);
}

}  // namespace

ChirpZ::ChirpZ(int n, double fs, int m, double fStart, double fStep, bool doublePrecision)
    : m_n(n), m_m(m), m_double(doublePrecision), m_ft(nullptr) {
  m_fftLen = MathUtils::NextPowOf2(n + m - 1);
  m_chirpLen = n + std::max(n, m) - 1;
  // The single-precision plan keeps the single-precision constant of its
  // tables; the double-precision plan takes 2 pi exactly, else its frequency
  // scale would be off by 2.8e-8.
  const Extended twoPi = m_double ? 6.283185307179586476925286766559L : static_cast<Extended>(6.2831855f);
  const Extended theta0 = twoPi * fStart / fs;
  const Extended phi = twoPi * fStep / fs;
  m_ft = new FT(IPP_FFT_DIV_INV_BY_N, SorrelAlgHintAccurate);
  try {
    if (m_double)
      BuildTables(m_premul64, m_kernel64, m_kernelSpec64, m_work1_64, m_work2_64, m_chirp64, *m_ft, n, m_fftLen,
                  m_chirpLen, theta0, phi);
    else
      BuildTables(m_premul32, m_kernel32, m_kernelSpec32, m_work1_32, m_work2_32, m_chirp32, *m_ft, n, m_fftLen,
                  m_chirpLen, theta0, phi);
  } catch (...) {
    delete m_ft;
    throw;
  }
}

ChirpZ::ChirpZ(const ChirpZ& other)
    : m_premul64(other.m_premul64),
      m_kernel64(other.m_kernel64),
      m_kernelSpec64(other.m_kernelSpec64),
      m_work1_64(other.m_work1_64),
      m_work2_64(other.m_work2_64),
      m_chirp64(other.m_chirp64),
      m_premul32(other.m_premul32),
      m_kernel32(other.m_kernel32),
      m_kernelSpec32(other.m_kernelSpec32),
      m_work1_32(other.m_work1_32),
      m_work2_32(other.m_work2_32),
      m_chirp32(other.m_chirp32),
      m_n(other.m_n),
      m_m(other.m_m),
      m_fftLen(other.m_fftLen),
      m_chirpLen(other.m_chirpLen),
      m_double(other.m_double),
      m_ft(new FT(IPP_FFT_DIV_INV_BY_N, SorrelAlgHintAccurate)) {}

ChirpZ& ChirpZ::operator=(const ChirpZ& other) {
  if (this != &other) {
    m_premul64 = other.m_premul64;
    m_kernel64 = other.m_kernel64;
    m_kernelSpec64 = other.m_kernelSpec64;
    m_work1_64 = other.m_work1_64;
    m_work2_64 = other.m_work2_64;
    m_chirp64 = other.m_chirp64;
    m_premul32 = other.m_premul32;
    m_kernel32 = other.m_kernel32;
    m_kernelSpec32 = other.m_kernelSpec32;
    m_work1_32 = other.m_work1_32;
    m_work2_32 = other.m_work2_32;
    m_chirp32 = other.m_chirp32;
    m_n = other.m_n;
    m_m = other.m_m;
    m_fftLen = other.m_fftLen;
    m_chirpLen = other.m_chirpLen;
    m_double = other.m_double;
    *m_ft = FT(IPP_FFT_DIV_INV_BY_N, SorrelAlgHintAccurate);
  }
  return *this;
}

ChirpZ::~ChirpZ() { delete m_ft; }

void ChirpZ::Apply(VecCplx32& out, const VecCplx32& in) {
  if (m_double || &out == &in || in.GetSize() < m_n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  Chirp(out, in, m_premul32, m_kernelSpec32, m_work1_32, m_work2_32, m_chirp32, *m_ft, m_n, m_m, m_fftLen);
}

void ChirpZ::Apply(VecCplx64& out, const VecCplx64& in) {
  if (!m_double || &out == &in || in.GetSize() < m_n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  Chirp(out, in, m_premul64, m_kernelSpec64, m_work1_64, m_work2_64, m_chirp64, *m_ft, m_n, m_m, m_fftLen);
}

bool ChirpZ::UnitTest(UnitTestRecorder& recorder) {
  // A full circle of 8 points is the 8-point forward transform.
  VecCplx32 x(8), zoom, spectrum;
  for (int i = 0; i < 8; ++i) x[i] = {static_cast<float>(i), 0};
  ChirpZ cz(8, 1.0, 8, 0.0, 0.125, false);
  cz.Apply(zoom, x);
  FT ft;
  ft.Forward(spectrum, x);
  bool same = zoom.GetSize() == 8;
  for (int k = 0; same && k < 8; ++k)
    same = std::fabs(zoom[k].re - spectrum[k].re) < 5e-5f && std::fabs(zoom[k].im - spectrum[k].im) < 5e-5f;
  recorder.AddTestRecord("ChirpZ", "Full circle equals FT", same);
  return true;
}

}  // namespace Sorrel
