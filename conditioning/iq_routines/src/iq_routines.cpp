#include "fsp/iq_routines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "conditioning/cubic_spline.h"

namespace fsp {

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

double scaleReferenceToRms(const double* measuredI, const double* measuredQ, const double* referenceI,
                           const double* referenceQ, double level, int32_t n, double* outI, double* outQ) {
  if (n < 1) return 0.0;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += measuredI[k] * measuredI[k] + measuredQ[k] * measuredQ[k];
  const double rms = std::sqrt(sum / n);
  // The level is a divisor and must not be 0. A measured RMS of 5 against a level of 2.5 doubles
  // the reference.
  const double factor = rms / level;
  for (int32_t k = 0; k < n; ++k) {
    outI[k] = referenceI[k] * factor;
    outQ[k] = referenceQ[k] * factor;
  }
  return rms;
}

double scaleToMatchEnergy(const double* x, double* y, double factor, int32_t n) {
  // Written as a negation so that a NaN factor is also replaced by the computed one.
  if (!(factor > 0.0)) {
    double ex = 0.0, ey = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      ex += x[k] * x[k];
      ey += y[k] * y[k];
    }
    // Avoids dividing by zero. A returned 0 can also come from an x without energy, and then y has
    // been zeroed. Energies of 36 and 9 give the factor 2.
    if (ey == 0.0) return 0.0;
    factor = std::sqrt(ex / ey);
  }
  for (int32_t k = 0; k < n; ++k) y[k] *= factor;
  return factor;
}

void meanOffsetIQ(const double* measuredI, const double* measuredQ, const double* referenceI,
                  const double* referenceQ, int32_t n, double* offsetI, double* offsetQ) {
  double sumI = 0.0, sumQ = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    sumI += measuredI[k] - referenceI[k];
    sumQ += measuredQ[k] - referenceQ[k];
  }
  *offsetI = n > 0 ? sumI / n : 0.0;
  *offsetQ = n > 0 ? sumQ / n : 0.0;
}

void derotateIQ(const double* i, const double* q, double start, double step, int32_t n, double* outI, double* outQ) {
  if (start == 0.0 && step == 0.0) {
    // std::copy must not be given its own source as destination, so an array passed as its own
    // output is skipped.
    if (n > 0 && outI != i) std::copy(i, i + n, outI);
    if (n > 0 && outQ != q) std::copy(q, q + n, outQ);
    return;
  }
  double c = std::cos(start), s = std::sin(start);
  const double cd = std::cos(step), sd = std::sin(step);
  for (int32_t k = 0; k < n; ++k) {
    // Both parts are read before either output is written, which is what allows working in place.
    const double re = i[k], im = q[k];
    outI[k] = re * c + im * s;
    outQ[k] = im * c - re * s;
    // The sine update still needs the old cosine, so the new one waits in next. Rounding errors of
    // the recurrence build up with k, unlike in rotateIQ.
    const double next = c * cd - s * sd;
    s = s * cd + c * sd;
    c = next;
  }
}

void rotateIQ(const double* i, const double* q, double start, double step, int32_t n, double* outI, double* outQ) {
  for (int32_t k = 0; k < n; ++k) {
    // Costs a sine and a cosine per sample, but no error is carried from one sample to the next.
    const double angle = k * step + start;
    const double c = std::cos(angle), s = std::sin(angle);
    const double re = i[k], im = q[k];
    outI[k] = re * c - im * s;
    outQ[k] = re * s + im * c;
  }
}

void subtractOffsetIQ(double* i, double* q, double offsetI, double offsetQ, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    i[k] -= offsetI;
    q[k] -= offsetQ;
  }
}

void powerIQ(int32_t n, const double* i, const double* q, double* out) {
  for (int32_t k = 0; k < n; ++k) out[k] = i[k] * i[k] + q[k] * q[k];
}

void magnitudeMean(int32_t n, const double* i, const double* q, double* magnitude, double* mean) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    magnitude[k] = std::sqrt(i[k] * i[k] + q[k] * q[k]);
    sum += magnitude[k];
  }
  if (mean != nullptr && n > 0) *mean = sum / n;
}

void meanValue(int32_t n, const double* x, double* mean) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += x[k];
  if (mean != nullptr && n > 0) *mean = sum / n;
}

int32_t findMaxMin(int32_t n, const double* x, double* maximum, double* minimum) {
  if (n < 1) {
    *maximum = 0.0;
    *minimum = 0.0;
    return -1;
  }
  double hi = -DBL_MAX, lo = DBL_MAX;
  for (int32_t k = 0; k < n; ++k) {
    // A NaN fails both comparisons and is passed over.
    if (x[k] > hi) hi = x[k];
    if (x[k] < lo) lo = x[k];
  }
  *maximum = hi;
  *minimum = lo;
  return 0;
}

int32_t floorPowerOfTwo(int32_t v) {
  // Negated as unsigned because the magnitude of INT32_MIN does not fit an int32_t.
  uint32_t a = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (a == 0) return 0;
  // One shift of bit for each halving of a that leaves it above 0: 100 halves six times down to 1,
  // giving 64.
  uint32_t bit = 1;
  while (a >>= 1) bit <<= 1;
  return static_cast<int32_t>(bit);
}

void clampWindow(int32_t span, int32_t first, int32_t last, int32_t minimum, int32_t shift, int32_t* length,
                 int32_t* start, int32_t* end) {
  // With span 1000 and shift 2, 250 becomes 128. From first = 10 the block would end at 137; if
  // last is 100, the 91 samples available give 64 and the end 73.
  int32_t size = floorPowerOfTwo(span >> shift);
  if (size < minimum) size = minimum;
  *start = first;
  *end = first + size - 1;
  if (last < *end) {
    size = floorPowerOfTwo(last - first + 1);
    *end = first + size - 1;
  }
  *length = size;
}

double safeAtan2(double y, double x) {
  if (x == 0.0) return y > 0.0 ? kPi / 2 : -kPi / 2;
  const double angle = std::atan2(y, x);
  // atan2 returns -pi for a negative zero y with x below 0; folding it keeps one value for that
  // direction.
  return angle == -kPi ? kPi : angle;
}

double atan2Guarded(double y, double x) {
  // The comparison also matches negative zero. The origin gives 0 here, where safeAtan2 gives
  // -pi/2.
  if (y == 0.0) return x < 0.0 ? kPi : 0.0;
  if (x == 0.0) return y > 0.0 ? kPi / 2 : -kPi / 2;
  return std::atan2(y, x);
}

void unwrapPhase(int32_t n, const double* i, const double* q, double* phase) {
  // Starting both at 0 makes the first step the first phase itself, which needs no correction.
  double previous = 0.0, sum = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    double p = safeAtan2(q[k], i[k]);
    if (p == -kPi) p = kPi;
    double d = p - previous;
    // One turn is enough, since two phases in (-pi, pi] differ by less than 2 pi. Phases 3.0 then
    // -3.0 step by -6.0, corrected to about 0.283, so the sum goes on to 3.283.
    if (d > kPi)
      d -= 2.0 * kPi;
    else if (d <= -kPi)
      d += 2.0 * kPi;
    sum += d;
    phase[k] = sum;
    previous = p;
  }
}

int32_t splineSetupUniform(const double* y, int32_t n, double* m, double* scratch, int32_t capacity) {
  if (n > capacity) return -1;
  fspSplineSetUp(FspUniformGrid{}, y, n, m, scratch, FspSplineEnds::kNatural, FspSplineReduction::kQuotient);
  return 0;
}

int32_t splineSetupUniformPair(const double* y0, const double* y1, int32_t n, double* m0, double* m1, double* scratch,
                               int32_t capacity) {
  if (n > capacity) return -1;
  const double* const ys[2] = {y0, y1};
  double* const ms[2] = {m0, m1};
  // The end condition and reduction must stay the same as in splineSetupUniform, or the pair would
  // no longer match the single set-up.
  fspSplineSetUpTogether<2>(FspUniformGrid{}, ys, n, ms, scratch, FspSplineEnds::kNatural,
                            FspSplineReduction::kQuotient);
  return 0;
}

}  // namespace fsp
