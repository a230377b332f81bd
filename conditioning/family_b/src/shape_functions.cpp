// The filter shapes both framework families use, and the row search.

#include "conditioning/filter_shapes.h"

#include <cmath>
#include <cstring>

namespace fsp {

namespace {

// (1 - sin((2x - 1) pi / (2 alpha))) / 2 between the pass band and the stop
// band, with the tests in this order so that alpha = 0 divides by nothing.
double RaisedCosine(double f, double alpha, bool root) {
  const double x = std::fabs(f);
  if (x <= (1.0 - alpha) / 2) return 1.0;
  if (x >= (1.0 + alpha) / 2) return 0.0;
  const double value = (1.0 - std::sin((2 * x - 1) * M_PI / (2 * alpha))) / 2;
  return root ? std::sqrt(value) : value;
}

}  // namespace

const FspFilterShapeEntry* fspFindShape(const FspFilterShapeEntry* table, const char* name) {
  if (table == nullptr || name == nullptr) return nullptr;
  for (const FspFilterShapeEntry* row = table; row->name != nullptr; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

void fspShapeRootNyquist(double f, double alpha, double* outRe, double* outIm) {
  *outRe = RaisedCosine(f, alpha, true);
  *outIm = 0.0;
}

void fspShapeNyquist(double f, double alpha, double* outRe, double* outIm) {
  *outRe = RaisedCosine(f, alpha, false);
  *outIm = 0.0;
}

void fspShapeGauss(double f, double bt, double* outRe, double* outIm) {
  // 2^(-f^2 / (2 BT^2)): 1/sqrt(2) at f = BT; 0.8325546111576977 = sqrt(ln 2).
  const double a = f * 0.8325546111576977 / (bt * 1.4142135623730951);
  *outRe = std::exp(-a * a);
  *outIm = 0.0;
}

bool fspParameterIsNumber(double parameter) { return !std::isnan(parameter); }
bool fspParameterIsPositive(double parameter) { return parameter > 0; }

}  // namespace fsp
