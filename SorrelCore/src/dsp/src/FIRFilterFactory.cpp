#include "sorrel/FIRFilterFactory.h"

#include "sorrel/IS95Filters.h"
#include "sorrel/PassBandFilters.h"
#include "sorrel/PulseShapingFilters.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cstring>
#include <memory>

namespace Sorrel {

FIRBaseFilter* FIRFilterFactory::MakeFilter(FIRFilterTypeTag type) {
  switch (type) {
    case ROOT_NYQUIST: return new RootRaisedCosineFilter;
    case NYQUIST: return new RaisedCosineFilter;
    case GAUSSIAN: return new GaussianFilter;
    case RECTANGULAR: return new RectangularFilter;
    case IS95TX_MEA: return new IS95TXMeasurementFilter;
    case IS95TXEQ_MEA: return new IS95TXEQMeasurementFilter;
    case IS95_REF: return new IS95ReferenceFilter;
    case LOW_PASS: return new LowPassFilter;
    case HIGH_PASS: return new HighPassFilter;
    case BAND_PASS: return new BandPassFilter;
    default: return nullptr;
  }
}

FIRFilterTypeTag FIRFilterFactory::toEnumFIRFilterType(char* name) {
  struct Entry {
    const char* name;
    FIRFilterTypeTag tag;
  };
  static const Entry kNames[] = {
      {"FILTER_NONE", FILTER_NONE}, {"ROOT_NYQUIST", ROOT_NYQUIST}, {"ROOT_RAISED_COSINE", ROOT_NYQUIST},
      {"NYQUIST", NYQUIST},         {"RAISED_COSINE", NYQUIST},     {"GAUSSIAN", GAUSSIAN},
      {"RECTANGULAR", RECTANGULAR}, {"EDGE", EDGE},                 {"IS95TX_MEA", IS95TX_MEA},
      {"IS95TXEQ_MEA", IS95TXEQ_MEA}, {"IS95_REF", IS95_REF},
  };
  if (name != nullptr)
    for (const Entry& e : kNames)
      if (std::strcmp(name, e.name) == 0) return e.tag;
  SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

bool FIRFilterFactory::UnitTest(UnitTestRecorder& recorder) {
  FIRFilterFactory factory;
  std::unique_ptr<FIRBaseFilter> none(factory.MakeFilter(FILTER_NONE));
  std::unique_ptr<FIRBaseFilter> gauss(factory.MakeFilter(GAUSSIAN));
  bool ok = none == nullptr && gauss != nullptr && gauss->GetType() == GAUSSIAN;
  bool all = recorder.AddTestRecord("FIRFilterFactory", "MakeFilter", ok);
  char root[] = "ROOT_RAISED_COSINE";
  char wrongCase[] = "gaussian";
  ok = toEnumFIRFilterType(root) == ROOT_NYQUIST;
  try {
    toEnumFIRFilterType(wrongCase);
    ok = false;
  } catch (const SorrelException& e) {
    ok = ok && e.code == SORREL_INVALID_INPUT_PARAMETER;
  }
  all &= recorder.AddTestRecord("FIRFilterFactory", "toEnumFIRFilterType", ok);
  return all;
}

}  // namespace Sorrel
