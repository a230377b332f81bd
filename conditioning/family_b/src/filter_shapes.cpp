// The measurement filter: the shape table and the response on the grid.

#include "conditioning_state.h"
#include "conditioning/conditioning.h"

#include <cstring>

namespace fsp {

namespace {

// The response of a shape on the grid, its centre moved to centreBin, then
// cut to the lags -512 .. 511; stored in the state with what it was built
// from. 0, or -1 when a transform fails (state unchanged).
// Stores a built response in the state with what it was built from.
void Store(const FspFilterShapeEntry* row, double parameter, double samplesPerSymbol, const double* re,
           const double* im, FspFilterState* state) {
  // Reached only once every transform has succeeded, so the arrays and the three fields below
  // change together. fspBuildFilterResponse compares those fields to decide whether the arrays are
  // still current.
  std::memcpy(state->responseRe, re, sizeof state->responseRe);
  std::memcpy(state->responseIm, im, sizeof state->responseIm);
  state->shape = row;
  state->parameter = parameter;
  state->samplesPerSymbol = samplesPerSymbol;
}

// The impulse response of a shape given over time in symbols: lag k at
// t = k / samplesPerSymbol for k = -512 .. 512, scaled by 2048 / samples per
// symbol so that its spectrum on the grid has the shape's area in symbols.
void SampleOverTime(const FspFilterShapeEntry* row, double parameter, double samplesPerSymbol, double* re,
                    double* im) {
  const double scale = kFspGridSize / samplesPerSymbol;
  // Only lags -512 .. 512 are written below; the cells between them must be zero before the
  // transform.
  for (int k = 0; k < kFspGridSize; ++k) re[k] = im[k] = 0.0;
  row->shape(0.0, parameter, &re[0], &im[0]);
  for (int k = 1; k <= kFspBlockMargin; ++k) {
    row->shape(k / samplesPerSymbol, parameter, &re[k], &im[k]);
    // Negative lags wrap to the top of the grid: lag -1 goes to cell 2047, lag -512 to cell 1536.
    row->shape(-k / samplesPerSymbol, parameter, &re[kFspGridSize - k], &im[kFspGridSize - k]);
  }
  for (int k = 0; k < kFspGridSize; ++k) {
    re[k] *= scale;
    im[k] *= scale;
  }
}

// Samples the shape over frequency, rotates it to the centre, goes to lags for the cut and comes
// back. It works in local arrays, so a failed transform leaves the state alone.
int32_t BuildResponse(const FspFilterShapeEntry* row, double parameter, double samplesPerSymbol, int32_t centreBin,
                      FspFilterState* state) {
  double shape[kFspGridSize][2];
  // Bin spacing in symbol rates: at 4 samples per symbol d = 4 / 2048, so bin 256 is f = 0.5.
  const double d = samplesPerSymbol / kFspGridSize;
  row->shape(0.0, parameter, &shape[0][0], &shape[0][1]);
  for (int k = 1; k < kFspGridSize / 2; ++k) {
    row->shape(k * d, parameter, &shape[k][0], &shape[k][1]);
    row->shape(-k * d, parameter, &shape[kFspGridSize - k][0], &shape[kFspGridSize - k][1]);
  }
  // Bin 1024 stands for both the highest positive and the lowest negative frequency, so it takes
  // neither value.
  shape[kFspGridSize / 2][0] = shape[kFspGridSize / 2][1] = 0.0;

  double re[kFspGridSize], im[kFspGridSize];
  // The remainder of a negative number is negative in C++, hence the second step: centre -3 gives
  // shift 2045.
  const int32_t shift = ((centreBin % kFspGridSize) + kFspGridSize) % kFspGridSize;
  for (int k = 0; k < kFspGridSize; ++k) {
    re[(k + shift) % kFspGridSize] = shape[k][0];
    im[(k + shift) % kFspGridSize] = shape[k][1];
  }
  if (fspTransformInPlace(-kFspGridSize, re, im) != 0) return -1;
  // Clears cells 512 .. 1535. The 1024 lags left, convolved with a block of 1024 samples, span
  // 2047 points and so do not wrap round the 2048-point grid.
  for (int k = kFspBlockMargin; k < kFspGridSize - kFspBlockMargin; ++k) re[k] = im[k] = 0.0;
  if (fspTransformInPlace(kFspGridSize, re, im) != 0) return -1;

  Store(row, parameter, samplesPerSymbol, re, im, state);
  return 0;
}

}  // namespace

// The row of nulls ends the search in fspFindShape. Gauss divides by its parameter and so needs a
// positive one; the nyquist shapes also take 0.
const FspFilterShapeEntry kFspFilterShapes[] = {
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"gauss", fspShapeGauss, fspParameterIsPositive},
    {nullptr, nullptr, nullptr},
};

int32_t fspBuildFilterResponse(const char* name, double parameter, double samplesPerSymbol, FspFilterState* state) {
  return fspBuildFilterResponse(kFspFilterShapes, name, parameter, samplesPerSymbol, state);
}

// Returns 1 after a rebuild, 0 when there was nothing to do, -1 on refusal or failure. A null name
// means the shape and parameter already in the state.
int32_t fspBuildFilterResponse(const FspFilterShapeEntry* shapes, const char* name, double parameter,
                               double samplesPerSymbol, FspFilterState* state) {
  if (state == nullptr || shapes == nullptr) return -1;
  const FspFilterShapeEntry* row = state->shape;
  if (name != nullptr) {
    row = fspFindShape(shapes, name);
    if (row == nullptr) {
      // An unknown name switches the filter off, because block processing treats a null shape as
      // no filter. A refused parameter, below, leaves the old filter in place.
      state->shape = nullptr;
      return -1;
    }
    if (row->acceptsParameter != nullptr && !row->acceptsParameter(parameter)) return -1;
    if (row == state->shape && parameter == state->parameter && samplesPerSymbol == state->samplesPerSymbol) return 0;
  } else {
    if (row == nullptr || samplesPerSymbol == state->samplesPerSymbol) return 0;
    // The caller's parameter is ignored here; only the samples per symbol can have changed.
    parameter = state->parameter;
  }

  if (BuildResponse(row, parameter, samplesPerSymbol, 0, state) != 0) return -1;
  return 1;
}

int32_t fspBuildShapeResponse(const FspFilterShapeEntry* row, double parameter, double samplesPerSymbol,
                              bool overTime, FspFilterState* state) {
  // Written as a negation so that NaN is refused too.
  if (row == nullptr || row->shape == nullptr || state == nullptr || !(samplesPerSymbol > 0)) return -1;
  if (!overTime) return BuildResponse(row, parameter, samplesPerSymbol, 0, state);
  double re[kFspGridSize], im[kFspGridSize];
  SampleOverTime(row, parameter, samplesPerSymbol, re, im);
  // The same cut as in BuildResponse: lag 512, sampled above, is dropped, while lag -512 stays.
  for (int k = kFspBlockMargin; k < kFspGridSize - kFspBlockMargin; ++k) re[k] = im[k] = 0.0;
  if (fspTransformInPlace(kFspGridSize, re, im) != 0) return -1;
  Store(row, parameter, samplesPerSymbol, re, im, state);
  return 0;
}

// Rebuilds on each accepted call without comparing with the state, and an unknown name leaves the
// state as it was.
int32_t fspBuildCentredFilterResponse(const char* name, double parameter, double samplesPerSymbol,
                                      int32_t centreBin, FspFilterState* state) {
  const FspFilterShapeEntry* row = fspFindShape(kFspFilterShapes, name);
  if (state == nullptr || row == nullptr) return -1;
  if (row->acceptsParameter != nullptr && !row->acceptsParameter(parameter)) return -1;
  return BuildResponse(row, parameter, samplesPerSymbol, centreBin, state);
}

// fspUpdateFilter reads a null name as a request to keep the current shape, so null is replaced
// before the call.
int32_t fspSelectFilter(const char* name, double parameter) { return fspUpdateFilter(name ? name : "", parameter); }

int32_t fspUpdateFilter(const char* name, double parameter) {
  FspConditioningState& state = fspConditioningState();
  if (!(state.samplingInterval > 0) || !(state.symbolPeriod > 0)) return -1;
  const int32_t result =
      fspBuildFilterResponse(name, parameter, state.symbolPeriod / state.samplingInterval, &state.filter);
  // Folds "rebuilt" (1) and "nothing to do" (0) into 0.
  return result < 0 ? result : 0;
}

}  // namespace fsp
