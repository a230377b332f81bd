// The built-in self test of CCDF on its reference record
// "ccdftestdata.txt": 100000 samples whose powers are the midpoint quantiles
// of the exponential distribution of complex Gaussian noise, with a mean
// power of 10^-1.3 (-3.00 dBm, the centre of a histogram bin) and random
// phases (testdata/gen/make_ccdf_record.py writes it). The expected values
// follow from that distribution.

#include "sorrel/CCDF.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Sorrel {

namespace {

constexpr const char* kClass = "CCDF";

// The record, or false (with the fault on the error stream) when it cannot
// be read.
bool ReadRecord(VecCplx32& record) {
  try {
    std::unique_ptr<char[]> path(Utilities::GetAbsolutePath("..\\..\\src\\analysis\\gprf\\testdata\\ccdftestdata.txt"));
    record.Import(path.get(), false);
    return true;
  } catch (const SorrelException& e) {
    std::fprintf(stderr, "ccdftestdata.txt: %s (code %d)\n", e.message ? e.message : "", static_cast<int>(e.code));
    return false;
  }
}

}  // namespace

bool CCDF::UnitTest(UnitTestRecorder& recorder) {
  CCDF m;
  VecReal32 levels, percent;
  m.GetGaussianReference(levels, percent);
  recorder.AddTestRecord(kClass, "Ref",
                         std::fabs(percent[0] - 36.787945f) < 9e-6f && levels.GetSize() == percent.GetSize());

  int settling = -1;
  m.Init(settling, CCDFParameters{1000, 12.8, 10.24, 10.25});
  recorder.AddTestRecord(kClass, "MeasFilter", settling == 0);

  VecCplx32 record;
  bool pass = ReadRecord(record);
  CCDFResults r;
  if (pass) {
    const int half = record.GetSize() / 2;
    VecCplx32 part;
    MathUtils::Copy(part, half, record, 0);
    m.Apply(r, part);
    MathUtils::Copy(part, record.GetSize() - half, record, half);
    m.Apply(r, part);
    const double n = record.GetSize();
    // Curve points count every sample whose 0.01 dB bin lies at or above the
    // level's, that is from half a bin (0.005 dB) below the level on.
    const double above = 100 * std::exp(-std::pow(10.0, -0.005 / 10));
    const double peakToAverage = 10 * std::log10(std::log(2 * n));  // the largest quantile
    const double at10Percent = 10 * std::log10(std::log(10.0)) + 0.005;
    // Row 1 is 0.001 percent, one sample in 100000: the curve ends at the
    // peak's bin, and the level is held to the peak-to-average ratio.
    pass = r.ccdf.GetSize() == 201 && r.levels.GetSize() == 201 && std::fabs(r.averagePower + 3.0f) < 0.01f &&
           std::fabs(r.percentAboveAverage - above) < 0.01 && std::fabs(r.peakToAverage - peakToAverage) < 0.01 &&
           std::fabs(r.probabilityTable[5][1] - at10Percent) < 0.0005 &&
           std::fabs(r.probabilityTable[1][1] - peakToAverage) < 0.001;
  }
  recorder.AddTestRecord(kClass, "Apply", pass);
  return pass;
}

}  // namespace Sorrel
