// The GMSK library's settings and results.

#include "gmsk_state.h"

#include "conditioning/family_a.h"
#include "tavik/c_export.h"

namespace fsp::gmsk {

namespace {
Settings settings;
MeasurementFilter filter;
Results results;

// The measurement-filter shapes of the GSM builds.
const FspFilterShapeEntry kShapes[] = {
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"rect", fspShapeRect, fspParameterIsNumber},
    {nullptr, nullptr, nullptr},
};
}  // namespace

Settings& GmskSettings() { return settings; }
MeasurementFilter& GmskFilter() { return filter; }
Results& GmskResults() { return results; }

int32_t SelectMeasurementFilter(const char* name, double parameter) {
  if (name == nullptr) {
    if (!filter.selected) return 0;
    name = filter.name;
    parameter = filter.parameter;
  }
  const FspFilterShapeEntry* row = fspFindShape(kShapes, name);
  if (row == nullptr) {
    fspDisableFilter();
    filter = MeasurementFilter{};
    return -1;
  }
  // A table cannot be built without the rates (its frequencies are in units
  // of the symbol rate): refused, the filter stays as it was.
  if (fspBuildFilterTable(row, parameter, settings.samplingInterval, settings.symbolPeriod) < 0) return -1;
  tavik::CopyText(filter.name, row->name, sizeof filter.name);
  filter.parameter = parameter;
  filter.selected = true;
  return 0;
}

void ApplyDefaultFilter() {
  if (!filter.selected && SamplesPerSymbol() > 20.0 && settings.samplingInterval < 6.666666666666667e-08) {
    SelectMeasurementFilter("rect", 20.0);
  }
}

double SamplesPerSymbol() {
  if (!(settings.samplingInterval > 0.0) || !(settings.symbolPeriod > 0.0)) return 0.0;
  return settings.symbolPeriod / settings.samplingInterval;
}

double ReferenceBT() {
  const std::string& name = settings.referenceFilter;
  if (!name.empty() && (name[0] == 'g' || name[0] == 'G')) return settings.referenceFilterParameter;
  return -1.0;
}

}  // namespace fsp::gmsk
