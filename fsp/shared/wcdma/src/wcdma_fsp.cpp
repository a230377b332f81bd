// The fsp settings and conditioning of the W-CDMA libraries (see wcdma_fsp.h).

#include "fsp/shared/wcdma/wcdma_fsp.h"

#include <cstring>

#include "conditioning/filter_shapes.h"

namespace fsp::wcdma {

const FspFilterShapeEntry kWcdmaFilterShapes[] = {
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {nullptr, nullptr, nullptr},
};

namespace {

struct FilterSelection {
  const FspFilterShapeEntry* shape;  // the selected filter; null when disabled
  double parameter;
  int32_t builds;
};

FilterSelection gFilter;

FspSettings& Settings() { return wcdmaFspSettings(); }

// Brings an enabled filter to the current rates; -1 when they do not allow
// it (the table is then left as it was).
int32_t RefreshFilter() {
  if (gFilter.shape == nullptr) return 0;
  const int32_t built =
      fspBuildFilterTable(gFilter.shape, gFilter.parameter, Settings().samplingInterval, Settings().chipPeriod);
  if (built == 1) ++gFilter.builds;
  return built < 0 ? -1 : 0;
}

// Stores a name of up to 63 characters; -1 for a longer one.
int32_t StoreName(char (&room)[kNameRoom], const char* name) {
  const size_t length = strnlen(name, kNameRoom);
  if (length >= kNameRoom) return -1;
  std::memcpy(room, name, length);
  room[length] = '\0';
  return 0;
}

}  // namespace

int32_t setSamplingInterval(double interval) {
  Settings().samplingInterval = interval;
  RefreshFilter();
  return 0;
}

int32_t setSymbolRate(double rate) {
  if (!(rate > 0.0)) return -1;
  Settings().chipPeriod = 1.0 / rate;
  RefreshFilter();
  return 0;
}

int32_t setCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return fspBuildCorrectionTable(amplitudeDb, phaseDeg, n);
}

int32_t setMeasurementFilter(const char* name, double parameter) {
  if (!(Settings().samplingInterval > 0.0) || !(Settings().chipPeriod > 0.0)) return -1;
  const FspFilterShapeEntry* shape = fspFindShape(kWcdmaFilterShapes, name != nullptr ? name : "");
  const int32_t built =
      shape != nullptr ? fspBuildFilterTable(shape, parameter, Settings().samplingInterval, Settings().chipPeriod)
                       : -1;
  if (built < 0) {
    fspDisableFilter();
    gFilter.shape = nullptr;
    return -1;
  }
  if (built == 1) ++gFilter.builds;
  gFilter.shape = shape;
  gFilter.parameter = parameter;
  return 0;
}

int32_t setReferenceFilter(const char* name, double parameter) {
  if (name == nullptr) {
    Settings().referenceFilter[0] = '\0';
    return 0;
  }
  if (StoreName(Settings().referenceFilter, name) != 0) return -1;
  Settings().referenceFilterParameter = parameter;
  return 0;
}

int32_t setModulationType(const char* name) {
  return name != nullptr ? StoreName(Settings().modulationType, name) : -1;
}

int32_t setFrequencyError(double error) {
  Settings().frequencyError = error;
  return 0;
}

int32_t setMaximumFrequencyError(double error) {
  Settings().maximumFrequencyError = error >= 0.0 ? error : 0.0;
  return 0;
}

int32_t deliverZero(double* out) {
  if (out == nullptr) return -1;
  *out = 0.0;
  return 0;
}

int32_t deliverOriginOffset(double* offsetI, double* offsetQ) {
  if (offsetI == nullptr || offsetQ == nullptr) return -1;
  *offsetI = Settings().originOffsetI;
  *offsetQ = Settings().originOffsetQ;
  return 0;
}

int32_t conditionSamples(double* i, double* q, int32_t n, int32_t flags, int32_t phases, double* outI,
                         double* outQ) {
  if ((flags & kFspAFilter) != 0 && RefreshFilter() != 0) return -1;
  return fspFilterBlocks(i, q, flags, phases, n, outI, outQ);
}

int32_t interpolateIQ(const double* srcI, const double* srcQ, double x, int32_t phases, double* outI,
                      double* outQ) {
  const double b = phases > 1 ? x * phases : x;
  const int32_t k = static_cast<int32_t>(b);
  const double f = b - k;
  *outI = (1.0 - f) * srcI[k] + f * srcI[k + 1];
  *outQ = (1.0 - f) * srcQ[k] + f * srcQ[k + 1];
  return k;
}

void resampleChips(const double* srcI, const double* srcQ, double x, double samplesPerChip, int32_t phases,
                   int32_t count, double* outI, double* outQ) {
  for (int32_t c = 0; c < count; ++c) interpolateIQ(srcI, srcQ, x + c * samplesPerChip, phases, outI + c, outQ + c);
}

int32_t measurementFilterBuilds() { return gFilter.builds; }

}  // namespace fsp::wcdma
