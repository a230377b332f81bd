// The measurement and reference filters, the user-defined filters and the
// spread copy of the reference filter.

#include "conditioning/filter_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>


namespace fsp {

namespace {

// Keeps the measurement filter, the reference filter and its spread copy in one static object that
// the functions here share. An update points layer.current at the matching user taps, then lets
// fspBuildLibraryFilterResponse rebuild the record if needed. The reference path goes on to scale
// a rebuilt response and derive the spread copy from it. Both sampling rates must be stored before
// an update, and user taps before the shape that reads them is selected.
constexpr int32_t kSpreadSide = 16;  // positions each side of the centre
constexpr int32_t kSpreadPositions = 2 * kSpreadSide + 1;
// The least samples per symbol of the reference filter (a copy's setting).
constexpr double kMinReferenceSamplesPerSymbol = FSP_LAYER_REFERENCE_MIN_SAMPLES;

struct FilterLayer {
  FspFilterState measurement;
  FspFilterState reference;
  FspFilterState spread;
  FspUserFilter userMeasurement;
  FspUserFilter userReference;
  const FspUserFilter* current;
  int32_t spreadReference;
  double spreadWidth;  // width the shift table was made for; 0 for none
  double shiftCos[kFspGridSize];
  double shiftSin[kFspGridSize];
};
constinit FilterLayer layer{};

const FspShapeRow* FindRow(const char* name) {
  for (const FspShapeRow* row = kFspLibraryShapes; row->entry.name != nullptr; ++row) {
    if (std::strcmp(row->entry.name, name) == 0) return row;
  }
  return nullptr;
}

// A record holds only the address of a row's entry, so the row with its kind bits is found again
// by comparing addresses. A null entry matches no row.
const FspShapeRow* RowOf(const FspFilterShapeEntry* entry) {
  for (const FspShapeRow* row = kFspLibraryShapes; row->entry.name != nullptr; ++row) {
    if (&row->entry == entry) return row;
  }
  return nullptr;
}

bool RatesSet() { return fspSamplingInterval() > 0 && fspSymbolPeriod() > 0; }

const char* SelectedName(const FspFilterState& record) {
  return record.shape != nullptr ? record.shape->name : nullptr;
}

}  // namespace

int32_t fspBuildLibraryFilterResponse(const char* name, double parameter, double samplesPerSymbol,
                                      FspFilterState& record) {
  const FspShapeRow* row = nullptr;
  if (name != nullptr) {
    row = FindRow(name);
    if (row == nullptr) {
      // Only the selection is cleared; the old response stays in the record but no longer counts
      // as selected.
      record.shape = nullptr;
      return -1;
    }
    if (row->entry.acceptsParameter != nullptr && !row->entry.acceptsParameter(parameter)) return -1;
    // A row that reads user taps is rebuilt on every call by name, because the record has no trace
    // of which taps it was built from.
    if ((row->kind & kFspShapeReadsUserFilter) != 0) {
      // No user taps yet: nothing changes, not even the selection.
      if (layer.current == nullptr || layer.current->count < 1) return 0;
    } else if (&row->entry == record.shape && parameter == record.parameter &&
               samplesPerSymbol == record.samplesPerSymbol) {
      return 0;
    }
  } else {
    row = RowOf(record.shape);
    // A refresh looks at the samples per symbol alone, so new user taps take effect through a call
    // by name, not through this path.
    if (row == nullptr || samplesPerSymbol == record.samplesPerSymbol) return 0;
    parameter = record.parameter;
  }

  if (row->entry.shape == nullptr) {
    // A unit response: the filter passes the signal unchanged.
    std::fill(std::begin(record.responseRe), std::end(record.responseRe), 1.0);
    std::fill(std::begin(record.responseIm), std::end(record.responseIm), 0.0);
    record.shape = &row->entry;
    record.parameter = parameter;
    record.samplesPerSymbol = samplesPerSymbol;
    // Returns 0 although the record was written, so that fspUpdateReferenceFilter does not scale
    // the unit response.
    return 0;
  }
  const bool overTime = (row->kind & kFspShapeOverTime) != 0;
  if (fspBuildShapeResponse(&row->entry, parameter, samplesPerSymbol, overTime, &record) != 0) return -1;
  return 1;
}

void fspSpreadFilterResponse(double* re, double* im, double width) {
  if (width != layer.spreadWidth) {
    // The angle stands for a shift of width / 33 samples on the 2048-point grid. At 16 samples per
    // symbol that is about 0.485 samples, and the 33 positions reach about 7.76 samples to each
    // side.
    fspMakeShiftTable(layer.shiftCos, layer.shiftSin, width * 2.0 * M_PI / (kSpreadPositions * kFspGridSize));
    layer.spreadWidth = width;
  }
  for (int32_t k = 0; k < kFspGridSize; ++k) {
    // H times the mean of T^m for m = -16 .. 16, T the shift of this bin;
    // T^m + conj(T)^m is real, so the factor is real.
    const double c = layer.shiftCos[k], s = layer.shiftSin[k];
    double sum = 1.0;
    double powRe = 1.0, powIm = 0.0;
    for (int32_t m = 1; m <= kSpreadSide; ++m) {
      // Held in a temporary because the next line still needs the old powRe.
      const double nextRe = powRe * c - powIm * s;
      powIm = powRe * s + powIm * c;
      powRe = nextRe;
      sum += 2.0 * powRe;
    }
    re[k] *= sum / kSpreadPositions;
    im[k] *= sum / kSpreadPositions;
  }
}

int32_t fspSelectMeasurementFilter(const char* name, double parameter) {
  // A null name becomes a lookup by name here, since fspUpdateMeasurementFilter takes null as a
  // request to refresh the selected filter.
  return fspUpdateMeasurementFilter(name != nullptr ? name : "", parameter);
}

int32_t fspUpdateMeasurementFilter(const char* name, double parameter) {
  if (!RatesSet()) return -1;
  // Set before the build, because fspShapeUser fetches its taps through fspCurrentUserFilter while
  // the response is computed.
  layer.current = &layer.userMeasurement;
  const int32_t result = fspBuildLibraryFilterResponse(name, parameter, fspSymbolPeriod() / fspSamplingInterval(),
                                                       layer.measurement);
  return result < 0 ? -1 : 0;
}

int32_t fspUpdateReferenceFilter(const char* name, double parameter) {
  if (!RatesSet()) return -1;
  // Rounding up gives the whole number of samples per symbol that the symbol grid of the waveform
  // routines needs. With a least value of 16, a ratio of 3.3 becomes 16 and a ratio of 20.2
  // becomes 21.
  const double samplesPerSymbol =
      std::max(kMinReferenceSamplesPerSymbol, std::ceil(fspSymbolPeriod() / fspSamplingInterval()));
  layer.current = &layer.userReference;
  const int32_t result = fspBuildLibraryFilterResponse(name, parameter, samplesPerSymbol, layer.reference);
  // Copied even when the build fails, so a cleared selection shows in both records whichever one
  // fspWaveformRecord returns.
  layer.spread.shape = layer.reference.shape;
  if (result <= 0) {
    // A unit response is its own spread copy.
    const FspShapeRow* row = RowOf(layer.reference.shape);
    if (result == 0 && row != nullptr && row->entry.shape == nullptr) layer.spread = layer.reference;
    return result;
  }
  // Makes up for the L - 1 zeros laid after each symbol: at L = 16, constant symbols of 1 average
  // 1/16 on the grid. This runs only after a rebuild, as an unchanged response already carries the
  // factor, and before the copy, so that the spread record has it too.
  for (int32_t k = 0; k < kFspGridSize; ++k) {
    layer.reference.responseRe[k] *= samplesPerSymbol;
    layer.reference.responseIm[k] *= samplesPerSymbol;
  }
  layer.spread = layer.reference;
  fspSpreadFilterResponse(layer.spread.responseRe, layer.spread.responseIm, layer.spread.samplesPerSymbol);
  return 0;
}

int32_t fspUseSpreadReference(int32_t flag) {
  layer.spreadReference = flag;
  return 0;
}

const FspFilterState& fspMeasurementFilterRecord() { return layer.measurement; }
const FspFilterState& fspReferenceFilterRecord() { return layer.reference; }
const FspFilterState& fspSpreadReferenceRecord() { return layer.spread; }
const FspUserFilter& fspUserFilterRecord(bool reference) {
  return reference ? layer.userReference : layer.userMeasurement;
}
const FspUserFilter* fspCurrentUserFilter() { return layer.current; }
const FspFilterState& fspWaveformRecord() { return layer.spreadReference != 0 ? layer.spread : layer.reference; }

int32_t fspMeasurementFilterCore(double* i, double* q, int32_t flags, int32_t phases, int32_t n, double* outI,
                                 double* outQ) {
  if ((flags & kFspWriteBack) == 0 && phases < 1) return 0;
  // The null name refreshes the selected filter for the stored rates. If a rate is missing, the
  // record stays as it was.
  fspUpdateMeasurementFilter(nullptr, 0.0);
  const FspFilterState* filter = (flags & kFspApplyFilter) != 0 ? &layer.measurement : nullptr;
  // The filter bit is not passed on, because the filter pointer, null for none, already carries
  // that choice.
  return fspOverlapProcessBlocks(i, q, flags & (kFspApplyCorrection | kFspWriteBack), phases, filter, n, outI, outQ);
}

// --- The hand-over points of the filter layer ---

int32_t fspSelectReferenceFilter(const char* name, double parameter) {
  return fspUpdateReferenceFilter(name != nullptr ? name : "", parameter);
}

const char* fspReferenceFilterName() { return SelectedName(layer.reference); }
const char* fspMeasurementFilterName() { return SelectedName(layer.measurement); }

int32_t fspSetUserFilter(bool reference, const double* tapsI, const double* tapsQ, double rate, int32_t n) {
  if (n < 1 || n > kFspUserTapsMax || !(rate > 0) || tapsI == nullptr) return -1;
  // The product factor * n never exceeds the 2048 places of the tap arrays: 100 taps give factor
  // 20 and 2000 taps, 1024 taps give factor 2 and 2048.
  const int32_t factor = std::max(2, kFspGridSize / n);
  // Interpolated factor-fold by the block loop without filter or correction.
  double inI[kFspUserTapsMax], inQ[kFspUserTapsMax];
  std::copy(tapsI, tapsI + n, inI);
  if (tapsQ != nullptr) {
    std::copy(tapsQ, tapsQ + n, inQ);
  } else {
    std::fill(inQ, inQ + n, 0.0);
  }
  static double outI[kFspGridSize], outQ[kFspGridSize];
  // The stored filter is written only after this succeeds, so a failure leaves the earlier taps in
  // place.
  if (fspOverlapProcessBlocks(inI, inQ, kFspSkipBlockCheck, factor, nullptr, n, outI, outQ) != 0) return -1;

  FspUserFilter& user = reference ? layer.userReference : layer.userMeasurement;
  const int32_t count = factor * n;
  double energy = 0.0, moment = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double e = outI[k] * outI[k] + outQ[k] * outQ[k];
    energy += e;
    moment += k * e;
  }
  std::copy(outI, outI + count, user.tapsRe);
  std::copy(outQ, outQ + count, user.tapsIm);
  // Rate and count grow by the same factor, so the length in symbols is kept: 100 taps at 4 per
  // symbol become 2000 at 80, still 25 symbols.
  user.rate = factor * rate;
  // The energy-weighted mean index, which fspShapeUser places at time 0. Energies 1, 2, 1 give 4 /
  // 4 = 1; taps without energy give 0.
  user.centroid = energy > 0 ? moment / energy : 0.0;
  user.count = count;
  return 0;
}

}  // namespace fsp
