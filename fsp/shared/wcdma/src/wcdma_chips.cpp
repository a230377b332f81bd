// Scrambling-code chip operations of the W-CDMA libraries (see wcdma_chips.h).

#include "fsp/shared/wcdma/wcdma_chips.h"

namespace fsp::wcdma {

void descrambledErrorChips(const double* measuredI, const double* measuredQ, const double* referenceI,
                           const double* referenceQ, const uint8_t* codeI, const uint8_t* codeQ, int32_t n,
                           double* errorI, double* errorQ) {
  for (int32_t t = 0; t < n; ++t) {
    const std::complex<double> e =
        descrambleChip(measuredI[t] - referenceI[t], measuredQ[t] - referenceQ[t], codeI[t], codeQ[t]);
    errorI[t] = e.real();
    errorQ[t] = e.imag();
  }
}

}  // namespace fsp::wcdma
