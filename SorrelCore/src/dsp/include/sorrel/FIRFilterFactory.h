#pragma once

#include "sorrel/FIRBaseFilter.h"

namespace Sorrel {

class UnitTestRecorder;

// Makes designed filters by tag and turns filter-type names into tags.
class SORREL_API FIRFilterFactory {
 public:
  virtual ~FIRFilterFactory() = default;

  // A new filter of the tag's class, owned by the caller; null for
  // FILTER_NONE, EDGE and any value outside the tags.
  FIRBaseFilter* MakeFilter(FIRFilterTypeTag type);
  // Exact, case-sensitive match of "FILTER_NONE", "ROOT_NYQUIST",
  // "ROOT_RAISED_COSINE", "NYQUIST", "RAISED_COSINE", "GAUSSIAN",
  // "RECTANGULAR", "EDGE", "IS95TX_MEA", "IS95TXEQ_MEA", "IS95_REF"; any other
  // name throws SorrelException 8005 (invalid input parameter).
  static FIRFilterTypeTag toEnumFIRFilterType(char* name);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
