#include "conditioning/radix2.h"

#include <cmath>

namespace fsp {

void fspMakeSinTable(int32_t N, double* table) {
  const int32_t quarter = N / 4;
  const int32_t eighth = N / 8;
  table[quarter] = 1.0;
  table[0] = 0.0;

  // First octant by the recurrence c -= a, a += K c, s += b, b -= K s, which
  // steps (cos, sin) through the angles 2 pi i / N without a call per entry.
  const double halfStep = std::sin(M_PI / N);
  const double t = 2.0 * halfStep * halfStep;
  const double K = 2.0 * t;
  double c = 1.0, s = 0.0, a = t, b = std::sqrt(t * (2.0 - t));
  for (int32_t i = 1; i < eighth; ++i) {
    c -= a;
    a += K * c;
    s += b;
    b -= K * s;
    table[i] = s;
    table[quarter - i] = c;
  }
  if (eighth > 0) table[eighth] = std::sqrt(0.5);

  for (int32_t j = 0; j < quarter; ++j) table[N / 2 - j] = table[j];
  // Ascending, so the extra quarter past N repeats the start of the period.
  for (int32_t k = 0; k < N / 2 + quarter; ++k) table[N / 2 + k] = -table[k];
}

void fspMakeBitRevTable(int32_t N, int32_t* table) {
  table[0] = 0;
  int32_t j = 0;
  for (int32_t i = 1; i < N; ++i) {
    // Reverse-carry increment: add the highest bit, carrying downwards.
    int32_t bit = N / 2;
    while (bit <= j && bit > 0) {
      j -= bit;
      bit /= 2;
    }
    j += bit;
    table[i] = j;
  }
}

}  // namespace fsp
