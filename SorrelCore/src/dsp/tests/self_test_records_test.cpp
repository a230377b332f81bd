#include "self_test_records.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/DigitalSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorrel {
namespace {

TEST(DigitalSourceSelfTest, RecordsItsSevenCasesInOrderAndAllPass) {
  ExpectAllCasesPassInOrder(RunAndParse(DigitalSource::UnitTest), "DigitalSource",
                            {"PreChargeTime", "CheckLen", "GetMaxSpanLimit", "Get", "Apply", "Apply2", "Apply3"});
}

TEST(DSPUtilsSelfTest, RecordsItsFortyOneCasesInOrderAndAllPass) {
  ExpectAllCasesPassInOrder(
      RunAndParse(DSPUtils::UnitTest), "DSPUtils",
      {"Upsample", "Downsample", "Duplicate", "Ramp", "Rand", "CumSum", "Mag", "MagSqr", "PeakToAve", "Norm(Real32)",
       "Norm(Cplx32)", "FFTShift(VecInt32)", "CartToPolar", "PolarToCart", "Phase", "Unwrap", "Unwrap with Ref",
       "LinearLeastSquareFit", "RotatePhase", "ShiftFreq", "Xcorr Real #1", "Xcorr Real #2", "Xcorr Cplx", "Conv Real",
       "Conv Real64", "LowPass", "HighPass", "BandPass", "Derivative VecReal32", "Derivative VecReal64",
       "Derivative VecCplx32", "Derivative VecCplx64", "Moving Average", "Detector-Ave", "Detector-Max",
       "Detector-Min", "Detector-MaxMin", "Detector-Rms", "Detector-Sample", "GetFPGAGain w/o refFreq",
       "GetFPGAGain with refFreq"});
}

}  // namespace
}  // namespace Sorrel
