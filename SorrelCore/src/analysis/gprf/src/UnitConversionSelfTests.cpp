// The built-in self tests of UnitConversion: every conversion followed by its
// inverse gives the input back, and 0 dBm converts to its known values.

#include "sorrel/UnitConversion.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <string>

namespace Sorrel {

namespace {

constexpr const char* kClass = "UnitConversion";

// What differs between the single- and the double-precision run.
template <typename S>
struct Run;

template <>
struct Run<float> {
  using Vec = VecReal32;
  static constexpr const char* kScalar = "Real32";
  static constexpr const char* kVector = "VecReal32";
  static constexpr float kInput = 0.2f;
  static constexpr float kRoundTrip = 9e-6f;   // scalar round trips of 0.2
  static constexpr float kVectorChain = 9e-6f;  // cases through watts
  static constexpr float kVectorDirect = 9e-6f;
  static constexpr float kAngle = 9e-6f;
  static constexpr bool kAngleLast = false;
  static constexpr float kLevelExact = 9e-6f;  // level offsets exact in this precision
};

template <>
struct Run<double> {
  using Vec = VecReal64;
  static constexpr const char* kScalar = "Real64";
  static constexpr const char* kVector = "VecReal64";
  static constexpr double kInput = static_cast<double>(0.2f);
  static constexpr float kRoundTrip = 1e-14f;
  static constexpr float kVectorChain = 1e-6f;
  static constexpr float kVectorDirect = 1e-14f;
  static constexpr float kAngle = 1e-10f;
  static constexpr bool kAngleLast = true;
  static constexpr float kLevelExact = 1e-14f;
};

template <typename S>
class Cases {
 public:
  using R = Run<S>;
  using V = typename R::Vec;
  using UC = UnitConversion;

  explicit Cases(UnitTestRecorder& recorder) : m_recorder(recorder) {}

  void RunAll() {
    ScalarRoundTrips();
    VectorChains();
    if (!R::kAngleLast) Angles();
    LevelRoundTrips();
    KnownValues();
    VectorLevelRoundTrips();
    if (R::kAngleLast) Angles();
  }

 private:
  void Record(const std::string& name, bool pass) {
    m_recorder.AddTestRecord(kClass, UnitTestRecorder::KeepText(name.c_str()), pass);
  }
  std::string Scalar(const char* text) { return std::string(text) + " " + R::kScalar; }
  std::string Vector(const char* text) { return std::string(text) + " " + R::kVector; }
  static bool Near(S expected, S value, S tolerance) { return std::fabs(expected - value) < tolerance; }
  static V Make(std::initializer_list<S> values) {
    V v(static_cast<int>(values.size()));
    int i = 0;
    for (S x : values) v[i++] = x;
    return v;
  }

  void ScalarRoundTrips() {
    const S x = R::kInput;
    const S tol = R::kRoundTrip;
    Record(Scalar("dBm<->Watt"), Near(x, UC::dBm2Watt(UC::Watt2dBm(x)), tol));
    Record(Scalar("dBm<->Volt"), Near(x, UC::dBm2Volt(UC::Volt2dBm(x)), tol));
    Record(Scalar("Watt<->Volt"), Near(x, UC::Watt2Volt(UC::Volt2Watt(x)), tol));
    Record(Scalar("dBm<->dBV"), Near(x, UC::dBV2dBm(UC::dBm2dBV(x)), tol));
    Record(Scalar("dBV<->Volt"), Near(x, UC::dBV2Volt(UC::Volt2dBV(x)), tol));
    Record(Scalar("dBV<->Watt"), Near(x, UC::Watt2dBV(UC::dBV2Watt(x)), tol));
  }

  void VectorChains() {
    UC::Watt2dBm(m_d, m_p = Make({1, 2, 3, 4, 5}));
    UC::dBm2Volt(m_v, m_d);
    UC::Volt2Watt(m_p2, m_v);
    Record(Vector("Watt->dBm->Volt->Watt"), m_p2.IsEqual(m_p, R::kVectorChain));
    UC::Watt2Volt(m_v, m_p2);
    UC::Volt2dBm(m_d, m_v);
    UC::dBm2Watt(m_p, m_d);
    Record(Vector("Watt<-dBm<-Volt<-Watt") + " ", m_p2.IsEqual(m_p, R::kVectorChain));
    UC::dBm2dBV(m_e, m_d);
    V f;
    UC::dBV2Volt(f, m_e);
    Record(Vector("dBm->dBV->Volt"), f.IsEqual(m_v, R::kVectorDirect));
    UC::Volt2dBV(m_e, m_v);
    V h;
    UC::dBV2dBm(h, m_e);
    Record(Vector("dBm<-dBV<-Volt"), h.IsEqual(m_d, R::kVectorDirect));
    V m;
    UC::dBV2Watt(m, m_e);
    Record(Vector("dBV->Watt"), m.IsEqual(m_p, R::kVectorChain));
    V t;
    UC::Watt2dBV(t, m);
    Record(Vector("dBV<-uWatt"), m_e.IsEqual(t, R::kVectorChain));
  }

  void Angles() {
    const V a = Make({0, 1, 2, 3, 4});
    V r, a2;
    UC::Deg2Rad(r, a);
    UC::Rad2Deg(a2, r);
    Record(Vector("deg<->rad"), a.IsEqual(a2, R::kAngle));
  }

  void LevelRoundTrips() {
    const S x = -10;
    const S tol = 9e-6f;
    Record(Scalar("dBm<->dBW"), Near(x, UC::dBW2dBm(UC::dBm2dBW(x)), tol));
    Record(Scalar("dBm<->dBuW"), Near(x, UC::dBuW2dBm(UC::dBm2dBuW(x)), tol));
    Record(Scalar("dBm<->dBmV"), Near(x, UC::dBmV2dBm(UC::dBm2dBmV(x)), tol));
    Record(Scalar("dBm<->dBuV"), Near(x, UC::dBuV2dBm(UC::dBm2dBuV(x)), tol));
    Record(Scalar("dBm<->uA"), Near(x, UC::uA2dBm(UC::dBm2uA(x)), tol));
    Record(Scalar("dBm<->dBuA"), Near(x, UC::dBuA2dBm(UC::dBm2dBuA(x)), tol));
    Record(Scalar("dBm<->dBmA"), Near(x, UC::dBmA2dBm(UC::dBm2dBmA(x)), tol));
    Record(Scalar("dBm<->dBuV/m"), Near(x, UC::dBuVm2dBm(UC::dBm2dBuVm(x)), tol));
    Record(Scalar("dBm<->dBuA/m"), Near(x, UC::dBuAm2dBm(UC::dBm2dBuAm(x)), tol));
  }

  void KnownValues() {
    const S zero = 0;
    const auto known = [&](const char* text, S value, S expected, S tolerance) {
      Record(Scalar(text) + "-II", Near(expected, value, tolerance));
    };
    known("dBm<->dBmV", UC::dBm2dBmV(zero), S(46.9897), S(1e-4));
    known("dBm<->dBmA", UC::dBm2dBmA(zero), S(13.0103), S(1e-4));
    known("dBm<->Watt", UC::dBm2Watt(zero), S(0.001), S(1e-4));
    known("dBm<->Volt", UC::dBm2Volt(zero), S(0.223607), S(1e-4));
    known("dBm<->uA", UC::dBm2uA(zero), S(4472.14), S(0.01));
    known("dBm<->dBuV", UC::dBm2dBuV(zero), S(106.99), S(0.001));
    known("dBm<->dBuA", UC::dBm2dBuA(zero), S(73.0103), S(1e-4));
    known("dBm<->dBuV/m", UC::dBm2dBuVm(zero), S(106.99), S(0.001));
    known("dBm<->dBuA/m", UC::dBm2dBuAm(zero), S(55.4631), S(1e-4));
  }

  // Each starts from the levels the case before it left and must give back
  // the levels it started from: a residue of an inexact round trip (dBuV in
  // double precision) is not charged to the exact ones after it.
  void VectorLevelRoundTrips() {
    using Conversion = void (*)(V&, const V&);
    struct Pair {
      const char* text;
      Conversion there;
      Conversion back;
      float tolerance;
    };
    const Pair pairs[] = {
      {"dBm<->dBW", UC::dBm2dBW, UC::dBW2dBm, R::kLevelExact},
      {"dBm<->dBmV", UC::dBm2dBmV, UC::dBmV2dBm, R::kLevelExact},
      {"dBm<->dBuV", UC::dBm2dBuV, UC::dBuV2dBm, 9e-6f},
      {"dBm<->uA", UC::dBm2uA, UC::uA2dBm, R::kLevelExact},
      {"dBm<->dBuA", UC::dBm2dBuA, UC::dBuA2dBm, R::kLevelExact},
      {"dBm<->dBmA", UC::dBm2dBmA, UC::dBmA2dBm, R::kLevelExact},
      {"dBm<->dBuVm", UC::dBm2dBuVm, UC::dBuVm2dBm, 9e-6f},
      {"dBm<->dBuAm", UC::dBm2dBuAm, UC::dBuAm2dBm, 9e-6f},
    };
    V levels = Make({30, 20, 10, 0});
    V start, x;
    for (const Pair& pair : pairs) {
      start = levels;
      pair.there(x, levels);
      pair.back(levels, x);
      Record(Vector(pair.text), levels.IsEqual(start, pair.tolerance));
    }
  }

  UnitTestRecorder& m_recorder;
  V m_p, m_p2, m_d, m_v, m_e;
};

}  // namespace

void UnitConversion::TestReal32(UnitTestRecorder& recorder) { Cases<float>(recorder).RunAll(); }

void UnitConversion::TestReal64(UnitTestRecorder& recorder) { Cases<double>(recorder).RunAll(); }

bool UnitConversion::UnitTest(UnitTestRecorder& recorder) {
  TestReal32(recorder);
  TestReal64(recorder);
  return true;
}

}  // namespace Sorrel
