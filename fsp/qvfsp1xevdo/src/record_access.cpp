// Access of the link analyses to the analysed record.

#include "record_access.h"

#include <cmath>

#include "fsp/shared/cdma/conditioning.h"

namespace qvfsp1xevdo {

bool RecordAccess::Read(double x, int32_t count, double* re, double* im) const {
  if (!Readable(x, count)) return false;
  fsp::cdma::interpolateIQ(interpolated_.i, interpolated_.q, x, phases_, d_, count, re, im);
  return true;
}

bool RecordAccess::ReadDerotated(double x, int32_t count, double phase, double omega, double* re, double* im) const {
  if (!Read(x, count, re, im)) return false;
  for (int32_t k = 0; k < count; ++k) {
    const double angle = phase + omega * k;
    const double c = std::cos(angle), s = std::sin(angle);
    const double a = re[k] * c + im[k] * s, b = im[k] * c - re[k] * s;
    re[k] = a, im[k] = b;
  }
  return true;
}

PilotReader RecordAccess::Reader() const {
  return [this](double x, int32_t count, double* re, double* im) { return Read(x, count, re, im); };
}

double Correlation(const double* re, const double* im, const ChipSignTable& table, int32_t index, int32_t count) {
  double sr = 0, si = 0;
  const double* a = table.i + index;
  const double* b = table.q + index;
  for (int32_t m = 0; m < count; ++m) {
    sr += re[m] * a[m] + im[m] * b[m];
    si += im[m] * a[m] - re[m] * b[m];
  }
  return sr * sr + si * si;
}

void CorrectArrays(double* i, double* q, int32_t n, double position, double phase, double omega, double d,
                   int32_t count) {
  const int32_t first = int32_t(std::floor(position));
  const double startPhase = phase + omega * (first - position) / d;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t s = first + k;
    if (s < 0 || s >= n) continue;
    const double angle = startPhase + k * omega / d;
    const double c = std::cos(angle), sn = std::sin(angle);
    const double re = i[s], im = q[s];
    i[s] = re * c + im * sn;
    q[s] = im * c - re * sn;
  }
}

}  // namespace qvfsp1xevdo
