// The fast Walsh-Hadamard transform.

#include "fsp/shared/cdma/spreading_codes.h"

namespace fsp::cdma {

int32_t WalshTransform(double* re, double* im, int32_t blockLength, int32_t count, int32_t stages) {
  if (blockLength < 1 || (blockLength & (blockLength - 1)) != 0 || count < 0 || stages < 0 || stages > 30 ||
      (int64_t(1) << stages) > blockLength)
    return -1;
  const int64_t total = int64_t(blockLength) * count;
  for (int32_t s = 0; s < stages; ++s) {
    const int64_t span = int64_t(1) << s;
    for (int64_t base = 0; base < total; base += 2 * span) {
      for (int64_t k = base; k < base + span; ++k) {
        const double ar = re[k], ai = im[k], br = re[k + span], bi = im[k + span];
        re[k] = ar + br;
        im[k] = ai + bi;
        re[k + span] = ar - br;
        im[k + span] = ai - bi;
      }
    }
  }
  return 0;
}

}  // namespace fsp::cdma
