// Symbols of every Walsh exponent by the fast Walsh-Hadamard transform, and
// their per-code statistics.

#include "code_statistics.h"

#include <cmath>

#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfspc2k {

void FormSymbols(const double* i, const double* q, int32_t n, int32_t emax, SymbolSet* out) {
  out->chips = n;
  out->emax = emax;
  std::vector<double> re(n), im(n);
  for (int32_t e = 1; e <= emax; ++e) {
    const int32_t length = 1 << e;
    const int32_t perCode = n / length;
    re.assign(i, i + n);
    im.assign(q, q + n);
    fsp::cdma::WalshTransform(re.data(), im.data(), length, perCode, e);
    out->i[e].resize(n);
    out->q[e].resize(n);
    for (int32_t j = 0; j < perCode; ++j) {
      for (int32_t c = 0; c < length; ++c) {
        out->i[e][c * perCode + j] = re[j * length + c] / length;
        out->q[e][c * perCode + j] = im[j * length + c] / length;
      }
    }
  }
}

CodeStats StatsOf(const double* i, const double* q, int32_t n, double meanChipPower) {
  double sumI2 = 0, sumQ2 = 0, sumAbsI = 0, sumAbsQ = 0;
  for (int32_t k = 0; k < n; ++k) {
    sumI2 += i[k] * i[k];
    sumQ2 += q[k] * q[k];
    sumAbsI += std::fabs(i[k]);
    sumAbsQ += std::fabs(q[k]);
  }
  CodeStats s;
  s.powerI = meanChipPower > 0 ? sumI2 / n / meanChipPower : 0.0;
  s.powerQ = meanChipPower > 0 ? sumQ2 / n / meanChipPower : 0.0;
  s.meanAbsI = sumAbsI / n;
  s.meanAbsQ = sumAbsQ / n;
  s.spreadI = sumI2 - sumAbsI * sumAbsI / n;
  return s;
}

void ComputeCodeTable(const SymbolSet& symbols, double meanChipPower, CodeTable* out) {
  for (int32_t e = 1; e <= symbols.emax; ++e) {
    const int32_t perCode = symbols.chips >> e;
    for (int32_t c = 0; c < (1 << e); ++c) {
      out->code[e][c] = StatsOf(symbols.i[e].data() + c * perCode, symbols.q[e].data() + c * perCode, perCode,
                                meanChipPower);
    }
  }
}

}  // namespace qvfspc2k
