#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/MatReal64.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// One high band's magnitude table (dB): row r belongs to rfFreq[r], column c
// to ifFreq[c] (MHz).
struct ANALYSIS_API FilterBandData {
  MatReal64 values;
  VecReal64 rfFreq;
  VecReal64 ifFreq;
};

}  // namespace Sorrel
