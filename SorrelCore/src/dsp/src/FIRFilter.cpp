#include "sorrel/FIRFilter.h"

#include "InPlace.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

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

// Real taps on complex data through the parts (single or double precision).
template <typename C, typename R>
void FilterParts(C& out, const R& taps, const C& in, bool align, R& re, R& im, R& first, R& second) {
  Split(re, im, in);  // in is only read before out is written
  const int start = Start(taps.GetSize(), align);
  ConvolveView(first, taps, re, start);
  ConvolveView(second, taps, im, start);
  const int n = re.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = {first[i], second[i]};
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
  FilterParts(out, taps, in, align, m_re, m_im, m_first, m_second);
}

void FIRFilter::Apply(VecCplx64& out, const VecReal64& taps, const VecCplx64& in, bool align) {
  FilterParts(out, taps, in, align, m_re64, m_im64, m_first64, m_second64);
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& in, bool align) {
  Split(m_tapsRe, m_tapsIm, taps);
  Split(m_re, m_im, in);
  const int n = m_re.GetSize();
  const int start = Start(m_tapsRe.GetSize(), align);
  out.Resize(n);
  ConvolveView(m_first, m_tapsRe, m_re, start);
  ConvolveView(m_second, m_tapsIm, m_im, start);
  for (int i = 0; i < n; ++i) out[i].re = m_first[i] - m_second[i];
  ConvolveView(m_first, m_tapsRe, m_im, start);
  ConvolveView(m_second, m_tapsIm, m_re, start);
  for (int i = 0; i < n; ++i) out[i].im = m_first[i] + m_second[i];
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
