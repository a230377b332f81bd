/*
 * Runs the built-in self-tests of three signal classes and compares what they record with fixed
 * lists of case names. Each test hands a class's static UnitTest to RunAndParse and passes the
 * parsed records on, with the class name and the list, to ExpectAllCasesPassInOrder. The lists are
 * ordered, so adding, renaming or moving a case in a self-test means changing the list here too.
 */
#include "self_test_records.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/SteppedSpectrum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorrel {
namespace {

TEST(DigitalSourceSelfTest, RecordsItsSevenCasesInOrderAndAllPass) {
  ExpectAllCasesPassInOrder(RunAndParse(DigitalSource::UnitTest), "DigitalSource",
                            {"PreChargeTime", "CheckLen", "GetMaxSpanLimit", "Get", "Apply", "Apply2", "Apply3"});
}

// The count in the test's name is the length of the list, so the two change together.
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

// Every case passes, "1MHz Span" included: its amplitude-2 CW reads
// 20 log10(2) dB within the flat-top window's passband ripple.
TEST(SteppedSpectrumSelfTest, RecordsItsThirtyOneCasesInOrderAndAllPass) {
  // The names repeat the recorded spelling, uneven case, spacing and "Sitched" included. Tidying
  // one here without changing the self-test would break the match.
  ExpectAllCasesPassInOrder(
      RunAndParse(SteppedSpectrum::UnitTest), "SteppedSpectrum",
      {"Single Tuning", "single Tuning (Method III)", "Frequency stepping only", "Single Tuning-Max/Min",
       "Single -Not Varn I", "single -Not Varn I (Method III)", "Single -Not Varn II",
       "single -Not Varn II (Method III)", "Multi -Not Varn I", "Multi -Not Varn I(Method III)", "Multi -Not Varn II",
       "Multi -Not Varn II(Method III)", "Multi-Tuning-1", "Multi-Tuning-1(Method III)", "Multi-Tuning-2",
       "Multi-Tuning-2(Method III)", "Multi-Tuning-3", "Multi-Tuning-3(Method III)", "1MHz Span",
       "1MHz Span( Method III)", "Wide Span", "Stitch Upsample", "Stitch Upsample-Trace output", "Wideband II",
       "Noise Marker", "Stitched Spectrogram", "Multiple AcqSpans", "Multiple AcqSpans (method I)",
       "Multiple AcqSpans-SitchedUpSample", "Multiple AcqSpans-SitchedUpSample (method I)", "Spectrogram"});
}

}  // namespace
}  // namespace Sorrel
