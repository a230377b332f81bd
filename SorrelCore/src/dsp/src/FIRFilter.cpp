#include "sorrel/FIRFilter.h"

#include "DirectConvolution.h"
#include "InPlace.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VectorData.h"

#include <cmath>
#include <type_traits>

namespace Sorrel {

namespace {

// First output sample within the full convolution.
int Start(int nofTaps, bool align) { return align ? nofTaps / 2 : 0; }

// The full convolution of taps and in, left in out's block with out showing
// the len values from start (len zeros when there are no taps).
template <typename V>
void ConvolveView(V& out, const V& taps, const V& in, int start) {
  const int len = in.GetSize();
  if (taps.GetSize() == 0 || len == 0) {
    out.Resize(len);
    out.SetZero();
    return;
  }
  DSPUtils::Conv(out, taps, in);
  out.Truncate(start, len);
}

// Real and imaginary parts of a complex vector.
template <typename C, typename R>
void Split(R& re, R& im, const C& in) {
  const int n = in.GetSize();
  re.Resize(n);
  im.Resize(n);
  for (int i = 0; i < n; ++i) {
    re[i] = in[i].re;
    im[i] = in[i].im;
  }
}

// The source as it stands before out is written: in, or its copy in
// scratch when in is out.
template <typename C>
const C& StableInput(const C& out, const C& in, C& scratch) {
  if (!SameObject(out, in)) return in;
  CopyView(scratch, in);
  return scratch;
}

// Both parts of complex data convolved with real taps where they lie, side
// by side, into out (single or double precision): out shows the input's
// length from start. out must not be in.
template <typename C, typename R>
void ConvolveParts(C& out, const R& taps, const C& in, int start) {
  using Part = std::remove_cv_t<std::remove_reference_t<decltype(taps[0])>>;
  static_assert(sizeof(in[0]) == 2 * sizeof(Part), "a complex sample is its two parts side by side");
  const int len = in.GetSize();
  out.Resize(len);
  if (len == 0) return;
  if (taps.GetSize() == 0) {
    out.SetZero();
    return;
  }
  ConvolveWindow<2>(ConstData(taps), taps.GetSize(), reinterpret_cast<const Part*>(ConstData(in)), len,
                    reinterpret_cast<Part*>(Data(out)), start, len);
}

}  // namespace

void FIRFilter::Apply(VecReal32& out, const VecReal32& taps, const VecReal32& in, bool align) {
  const VecReal32* source = &in;
  if (SameObject(out, in)) {
    CopyView(m_re, in);
    source = &m_re;
  }
  const VecReal32* filter = &taps;
  if (SameObject(out, taps)) {
    CopyView(m_first, taps);
    filter = &m_first;
  }
  ConvolveView(out, *filter, *source, Start(filter->GetSize(), align));
}

void FIRFilter::Apply(VecCplx32& out, const VecReal32& taps, const VecCplx32& in, bool align) {
  ConvolveParts(out, taps, StableInput(out, in, m_source), Start(taps.GetSize(), align));
}

void FIRFilter::Apply(VecCplx64& out, const VecReal64& taps, const VecCplx64& in, bool align) {
  ConvolveParts(out, taps, StableInput(out, in, m_source64), Start(taps.GetSize(), align));
}

Cplx32 FIRFilter::OutputAt(const VecReal32& taps, const VecCplx32& in, int position) {
  Cplx32 y{0.0f, 0.0f};
  if (taps.GetSize() == 0 || in.GetSize() == 0) return y;
  ConvolveAt<2>(ConstData(taps), taps.GetSize(), reinterpret_cast<const float*>(ConstData(in)), in.GetSize(),
                reinterpret_cast<float*>(&y), position);
  return y;
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& in, bool align) {
  Split(m_tapsRe, m_tapsIm, taps);  // taps are only read before out is written
  const VecCplx32& source = StableInput(out, in, m_source);
  const int start = Start(m_tapsRe.GetSize(), align);
  // hr * (xr, xi) and hi * (xr, xi): re = hr*xr - hi*xi, im = hr*xi + hi*xr.
  ConvolveParts(m_byRe, m_tapsRe, source, start);
  ConvolveParts(m_byIm, m_tapsIm, source, start);
  const int n = source.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = {m_byRe[i].re - m_byIm[i].im, m_byRe[i].im + m_byIm[i].re};
}

bool FIRFilter::UnitTest(UnitTestRecorder& recorder) {
  FIRFilter engine;
  VecReal32 taps(2);
  taps[0] = 1;
  taps[1] = 2;
  VecCplx32 in(4), out;
  for (int i = 0; i < 4; ++i) in[i] = {float(i + 1), float(i + 1)};
  engine.Apply(out, taps, in, false);
  const float want[] = {1, 4, 7, 10};
  bool ok = out.GetSize() == 4;
  for (int i = 0; ok && i < 4; ++i) ok = out[i].re == want[i] && out[i].im == want[i];
  bool all = recorder.AddTestRecord("FIRFilter", "RealTapsOnComplexData", ok);

  VecCplx32 ctaps(2), cin(4);
  ctaps[0] = {1, 2};
  ctaps[1] = {2, 3};
  for (int i = 0; i < 4; ++i) cin[i] = {float(i + 3), float(i + 4)};
  engine.Apply(out, ctaps, cin, false);
  const Cplx32 cwant[] = {{-5, 10}, {-12, 30}, {-14, 38}, {-16, 46}};
  ok = out.GetSize() == 4;
  for (int i = 0; ok && i < 4; ++i) ok = out[i].re == cwant[i].re && out[i].im == cwant[i].im;
  all &= recorder.AddTestRecord("FIRFilter", "ComplexTapsOnComplexData", ok);
  return all;
}

}  // namespace Sorrel
