#include "sorrel/FT.h"

#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include "ipp/ipps.h"
#include "InPlace.h"
#include "sorrel/VectorData.h"

#include <cmath>
#include <type_traits>

namespace Sorrel {

namespace {

// The platform's plan operations of one data type.
#define SORREL_PLATFORM_PLAN(Name, sfx)                                                   \
  struct Name {                                                                           \
    using Spec = IppsDFTSpec_##sfx;                                                       \
    static IppStatus Init(Spec** spec, int n, int flag, IppHintAlgorithm hint) {          \
      return ippsDFTInitAlloc_##sfx(spec, n, flag, hint);                                 \
    }                                                                                     \
    static void Free(void* spec) { ippsDFTFree_##sfx(static_cast<Spec*>(spec)); }         \
    static int BufSize(const Spec* spec) {                                                \
      int bytes = 0;                                                                      \
      ippsDFTGetBufSize_##sfx(spec, &bytes);                                              \
      return bytes;                                                                       \
    }                                                                                     \
  };
SORREL_PLATFORM_PLAN(Real32Plan, R_32f)
SORREL_PLATFORM_PLAN(Cplx32Plan, C_32fc)
SORREL_PLATFORM_PLAN(Real64Plan, R_64f)
SORREL_PLATFORM_PLAN(Cplx64Plan, C_64fc)
#undef SORREL_PLATFORM_PLAN

template <typename Platform>
void* MakePlan(int n, int flag, SorrelAlgorithm hint) {
  typename Platform::Spec* spec = nullptr;
  if (Platform::Init(&spec, n, flag, static_cast<IppHintAlgorithm>(hint)) != ippStsNoErr) return nullptr;
  return spec;
}

}  // namespace

struct FT::PlanEntry {
  int flag;
  SorrelAlgorithm hint;
  FTType type;
  int length;
  PlanEntry* next;
  void* spec;
};

FT::FT() : FT(IPP_FFT_DIV_INV_BY_N, SorrelAlgHintFast) {}

FT::FT(int flag, SorrelAlgorithm hint) : m_hint(hint), m_flag(flag), m_buf(nullptr), m_bufSize(0), m_plans(nullptr) {}

FT::FT(const FT& other) : FT(other.m_flag, other.m_hint) {}

FT& FT::operator=(const FT& other) {
  if (this != &other) {
    ReleaseAll();
    m_flag = other.m_flag;
    m_hint = other.m_hint;
  }
  return *this;
}

FT::~FT() { ReleaseAll(); }

void FT::ReleaseAll() {
  ippsFree(m_buf);
  m_buf = nullptr;
  m_bufSize = 0;
  while (m_plans != nullptr) {
    PlanEntry* entry = m_plans;
    m_plans = entry->next;
    switch (entry->type) {
      case FT_REAL_32F: Real32Plan::Free(entry->spec); break;
      case FT_CPLX_32FC: Cplx32Plan::Free(entry->spec); break;
      case FT_REAL_64F: Real64Plan::Free(entry->spec); break;
      case FT_CPLX_64FC: Cplx64Plan::Free(entry->spec); break;
      default: break;  // the 16-bit types never get a platform plan
    }
    delete entry;
  }
}

int FT::GetPlanCount() const {
  int count = 0;
  for (const PlanEntry* e = m_plans; e != nullptr; e = e->next) ++count;
  return count;
}

void* FT::GetSpec(int length, FTType type) {
  for (PlanEntry* e = m_plans; e != nullptr; e = e->next)
    if (e->length == length && e->type == type && e->flag == m_flag && e->hint == m_hint) return e->spec;

  void* spec = nullptr;
  switch (type) {
    case FT_REAL_32F: spec = MakePlan<Real32Plan>(length, m_flag, m_hint); break;
    case FT_CPLX_32FC: spec = MakePlan<Cplx32Plan>(length, m_flag, m_hint); break;
    case FT_REAL_64F: spec = MakePlan<Real64Plan>(length, m_flag, m_hint); break;
    case FT_CPLX_64FC: spec = MakePlan<Cplx64Plan>(length, m_flag, m_hint); break;
    default: break;
  }
  // A plan the platform refused is never used.
  if (spec == nullptr) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  m_plans = new PlanEntry{m_flag, m_hint, type, length, m_plans, spec};
  return spec;
}

void FT::ResizeBuf(int bytes) {
  ippsFree(m_buf);
  m_buf = nullptr;
  m_bufSize = 0;
  m_buf = ippsMalloc_8u(bytes);
  if (m_buf == nullptr) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  m_bufSize = bytes;
}

template <typename Platform>
const typename Platform::Spec* FT::Prepare(int n) {
  FTType type = FT_CPLX_64FC;
  if constexpr (std::is_same_v<Platform, Real32Plan>) type = FT_REAL_32F;
  if constexpr (std::is_same_v<Platform, Cplx32Plan>) type = FT_CPLX_32FC;
  if constexpr (std::is_same_v<Platform, Real64Plan>) type = FT_REAL_64F;
  const auto* spec = static_cast<const typename Platform::Spec*>(GetSpec(n, type));
  const int bytes = Platform::BufSize(spec);
  if (bytes > m_bufSize) ResizeBuf(bytes);
  return spec;
}

void FT::ComputeFT(const float* in, Cplx32* out, int n) {
  ippsDFTFwd_RToCCS_32f(in, reinterpret_cast<float*>(out), Prepare<Real32Plan>(n), m_buf);
}
void FT::ComputeFT(const Cplx32* in, float* out, int n) {
  ippsDFTInv_CCSToR_32f(reinterpret_cast<const float*>(in), out, Prepare<Real32Plan>(n), m_buf);
}
void FT::ComputeFT(const double* in, Cplx64* out, int n) {
  ippsDFTFwd_RToCCS_64f(in, reinterpret_cast<double*>(out), Prepare<Real64Plan>(n), m_buf);
}
void FT::ComputeFT(const Cplx64* in, double* out, int n) {
  ippsDFTInv_CCSToR_64f(reinterpret_cast<const double*>(in), out, Prepare<Real64Plan>(n), m_buf);
}
void FT::ComputeFT(const Cplx32* in, Cplx32* out, int n, int forward) {
  const auto* spec = Prepare<Cplx32Plan>(n);
  auto* src = reinterpret_cast<const Ipp32fc*>(in);
  auto* dst = reinterpret_cast<Ipp32fc*>(out);
  if (forward != 0)
    ippsDFTFwd_CToC_32fc(src, dst, spec, m_buf);
  else
    ippsDFTInv_CToC_32fc(src, dst, spec, m_buf);
}
void FT::ComputeFT(const Cplx64* in, Cplx64* out, int n, int forward) {
  const auto* spec = Prepare<Cplx64Plan>(n);
  auto* src = reinterpret_cast<const Ipp64fc*>(in);
  auto* dst = reinterpret_cast<Ipp64fc*>(out);
  if (forward != 0)
    ippsDFTFwd_CToC_64fc(src, dst, spec, m_buf);
  else
    ippsDFTInv_CToC_64fc(src, dst, spec, m_buf);
}

// Every public transform: size the destination, then one platform call (the
// real forward expands its packed half spectrum in place).
#define SORREL_FT_COMPLEX(Name, Vec, forward)            \
  void FT::Name(Vec& out, const Vec& in) {               \
    SettleIfSame(out, in);                               \
    const int n = in.GetSize();                          \
    out.Resize(n);                                       \
    if (n > 0) ComputeFT(ConstData(in), Data(out), n, forward);   \
  }
SORREL_FT_COMPLEX(Forward, VecCplx32, 1)
SORREL_FT_COMPLEX(Inverse, VecCplx32, 0)
SORREL_FT_COMPLEX(Forward, VecCplx64, 1)
SORREL_FT_COMPLEX(Inverse, VecCplx64, 0)
#undef SORREL_FT_COMPLEX

void FT::Forward(VecCplx32& out, const VecReal32& in) {
  const int n = in.GetSize();
  out.Resize(n);
  if (n == 0) return;
  ComputeFT(ConstData(in), Data(out), n);
  ippsConjCcs_32fc_I(reinterpret_cast<Ipp32fc*>(Data(out)), n);
}
void FT::Forward(VecCplx64& out, const VecReal64& in) {
  const int n = in.GetSize();
  out.Resize(n);
  if (n == 0) return;
  ComputeFT(ConstData(in), Data(out), n);
  ippsConjCcs_64fc_I(reinterpret_cast<Ipp64fc*>(Data(out)), n);
}
void FT::Inverse(VecReal32& out, const VecCplx32& in) {
  const int n = in.GetSize();
  out.Resize(n);
  if (n > 0) ComputeFT(ConstData(in), Data(out), n);
}
void FT::Inverse(VecReal64& out, const VecCplx64& in) {
  const int n = in.GetSize();
  out.Resize(n);
  if (n > 0) ComputeFT(ConstData(in), Data(out), n);
}

bool FT::UnitTest(UnitTestRecorder& recorder) {
  // Lengths 4 and 3 of the ramp 0, 1, ...: forward and inverse by the sums.
  const double r3 = std::sqrt(3.0) / 2.0;
  struct Case {
    int n;
    Cplx64 forward[4];
    Cplx64 inverse[4];
  };
  const Case cases[] = {
      {4, {{6, 0}, {-2, 2}, {-2, 0}, {-2, -2}}, {{1.5, 0}, {-0.5, -0.5}, {-0.5, 0}, {-0.5, 0.5}}},
      {3, {{3, 0}, {-1.5, r3}, {-1.5, -r3}, {}}, {{1, 0}, {-0.5, -r3 / 3}, {-0.5, r3 / 3}, {}}},
  };
  FT ft;
  for (const Case& c : cases) {
    VecCplx32 x(c.n), y;
    VecCplx64 x64(c.n), y64;
    VecReal32 r(c.n), back;
    for (int i = 0; i < c.n; ++i) {
      x[i] = {static_cast<float>(i), 0};
      x64[i] = {static_cast<double>(i), 0};
      r[i] = static_cast<float>(i);
    }
    auto near = [](Cplx64 a, Cplx64 b) { return std::fabs(a.re - b.re) < 9e-6 && std::fabs(a.im - b.im) < 9e-6; };
    bool forward = true, inverse = true, real = true;
    ft.Forward(y, x);
    ft.Forward(y64, x64);
    for (int k = 0; k < c.n; ++k) forward = forward && near({y[k].re, y[k].im}, c.forward[k]) && near(y64[k], c.forward[k]);
    ft.Inverse(y, x);
    ft.Inverse(y64, x64);
    for (int k = 0; k < c.n; ++k) inverse = inverse && near({y[k].re, y[k].im}, c.inverse[k]) && near(y64[k], c.inverse[k]);
    ft.Forward(y, r);
    for (int k = 0; k < c.n; ++k) real = real && near({y[k].re, y[k].im}, c.forward[k]);
    ft.Inverse(back, y);
    for (int k = 0; k < c.n; ++k) real = real && std::fabs(back[k] - static_cast<float>(k)) < 9e-6;
    recorder.AddTestRecord("FT", c.n == 4 ? "Forward length 4" : "Forward length 3", forward);
    recorder.AddTestRecord("FT", c.n == 4 ? "Inverse length 4" : "Inverse length 3", inverse);
    recorder.AddTestRecord("FT", c.n == 4 ? "Real length 4" : "Real length 3", real);
  }
  return true;
}

}  // namespace Sorrel
