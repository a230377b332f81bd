#include "sorrel/SFIRFilter.h"

#include "InPlace.h"
#include "sorrel/VectorData.h"
#include "ipp/ipps.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

SFIRFilter::SFIRFilter(const VecReal32& taps) { Init(taps); }

SFIRFilter::SFIRFilter(const SFIRFilter& other) {
  Init(other.m_taps);
  VecReal32 re, im;
  other.GetFilterState(re, im);
  SetFilterState(re, im);
}

SFIRFilter& SFIRFilter::operator=(const SFIRFilter& other) {
  if (this != &other) {
    SFIRFilter copy(other);
    std::swap(m_realState, copy.m_realState);
    std::swap(m_imagState, copy.m_imagState);
    m_taps = other.m_taps;
    m_realDelayInit = other.m_realDelayInit;
    m_imagDelayInit = other.m_imagDelayInit;
    m_nofTaps = other.m_nofTaps;
  }
  return *this;
}

SFIRFilter::~SFIRFilter() { Release(); }

void SFIRFilter::Release() {
  if (m_realState != nullptr) ippsFIRFree_32f(m_realState);
  if (m_imagState != nullptr) ippsFIRFree_32f(m_imagState);
  m_realState = m_imagState = nullptr;
}

void SFIRFilter::Init(const VecReal32& taps) {
  if (taps.GetSize() < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_taps = taps;
  m_nofTaps = taps.GetSize();
  m_realDelayInit.Resize(m_nofTaps);
  m_realDelayInit.SetZero();
  m_imagDelayInit = m_realDelayInit;
  if (ippsFIRInitAlloc_32f(&m_realState, ConstData(m_taps), m_nofTaps, ConstData(m_realDelayInit)) != ippStsNoErr ||
      ippsFIRInitAlloc_32f(&m_imagState, ConstData(m_taps), m_nofTaps, ConstData(m_imagDelayInit)) != ippStsNoErr) {
    Release();
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
}

namespace {

// One part through a platform state; out may be in.
void FilterPart(IppsFIRState_32f* state, VecReal32& out, const VecReal32& in) {
  SettleIfSame(out, in);
  const int n = in.GetSize();
  out.Resize(n);
  if (n > 0) ippsFIR_32f(ConstData(in), Data(out), n, state);
}

}  // namespace

void SFIRFilter::ApplyRe(VecReal32& out, const VecReal32& in) { FilterPart(m_realState, out, in); }
void SFIRFilter::ApplyRe(VecReal32& data) { FilterPart(m_realState, data, data); }
void SFIRFilter::ApplyIm(VecReal32& out, const VecReal32& in) { FilterPart(m_imagState, out, in); }
void SFIRFilter::ApplyIm(VecReal32& data) { FilterPart(m_imagState, data, data); }

// The view without the first nofTaps - 1 values (empty when none remain).
void SFIRFilter::Discard(VecReal32& out) const {
  const int kept = out.GetSize() - (m_nofTaps - 1);
  if (kept <= 0)
    out.Resize(0);
  else
    out.ShiftLeft(m_nofTaps - 1);
}

void SFIRFilter::Apply(VecReal32& out, const VecReal32& in, bool discardTransient) {
  ApplyRe(out, in);
  if (discardTransient) Discard(out);
}

void SFIRFilter::Apply(VecReal32& data, bool discardTransient) {
  ApplyRe(data);
  if (discardTransient) Discard(data);
}

void SFIRFilter::Apply(VecCplx32& out, const VecCplx32& in, bool discardTransient) {
  const int n = in.GetSize();
  m_re.Resize(n);
  m_im.Resize(n);
  for (int i = 0; i < n; ++i) {
    m_re[i] = in[i].re;
    m_im[i] = in[i].im;
  }
  ApplyRe(m_re);
  ApplyIm(m_im);
  const int skip = discardTransient ? m_nofTaps - 1 : 0;
  const int kept = n - skip > 0 ? n - skip : 0;
  out.Resize(kept);
  for (int i = 0; i < kept; ++i) out[i] = {m_re[skip + i], m_im[skip + i]};
}

void SFIRFilter::Apply(VecCplx32& data, bool discardTransient) { Apply(data, data, discardTransient); }

void SFIRFilter::Flush() { SetFilterState(m_realDelayInit, m_imagDelayInit); }

void SFIRFilter::GetFilterState(VecReal32& re) const {
  re.Resize(m_nofTaps);
  ippsFIRGetDlyLine_32f(m_realState, Data(re));
}

void SFIRFilter::SetFilterState(const VecReal32& re) { ippsFIRSetDlyLine_32f(m_realState, ConstData(re)); }

void SFIRFilter::GetFilterState(VecReal32& re, VecReal32& im) const {
  GetFilterState(re);
  im.Resize(m_nofTaps);
  ippsFIRGetDlyLine_32f(m_imagState, Data(im));
}

void SFIRFilter::SetFilterState(const VecReal32& re, const VecReal32& im) {
  SetFilterState(re);
  ippsFIRSetDlyLine_32f(m_imagState, ConstData(im));
}

bool SFIRFilter::UnitTest(UnitTestRecorder& recorder) {
  VecReal32 taps(3);
  taps[0] = 0.11f;
  taps[1] = 0.3f;
  taps[2] = 0.13f;
  SFIRFilter filter(taps);
  VecReal32 first, second, whole, a, b, all, again;
  DSPUtils::Ramp(first, 5, 0, 1);
  DSPUtils::Ramp(second, 5, 5, 1);
  DSPUtils::Ramp(whole, 10, 0, 1);
  filter.Apply(a, first, false);
  filter.Apply(b, second, false);
  filter.Flush();
  filter.Apply(all, whole, false);
  filter.Flush();
  filter.Apply(again, whole, false);
  bool ok = all.GetSize() == 10 && again.GetSize() == 10;
  for (int i = 0; ok && i < 5; ++i) ok = a[i] == all[i] && b[i] == all[i + 5];
  for (int i = 0; ok && i < 10; ++i) ok = again[i] == all[i];
  return recorder.AddTestRecord("SFIRFilter", "BlocksEqualOneCall", ok);
}

}  // namespace Sorrel
