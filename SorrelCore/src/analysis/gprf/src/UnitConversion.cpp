#include "sorrel/UnitConversion.h"

#include "sorrel/MathUtils.h"

#include <cmath>
#include <string_view>
#include <iterator>

namespace Sorrel {

namespace {

// The constants as each form holds them: single-precision values where the
// float forms (and some double forms) keep a float, doubles elsewhere.
constexpr float kTiny = 1e-40f;  // keeps the scalar logarithms finite at 0
constexpr float kdBVf = 13.0103f;
constexpr double kdBVd = 13.0102999566398;
constexpr float kdBmVf = 46.9897f;
constexpr double kdBmVd = 46.9897000433602;
constexpr float kdBuVf = 106.9897f;
constexpr double kdBuVd = 106.9897000433602;
constexpr float kdBuAf = 73.0103f;
constexpr double kdBuAd = 73.0102999566398;
constexpr float kFreeSpacef = 51.5266227722168f;  // 20 log10(120 pi)
constexpr double kFreeSpaced = 51.5266223748352;
constexpr float kSqrt20f = 4.4721360206604f;
constexpr double kSqrt20d = 4.472136008548048;
constexpr float kSqrtTwentiethf = 0.2236068f;
constexpr float kTwentiethOfOhmf = 0.02f;
constexpr float kDeg2Radf = 0.01745329238474369f;
constexpr double kDeg2Radd = 0.01745329251994;
constexpr float kRad2Degf = 57.295780181884766f;
constexpr double kRad2Degd = 57.29577951308232;

// One vector operation of a vector form, applied in place.
enum class Op : unsigned char { Add, Sub, Mul, Div, Log10, Pow10, Sqr, Sqrt };
struct Step {
  Op op;
  double constant;
};
struct Steps {
  int count;
  Step step[3];
};

// One conversion: its two scalar formulas and its two vector recipes.
struct Row {
  const char* name;
  float (*scalar32)(float);
  double (*scalar64)(double);
  Steps vector32;
  Steps vector64;
};

constexpr Step Add(double c) { return {Op::Add, c}; }
constexpr Step Sub(double c) { return {Op::Sub, c}; }
constexpr Step Mul(double c) { return {Op::Mul, c}; }
constexpr Step Div(double c) { return {Op::Div, c}; }
constexpr Step kLog10{Op::Log10, 0.0};
constexpr Step kPow10{Op::Pow10, 0.0};
constexpr Step kSqr{Op::Sqr, 0.0};
constexpr Step kSqrt{Op::Sqrt, 0.0};

double Pow10(double x) { return std::pow(10.0, x); }

// Scalar formulas that other rows reuse.
float dBm2Watt32(float x) { return static_cast<float>(Pow10(0.1f * x) * 0.001); }
double dBm2Watt64(double x) { return Pow10(0.1 * x) * 0.001; }
float Watt2dBm32(float x) { return static_cast<float>(10.0 * std::log10(1000.0 * x + kTiny)); }
double Watt2dBm64(double x) { return 10.0 * std::log10(1000.0 * x + kTiny); }

enum RowId {
#define SORREL_UNIT_ROW_ID(name) k##name,
  SORREL_UNIT_CONVERSIONS(SORREL_UNIT_ROW_ID)
#undef SORREL_UNIT_ROW_ID
  kRowCount
};

// The table, in the order of SORREL_UNIT_CONVERSIONS.
constexpr Row kRows[] = {
  {"Watt2dBm", Watt2dBm32, Watt2dBm64, {3, {kLog10, Mul(10), Add(30)}}, {3, {kLog10, Mul(10), Add(30)}}},
  {"dBm2Watt", dBm2Watt32, dBm2Watt64, {3, {Sub(30), Div(10), kPow10}}, {3, {Sub(30), Div(10), kPow10}}},
  {"dBW2dBm", [](float x) { return x + 30; }, [](double x) { return x + 30; }, {1, {Add(30)}}, {1, {Add(30)}}},
  {"dBm2dBW", [](float x) { return x - 30; }, [](double x) { return x - 30; }, {1, {Sub(30)}}, {1, {Sub(30)}}},
  {"dBm2dBuW", [](float x) { return x + 30; }, [](double x) { return x + 30; }, {1, {Add(30)}}, {1, {Add(30)}}},
  {"dBuW2dBm", [](float x) { return x - 30; }, [](double x) { return x - 30; }, {1, {Sub(30)}}, {1, {Sub(30)}}},
  {"Volt2dBm", [](float x) { return static_cast<float>(20.0 * std::log10(kSqrt20f * x + kTiny)); },
   [](double x) { return 20.0 * std::log10(kSqrt20d * x + kTiny); }, {3, {kLog10, Mul(20), Add(kdBVf)}},
   {3, {kLog10, Mul(20), Add(kdBVf)}}},
  {"dBm2Volt", [](float x) { return static_cast<float>(Pow10(0.05f * x) * kSqrtTwentiethf); },
   [](double x) { return Pow10(0.05 * x) * kSqrtTwentiethf; }, {3, {Sub(kdBVf), Div(20), kPow10}},
   {3, {Sub(kdBVf), Div(20), kPow10}}},
  {"PeakVolt2dBm", [](float x) { return static_cast<float>(20.0 * std::log10(x + kTiny) + 10); },
   [](double x) { return 20.0 * std::log10(x + kTiny) + 10; }, {3, {kLog10, Mul(20), Add(10)}},
   {3, {kLog10, Mul(20), Add(10)}}},
  {"dBm2PeakVolt", [](float x) { return static_cast<float>(Pow10(0.05f * (x - 10))); },
   [](double x) { return Pow10(0.05 * (x - 10)); }, {3, {Sub(10), Div(20), kPow10}},
   {3, {Sub(10), Div(20), kPow10}}},
  {"Volt2Watt", [](float x) { return x * x * kTwentiethOfOhmf; }, [](double x) { return x * x * 0.02; },
   {2, {kSqr, Div(50)}}, {2, {kSqr, Div(50)}}},
  {"Watt2Volt", [](float x) { return std::sqrt(50 * x); }, [](double x) { return std::sqrt(50 * x); },
   {2, {Mul(50), kSqrt}}, {2, {Mul(50), kSqrt}}},
  {"dBm2dBV", [](float x) { return x - kdBVf; }, [](double x) { return x - kdBVf; }, {1, {Sub(kdBVf)}},
   {1, {Sub(kdBVf)}}},
  {"dBV2dBm", [](float x) { return x + kdBVf; }, [](double x) { return x + kdBVf; }, {1, {Add(kdBVf)}},
   {1, {Add(kdBVf)}}},
  {"dBm2dBmV", [](float x) { return x + kdBmVf; }, [](double x) { return x + kdBmVd; }, {1, {Add(kdBmVf)}},
   {1, {Add(kdBmVd)}}},
  {"dBmV2dBm", [](float x) { return x - kdBmVf; }, [](double x) { return x - kdBmVd; }, {1, {Sub(kdBmVf)}},
   {1, {Sub(kdBmVd)}}},
  {"dBm2dBuV", [](float x) { return x + kdBuVf; }, [](double x) { return x + kdBuVd; }, {1, {Add(kdBuVf)}},
   {1, {Add(kdBuVd)}}},
  {"dBuV2dBm", [](float x) { return x - kdBuVf; }, [](double x) { return x - kdBuVd; }, {1, {Sub(kdBuVf)}},
   {1, {Sub(kdBuVd)}}},
  {"dBm2dBuVm", [](float x) { return x + kdBuVf; }, [](double x) { return x + kdBuVd; }, {1, {Add(kdBuVf)}},
   {1, {Add(kdBuVd)}}},
  {"dBuVm2dBm", [](float x) { return x - kdBuVf; }, [](double x) { return x - kdBuVd; }, {1, {Sub(kdBuVf)}},
   {1, {Sub(kdBuVd)}}},
  {"dBm2uA", [](float x) { return static_cast<float>(Pow10((x + kdBuAd) * 0.05)); },
   [](double x) { return Pow10((x + kdBuAd) * 0.05); }, {3, {Add(kdBuAf), Div(20), kPow10}},
   {3, {Add(kdBuAd), Div(20), kPow10}}},
  {"uA2dBm", [](float x) { return static_cast<float>(20.0 * std::log10(static_cast<double>(x)) - kdBuAd); },
   [](double x) { return 20.0 * std::log10(x) - kdBuAd; }, {3, {kLog10, Mul(20), Sub(kdBuAf)}},
   {3, {kLog10, Mul(20), Sub(kdBuAd)}}},
  {"dBm2dBuA", [](float x) { return x + kdBuAf; }, [](double x) { return x + kdBuAd; }, {1, {Add(kdBuAf)}},
   {1, {Add(kdBuAd)}}},
  {"dBuA2dBm", [](float x) { return x - kdBuAf; }, [](double x) { return x - kdBuAd; }, {1, {Sub(kdBuAf)}},
   {1, {Sub(kdBuAd)}}},
  {"dBm2dBmA", [](float x) { return x + kdBVf; }, [](double x) { return x + kdBVd; }, {1, {Add(kdBVf)}},
   {1, {Add(kdBVd)}}},
  {"dBmA2dBm", [](float x) { return x - kdBVf; }, [](double x) { return x - kdBVd; }, {1, {Sub(kdBVf)}},
   {1, {Sub(kdBVd)}}},
  {"dBV2Volt", [](float x) { return static_cast<float>(Pow10(0.05f * x)); },
   [](double x) { return Pow10(0.05 * x); }, {2, {Div(20), kPow10}}, {2, {Div(20), kPow10}}},
  {"Volt2dBV", [](float x) { return static_cast<float>(20.0 * std::log10(x + kTiny)); },
   [](double x) { return 20.0 * std::log10(x + kTiny); }, {2, {kLog10, Mul(20)}}, {2, {kLog10, Mul(20)}}},
  {"dBV2Watt", [](float x) { return dBm2Watt32(x + kdBVf); }, [](double x) { return dBm2Watt64(x + kdBVf); },
   {3, {Div(10), kPow10, Mul(kTwentiethOfOhmf)}}, {3, {Div(10), kPow10, Mul(kTwentiethOfOhmf)}}},
  {"Watt2dBV", [](float x) { return Watt2dBm32(x) - kdBVf; }, [](double x) { return Watt2dBm64(x) - kdBVf; },
   {3, {Mul(50), kLog10, Mul(10)}}, {3, {Mul(50), kLog10, Mul(10)}}},
  {"dBuAm2dBm", [](float x) { return (x + kFreeSpacef) - kdBuVf; },
   [](double x) { return (x + kFreeSpaced) - kdBuVd; }, {2, {Add(kFreeSpacef), Sub(kdBuVf)}},
   {2, {Add(kFreeSpaced), Sub(kdBuVd)}}},
  {"dBm2dBuAm", [](float x) { return (x + kdBuVf) - kFreeSpacef; },
   [](double x) { return (x + kdBuVd) - kFreeSpaced; }, {2, {Add(kdBuVf), Sub(kFreeSpacef)}},
   {2, {Add(kdBuVd), Sub(kFreeSpaced)}}},
};
static_assert(std::size(kRows) == kRowCount, "one row per conversion");

// The rows stand in the order of the name list.
constexpr const char* kNames[] = {
#define SORREL_UNIT_ROW_NAME(name) #name,
  SORREL_UNIT_CONVERSIONS(SORREL_UNIT_ROW_NAME)
#undef SORREL_UNIT_ROW_NAME
};
constexpr bool RowsInListOrder() {
  for (int i = 0; i < kRowCount; ++i)
    if (std::string_view(kRows[i].name) != kNames[i]) return false;
  return true;
}
static_assert(RowsInListOrder(), "rows in the order of the name list");

// out = in, then the steps in place, with constants of the vector's type.
template <typename V>
void Run(V& out, const V& in, const Steps& steps) {
  using T = typename V::Part;
  if (&out != &in) out = in;
  for (int i = 0; i < steps.count; ++i) {
    const T c = static_cast<T>(steps.step[i].constant);
    switch (steps.step[i].op) {
      case Op::Add: out.Add(c); break;
      case Op::Sub: out.Sub(c); break;
      case Op::Mul: out.Mul(c); break;
      case Op::Div: out.Div(c); break;
      case Op::Log10: MathUtils::Log10(out); break;
      case Op::Pow10: MathUtils::Pow10(out); break;
      case Op::Sqr: MathUtils::Sqr(out); break;
      case Op::Sqrt: MathUtils::Sqrt(out); break;
    }
  }
}

}  // namespace

#define SORREL_DEFINE_UNIT_CONVERSION(name)                                                              \
  float UnitConversion::name(float x) { return kRows[k##name].scalar32(x); }                            \
  double UnitConversion::name(double x) { return kRows[k##name].scalar64(x); }                          \
  void UnitConversion::name(VecReal32& out, const VecReal32& in) { Run(out, in, kRows[k##name].vector32); } \
  void UnitConversion::name(VecReal64& out, const VecReal64& in) { Run(out, in, kRows[k##name].vector64); }
SORREL_UNIT_CONVERSIONS(SORREL_DEFINE_UNIT_CONVERSION)
#undef SORREL_DEFINE_UNIT_CONVERSION

void UnitConversion::Deg2Rad(VecReal32& out, const VecReal32& in) { Run(out, in, Steps{1, {Mul(kDeg2Radf)}}); }
void UnitConversion::Deg2Rad(VecReal64& out, const VecReal64& in) { Run(out, in, Steps{1, {Mul(kDeg2Radd)}}); }
void UnitConversion::Deg2Rad(VecReal32& v) { Deg2Rad(v, v); }
void UnitConversion::Deg2Rad(VecReal64& v) { Deg2Rad(v, v); }
void UnitConversion::Rad2Deg(VecReal32& out, const VecReal32& in) { Run(out, in, Steps{1, {Mul(kRad2Degf)}}); }
void UnitConversion::Rad2Deg(VecReal64& out, const VecReal64& in) { Run(out, in, Steps{1, {Mul(kRad2Degd)}}); }
void UnitConversion::Rad2Deg(VecReal32& v) { Rad2Deg(v, v); }
void UnitConversion::Rad2Deg(VecReal64& v) { Rad2Deg(v, v); }

}  // namespace Sorrel
