#include "graphs/color_mapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "cpu/features.h"
#include "tavik/peak_search.h"
#include "tavik/rounding.h"

namespace tavik::graphs {
namespace {

ColorRamp MakeColorRamp() {
  ColorRamp ramp{};
  int red = 0, green = 0, blue = 200;
  for (int i = 0; i < kColorSteps; ++i) {
    ramp[i] = qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
    if (i >= 43 && i <= 67) red += 8;
    if (i >= 6 && i <= 30) green += 8;
    if (i >= 68 && i <= 92) green -= 8;
    if (i >= 31 && i <= 55) blue -= 8;
  }
  return ramp;
}

ColorRamp MakeGreyRamp() {
  ColorRamp ramp{};
  for (int i = 0; i < kColorSteps; ++i) ramp[i] = qRgb(2 * i, 2 * i, 2 * i);
  return ramp;
}

// The step of a value, limited to 0 .. 99 before it becomes an integer
// (not a number gives 0); within that range truncation is the floor.
inline int StepOf(double steps) {
  steps = steps > 0 ? steps : 0;
  steps = steps < kColorSteps - 1 ? steps : kColorSteps - 1;
  return int(steps);
}

inline int DegreeStep(double value) {
  int step = StepOf((value + 270) / 4.5);
  return step < 20 ? step + 80 : step;
}

// The steps of a row with the quotient (value - start) / scale * 100 of
// DataToC itself. One plain loop over the row, the mask chosen in it, which
// the compiler vectorises (with the full cost model, see CMakeLists.txt).
void MapByDivision(double start, double scale, const double* values, const int32_t* mask, int count,
                   uint8_t* out) {
  if (mask) {
    for (int i = 0; i < count; ++i) {
      const uint8_t step = uint8_t(kFirstStepIndex + StepOf((values[i] - start) / scale * kColorSteps));
      out[i] = mask[i] != 0 ? uint8_t(kBackgroundIndex) : step;
    }
  } else {
    for (int i = 0; i < count; ++i)
      out[i] = uint8_t(kFirstStepIndex + StepOf((values[i] - start) / scale * kColorSteps));
  }
}

// The largest distance between the quotient y = (value - start) / scale *
// 100 of DataToC and the product y' = (value - start) * (100 / scale), for
// |y'| up to 128 (beyond, both lie in step 0 or step 99): each is the true
// value rounded twice, so they differ by less than 1e-13 while the factor
// 100 / scale is a normal number.
constexpr double kProductError = 1e-9;

#if defined(__SSE2__)
// The vector forms below take eight values a round. Max before min limits
// as StepOf does (maxpd gives its second operand, 0, for not a number); the
// steps 0 .. 99 pack to bytes without saturating.

// Writes the steps of eight values, given as two vectors of four 32-bit
// lanes, as palette indexes: the background where mask is not 0.
[[gnu::always_inline]] inline void StoreEight(__m128i steps03, __m128i steps47, const int32_t* mask, uint8_t* out) {
  __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(steps03, steps47), _mm_setzero_si128());
  bytes = _mm_add_epi8(bytes, _mm_set1_epi8(char(kFirstStepIndex)));
  if (mask) {
    const __m128i* m = reinterpret_cast<const __m128i*>(mask);
    const __m128i shown = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(m), _mm_setzero_si128()),
                                          _mm_cmpeq_epi32(_mm_loadu_si128(m + 1), _mm_setzero_si128()));
    const __m128i shown8 = _mm_packs_epi16(shown, shown);
    bytes = _mm_or_si128(_mm_and_si128(shown8, bytes),
                         _mm_andnot_si128(shown8, _mm_set1_epi8(char(kBackgroundIndex))));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

[[gnu::always_inline]] inline __m128i StepsOfTwo(__m128d y) {
  return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(y, _mm_setzero_pd()), _mm_set1_pd(kColorSteps - 1)));
}

// The steps of four values as four 32-bit lanes; differ collects the lanes
// where they are not sure (see MapByFactor).
[[gnu::always_inline]] inline __m128i GuardedStepsSse2(const double* v, __m128d start2, __m128d factor2,
                                                      __m128d error2, __m128i& differ) {
  const __m128d y01 = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(v), start2), factor2);
  const __m128d y23 = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(v + 2), start2), factor2);
  const __m128i below = _mm_unpacklo_epi64(StepsOfTwo(_mm_sub_pd(y01, error2)), StepsOfTwo(_mm_sub_pd(y23, error2)));
  const __m128i above = _mm_unpacklo_epi64(StepsOfTwo(_mm_add_pd(y01, error2)), StepsOfTwo(_mm_add_pd(y23, error2)));
  differ = _mm_or_si128(differ, _mm_xor_si128(below, above));
  return below;
}

// The first count / 8 * 8 values, two in a register; true when some value
// is close to a step boundary.
bool MapEightsSse2(double start, double factor, const double* values, const int32_t* mask, int count,
                   uint8_t* out) {
  const __m128d start2 = _mm_set1_pd(start), factor2 = _mm_set1_pd(factor), error2 = _mm_set1_pd(kProductError);
  __m128i differ = _mm_setzero_si128();
  for (int i = 0; i + 8 <= count; i += 8) {
    const __m128i below03 = GuardedStepsSse2(values + i, start2, factor2, error2, differ);
    const __m128i below47 = GuardedStepsSse2(values + i + 4, start2, factor2, error2, differ);
    StoreEight(below03, below47, mask ? mask + i : nullptr, out + i);
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xffff;
}

__attribute__((target("avx2"), always_inline)) inline __m128i StepsOfFour(__m256d y) {
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(y, _mm256_setzero_pd()), _mm256_set1_pd(kColorSteps - 1)));
}

// The same with four values in a register.
__attribute__((target("avx2"))) bool MapEightsAvx2(double start, double factor, const double* values,
                                                   const int32_t* mask, int count, uint8_t* out) {
  const __m256d start4 = _mm256_set1_pd(start), factor4 = _mm256_set1_pd(factor);
  const __m256d error4 = _mm256_set1_pd(kProductError);
  __m128i differ = _mm_setzero_si128();
  for (int i = 0; i + 8 <= count; i += 8) {
    const __m256d y03 = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(values + i), start4), factor4);
    const __m256d y47 = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(values + i + 4), start4), factor4);
    const __m128i below03 = StepsOfFour(_mm256_sub_pd(y03, error4)), below47 = StepsOfFour(_mm256_sub_pd(y47, error4));
    differ = _mm_or_si128(differ, _mm_xor_si128(below03, StepsOfFour(_mm256_add_pd(y03, error4))));
    differ = _mm_or_si128(differ, _mm_xor_si128(below47, StepsOfFour(_mm256_add_pd(y47, error4))));
    StoreEight(below03, below47, mask ? mask + i : nullptr, out + i);
  }
  return !_mm_testz_si128(differ, differ);
}
#endif

// The steps of a row with one multiplication instead of the division, which
// costs several times more. Where y' - kProductError and y' + kProductError
// fall into one step, the quotient, which lies between them, falls into that
// step too, and that step is written. Returns true when some value lies so
// close to a step boundary that they do not: then the row must be mapped
// again with the division.
bool MapByFactor(double start, double factor, const double* values, const int32_t* mask, int count,
                 uint8_t* out) {
  int i = 0;
  bool close = false;
#if defined(__SSE2__)
  close = cpu::HasAvx2() ? MapEightsAvx2(start, factor, values, mask, count, out)
                         : MapEightsSse2(start, factor, values, mask, count, out);
  i = count / 8 * 8;
#endif
  for (; i < count; ++i) {
    const double y = (values[i] - start) * factor;
    const int below = StepOf(y - kProductError);
    close |= below != StepOf(y + kProductError);
    out[i] = mask && mask[i] != 0 ? uint8_t(kBackgroundIndex) : uint8_t(kFirstStepIndex + below);
  }
  return close;
}

}  // namespace

const ColorRamp& SpectrogramColorRamp() {
  static const ColorRamp ramp = MakeColorRamp();
  return ramp;
}

const ColorRamp& SpectrogramGreyRamp() {
  static const ColorRamp ramp = MakeGreyRamp();
  return ramp;
}

QRgb BackgroundEntry(bool whiteBackground) {
  return whiteBackground ? qRgb(255, 255, 254) : qRgb(0, 0, 1);
}

int32_t DataToC(const ValueRange& range, double value) {
  if (range.yScale == 0 || std::isnan(value)) return kFirstStepIndex;
  if (range.degrees) return kFirstStepIndex + DegreeStep(value);
  return kFirstStepIndex + StepOf((value - range.yStart) / range.yScale * kColorSteps);
}

void MapValues(const ValueRange& range, const double* values, const int32_t* mask, int count,
               uint8_t* out) {
  if (range.yScale == 0 || range.degrees) {
    for (int i = 0; i < count; ++i) out[i] = uint8_t(DataToC(range, values[i]));
    if (mask)
      for (int i = 0; i < count; ++i)
        if (mask[i] != 0) out[i] = kBackgroundIndex;
    return;
  }
  const double factor = kColorSteps / range.yScale;
  if (std::isnormal(factor)) {
    if (!MapByFactor(range.yStart, factor, values, mask, count, out)) return;
  }
  MapByDivision(range.yStart, range.yScale, values, mask, count, out);
}

ColorPalette BuildPalette(const PaletteView& view) {
  int64_t count = kColorSteps, offset = 0;
  if (view.range.yScale != 0) {
    count = std::clamp<int64_t>(RoundHalfEven(view.areaYScale * 100 / view.range.yScale), 1, 1000);
    offset = RoundHalfEven((view.areaYStart - view.range.yStart) * 100 / view.range.yScale);
  }
  std::vector<int32_t> points(size_t(count) + 1);
  MakePointArray(0, kColorSteps, int32_t(count), points.data());

  const ColorRamp& ramp = view.monochrome ? SpectrogramGreyRamp() : SpectrogramColorRamp();
  // Monochrome on white shows low values light and high values dark.
  const bool reversed = view.monochrome && view.whiteBackground;
  auto entry = [&](int step) { return ramp[reversed ? kColorSteps - 1 - step : step]; };

  ColorPalette palette;
  palette.fill(qRgb(0, 0, 0));
  palette[kBackgroundIndex] = BackgroundEntry(view.whiteBackground);
  for (int q = 0; q < kColorSteps; ++q) {
    QRgb color;
    if (q < offset)
      color = entry(0);
    else if (q < offset + count)
      color = entry(points[size_t(q - offset)]);
    else
      color = entry(kColorSteps - 1);
    palette[kFirstStepIndex + q] = color;
  }
  return palette;
}

}  // namespace tavik::graphs
