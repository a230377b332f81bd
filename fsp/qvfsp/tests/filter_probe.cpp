// Probe entries for the filter layer: the filter records and user filters,
// the build rule on a record of the probe's own, the shapes of the table and
// the measurement filtering.

#include <cstdint>
#include <cstring>

#include "conditioning/filter_layer.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

fsp::FspFilterState ownRecord{};

const fsp::FspFilterState* Record(int32_t which) {
  switch (which) {
    case 0: return &fsp::fspMeasurementFilterRecord();
    case 1: return &fsp::fspReferenceFilterRecord();
    case 2: return &fsp::fspSpreadReferenceRecord();
    default: return &ownRecord;
  }
}

}  // namespace

// Record `which` (0 measurement, 1 reference, 2 spread copy, 3 the probe's
// own): its row name into `name`, samples per symbol, parameter and
// response; 1 when a row is selected, else 0.
PROBE_EXPORT int32_t probeFilterRecord(int32_t which, char* name, int32_t room, double* samplesPerSymbol,
                                       double* parameter, double* re, double* im) {
  const fsp::FspFilterState* record = Record(which);
  std::strncpy(name, record->shape != nullptr ? record->shape->name : "", room - 1);
  name[room - 1] = '\0';
  *samplesPerSymbol = record->samplesPerSymbol;
  *parameter = record->parameter;
  std::memcpy(re, record->responseRe, sizeof record->responseRe);
  std::memcpy(im, record->responseIm, sizeof record->responseIm);
  return record->shape != nullptr ? 1 : 0;
}

// The build rule on the probe's own record: 1 rebuilt, 0 unchanged, -1.
PROBE_EXPORT int32_t probeBuildOwnRecord(const char* name, double parameter, double samplesPerSymbol) {
  return fsp::fspBuildLibraryFilterResponse(name, parameter, samplesPerSymbol, ownRecord);
}

// A user filter: its count, taps, tap rate and centroid.
PROBE_EXPORT int32_t probeUserFilter(int32_t reference, double* re, double* im, double* rate, double* centroid) {
  const fsp::FspUserFilter& user = fsp::fspUserFilterRecord(reference != 0);
  std::memcpy(re, user.tapsRe, sizeof user.tapsRe);
  std::memcpy(im, user.tapsIm, sizeof user.tapsIm);
  *rate = user.rate;
  *centroid = user.centroid;
  return user.count;
}

// The shape of a table row at x: 0, or -1 for a name not in the table or a
// row without a shape function.
PROBE_EXPORT int32_t probeShape(const char* name, double x, double parameter, double* re, double* im) {
  for (const fsp::FspShapeRow* row = fsp::kFspLibraryShapes; row->entry.name != nullptr; ++row) {
    if (std::strcmp(row->entry.name, name) != 0) continue;
    if (row->entry.shape == nullptr) return -1;
    row->entry.shape(x, parameter, re, im);
    return 0;
  }
  return -1;
}

// The measurement filtering of a record.
PROBE_EXPORT int32_t probeMeasurementFilter(double* i, double* q, int32_t flags, int32_t phases, int32_t n,
                                            double* outI, double* outQ) {
  return fsp::fspMeasurementFilterCore(i, q, flags, phases, n, outI, outQ);
}

// The spread-reference flag (the waveform entries: waveform_probe_entries.cpp).
PROBE_EXPORT int32_t probeUseSpreadReference(int32_t flag) { return fsp::fspUseSpreadReference(flag); }
