// The CDMA conditioning layer's settings, filter slots and block filter on
// the copy's family-A framework.

#include <cmath>
#include <cstring>

#include "cdma_conditioning_state.h"
#include "conditioning/family_a.h"

namespace fsp::cdma {

namespace {

ConditioningState state;

constexpr int32_t kSmallGrid = 256;
constexpr const char* kEqualizerSuffix = "+Equalizer";
constexpr const char* kEqualizerRow = "equalizer";

const ShapeRow* FindRow(const char* name) {
  if (name == nullptr) return nullptr;
  for (const ShapeRow* row = kLibraryConfig.shapes; row->name != nullptr; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

// Evaluates a by-bin shape on the grid: bin k at +k df, bin N - k at -k df,
// the Nyquist bin at -(N/2) df, with df = T / (dt N) chip rates.
void FillByBin(const FilterSlot& slot, int32_t n, double* re, double* im) {
  const double df = slot.symbolPeriod / (slot.samplingInterval * n);
  const FspShapeFunction shape = slot.row->shape;
  shape(0.0, slot.parameter, &re[0], &im[0]);
  for (int32_t k = 1; k < n / 2; ++k) {
    shape(k * df, slot.parameter, &re[k], &im[k]);
    shape(-k * df, slot.parameter, &re[n - k], &im[n - k]);
  }
  shape(-(n / 2) * df, slot.parameter, &re[n / 2], &im[n / 2]);
}

// Builds a slot's response for the current T, dt and grid (1024 when none
// is set yet): a rebuild after a grid change takes the T and dt in force.
void FillSlot(FilterSlot& slot) {
  if (state.grid == 0) state.grid = kMaxGrid;
  slot.symbolPeriod = state.symbolPeriod;
  slot.samplingInterval = state.samplingInterval;
  slot.enabled = true;
  if (slot.row->fill != nullptr) {
    slot.row->fill(ResponseGrid{state.grid, slot.symbolPeriod, slot.samplingInterval}, slot.parameter, slot.re,
                   slot.im);
  } else {
    FillByBin(slot, state.grid, slot.re, slot.im);
  }
  ++state.responseFills;
}

// Installs the product of the enabled slots, each conjugated where its row
// says, as family A's filter table; none enabled: family A filters nothing.
void InstallProduct() {
  const int32_t n = state.grid;
  bool any = false;
  for (const FilterSlot& slot : state.slots) {
    if (!slot.enabled) continue;
    if (!any) {
      const double sign = slot.row->conjugate ? -1.0 : 1.0;
      for (int32_t k = 0; k < n; ++k) {
        state.productRe[k] = slot.re[k];
        state.productIm[k] = sign * slot.im[k];
      }
      any = true;
    } else {
      fspMultiplyTableMode(state.productRe, state.productIm, slot.re, slot.im, n, slot.row->conjugate ? 1 : 0);
    }
  }
  if (any) {
    fsp::fspInstallFilterTable(state.productRe, state.productIm, n);
  } else {
    fsp::fspDisableFilter();
  }
}

void ClearSlot(FilterSlot& slot) {
  slot.row = nullptr;
  slot.enabled = false;
}

int32_t BuildSlot(const char* name, double parameter, FilterSlot& slot) {
  if (!state.slotsCleared) {
    ClearSlot(state.slots[0]);
    ClearSlot(state.slots[1]);
    state.slotsCleared = true;
  }
  if (name == nullptr) {
    if (slot.enabled) FillSlot(slot);
    return 0;
  }
  const ShapeRow* row = FindRow(name);
  if (row == nullptr) {
    ClearSlot(slot);
    return -1;
  }
  if (slot.row == row && slot.parameter == parameter && slot.symbolPeriod == state.symbolPeriod &&
      slot.samplingInterval == state.samplingInterval) {
    return 0;
  }
  slot.row = row;
  slot.parameter = parameter;
  FillSlot(slot);
  return 0;
}

}  // namespace

ConditioningState& State() { return state; }

int32_t SetSamplingInterval(double interval) {
  state.samplingInterval = interval;
  return 0;
}

int32_t SetSymbolRate(double rate) {
  if (!(rate > 0)) return -1;
  state.symbolPeriod = 1.0 / rate;
  return 0;
}

int32_t fspBuildCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n) {
  if (n != kMaxGrid && n != kSmallGrid) return -1;
  const bool newGrid = n != state.grid;
  // Family A drops an installed filter table when its grid changes.
  if (fsp::fspBuildCorrectionTable(gainDb, phaseDeg, n) != 0) return -1;
  if (newGrid) {
    state.grid = n;
    BuildSlot(nullptr, 0.0, state.slots[0]);
    BuildSlot(nullptr, 0.0, state.slots[1]);
    InstallProduct();
  }
  return 0;
}

int32_t fspBuildFilterTable(const char* name, double parameter, int32_t slot) {
  if (slot != 1 && slot != 2) return -1;
  const int64_t fillsBefore = state.responseFills;
  const int32_t result = BuildSlot(name, parameter, state.slots[slot - 1]);
  if (state.responseFills != fillsBefore || result != 0) InstallProduct();
  return result;
}

int32_t SwitchMeasurementFilter(const char* name, double parameter) {
  char base[kMaxNameLength + 1] = {};
  if (name != nullptr) std::strncpy(base, name, kMaxNameLength);
  if (char* suffix = std::strstr(base, kEqualizerSuffix)) {
    fspBuildFilterTable(kEqualizerRow, 0.0, 1);
    *suffix = '\0';
    state.delayCorrectionNs = kEqualizerDelayNs;
  } else {
    fspBuildFilterTable("None", 0.0, 1);  // no row has this name: slot 1 off
    state.delayCorrectionNs = 0.0;
  }
  return fspBuildFilterTable(base, parameter, 2);
}

int32_t SetMeasurementFilter(const char* name, double parameter) {
  if (kLibraryConfig.keepsMeasurementFilter) {
    std::memset(state.keptName, 0, sizeof state.keptName);
    if (name != nullptr) std::strncpy(state.keptName, name, kMaxNameLength);
    state.keptParameter = parameter;
    state.filterKept = true;
  }
  return SwitchMeasurementFilter(name, parameter);
}

int32_t RestoreMeasurementFilter() {
  if (!state.filterKept) return -1;
  return SwitchMeasurementFilter(state.keptName, state.keptParameter);
}

int32_t fspFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n, double* outRe,
                        double* outIm) {
  if (phases > kMaxPhases) return -1;
  if (state.grid == 0) {
    fspBuildCorrectionTable(nullptr, nullptr, kMaxGrid);
    if (n < state.grid) return 0;
  }
  return fsp::fspFilterBlocks(re, im, flags, phases, n, outRe, outIm);
}

double SamplingInterval() { return state.samplingInterval; }
double SymbolPeriod() { return state.symbolPeriod; }
int32_t GridSize() { return state.grid; }
double DelayCorrectionNs() { return state.delayCorrectionNs; }

}  // namespace fsp::cdma
