// The measurement filter: the shape table and the response on the grid.

#include "fsp/conditioning.h"

#include <cstring>

const FspFilterShapeEntry kFspFilterShapes[] = {
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"gauss", fspShapeGauss, fspParameterIsPositive},
    {nullptr, nullptr, nullptr},
};

int32_t fspBuildFilterResponse(const char* name, double parameter, double samplesPerSymbol, FspFilterState* state) {
  if (state == nullptr) return -1;
  const FspFilterShapeEntry* row = state->shape;
  if (name != nullptr) {
    row = fspFindShape(kFspFilterShapes, name);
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
  if (fspTransformInPlace(-kFspGridSize, re, im) != 0) return -1;
  for (int k = kFspBlockMargin; k < kFspGridSize - kFspBlockMargin; ++k) re[k] = im[k] = 0.0;
  if (fspTransformInPlace(kFspGridSize, re, im) != 0) return -1;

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
