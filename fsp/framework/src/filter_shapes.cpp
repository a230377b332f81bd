// The measurement filter: the shape table, the three shapes and the
// response on the grid.

#include "fsp/conditioning.h"
#include "fsp/fft_ipp.h"

#include <cmath>
#include <cstring>

namespace {

bool DefinedFor(double parameter) { return !std::isnan(parameter); }
bool Positive(double parameter) { return parameter > 0; }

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

const FspFilterShapeEntry kFspFilterShapes[] = {
    {"root nyquist", fspShapeRootNyquist, DefinedFor},
    {"nyquist", fspShapeNyquist, DefinedFor},
    {"gauss", fspShapeGauss, Positive},
    {nullptr, nullptr, nullptr},
};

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

int32_t fspBuildFilterResponse(const char* name, double parameter, double samplesPerSymbol, FspFilterState* state) {
  if (state == nullptr) return -1;
  const FspFilterShapeEntry* row = state->shape;
  if (name != nullptr) {
    row = nullptr;
    for (const FspFilterShapeEntry* r = kFspFilterShapes; r->name != nullptr; ++r) {
      if (std::strcmp(r->name, name) == 0) {
        row = r;
        break;
      }
    }
    if (row == nullptr) {
      state->shape = nullptr;
      return -1;
    }
    if (row->acceptsParameter != nullptr && !row->acceptsParameter(parameter)) return -1;
    if (row == state->shape && parameter == state->parameter && samplesPerSymbol == state->samplesPerSymbol) return 0;
  } else {
    if (row == nullptr || samplesPerSymbol == state->samplesPerSymbol) return 0;
    parameter = state->parameter;
  }

  // The response on the grid, then cut to the lags -512 .. 511.
  double re[kFspGridSize], im[kFspGridSize];
  const double d = samplesPerSymbol / kFspGridSize;
  row->shape(0.0, parameter, &re[0], &im[0]);
  for (int k = 1; k < kFspGridSize / 2; ++k) {
    row->shape(k * d, parameter, &re[k], &im[k]);
    row->shape(-k * d, parameter, &re[kFspGridSize - k], &im[kFspGridSize - k]);
  }
  re[kFspGridSize / 2] = im[kFspGridSize / 2] = 0.0;
  if (fspFftIppInPlace(-kFspGridSize, re, im) != 0) return -1;
  for (int k = kFspBlockMargin; k < kFspGridSize - kFspBlockMargin; ++k) re[k] = im[k] = 0.0;
  if (fspFftIppInPlace(kFspGridSize, re, im) != 0) return -1;

  std::memcpy(state->responseRe, re, sizeof re);
  std::memcpy(state->responseIm, im, sizeof im);
  state->shape = row;
  state->parameter = parameter;
  state->samplesPerSymbol = samplesPerSymbol;
  return 1;
}

int32_t fspSelectFilter(const char* name, double parameter) { return fspUpdateFilter(name ? name : "", parameter); }

int32_t fspUpdateFilter(const char* name, double parameter) {
  FspConditioningState& state = fspConditioningState();
  if (!(state.samplingInterval > 0) || !(state.symbolPeriod > 0)) return -1;
  const int32_t result =
      fspBuildFilterResponse(name, parameter, state.symbolPeriod / state.samplingInterval, &state.filter);
  return result < 0 ? result : 0;
}
