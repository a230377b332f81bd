// Runs the built-in self-tests of the DSP core and of the analysis library
// into one recorder and prints the summary. With names as arguments only those self-tests run, in the order
// given; without, all of them. A SorrelException that leaves a self-test is
// reported and ends that self-test only. The exit status is 0 when every
// record passed and no self-test was left by an exception, 1 otherwise, and
// 2 for an unknown name.
//
// The self-tests write their working files to the current folder and read
// their reference data from "..\..\test\unit\testdata\" next to the
// program's installation (see Utilities::GetAbsolutePath); the analysis
// library's from the folders below "..\..\src\analysis\". Without the ACLR
// reference record the ACLR self-tests' power cases are not run (and said so);
// the other ACLR cases run alone.

#include "sorrel/ACLR.h"
#include "sorrel/ACLRMultiAcq.h"
#include "sorrel/ACLRSingleAcq.h"
#include "sorrel/AnalogDemod.h"
#include "sorrel/BitVector.h"
#include "sorrel/CCDF.h"
#include "sorrel/ChannelPower.h"
#include "sorrel/CorvidKelmSupport.h"
#include "sorrel/CubicHermiteInterpolation.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/HiResIFNormalization.h"
#include "sorrel/HornfelsLUXCorrection.h"
#include "sorrel/IQTReader.h"
#include "sorrel/IFNormalizationFilterGenerator.h"
#include "sorrel/InstantVectorMeas.h"
#include "sorrel/MatReal32.h"
#include "sorrel/MatReal64.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/SWZeroSpan.h"
#include "sorrel/SteppedSpectrum.h"
#include "sorrel/UnitConversion.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Sorrel::UnitTestRecorder;

struct SelfTest {
  const char* name;
  bool (*run)(UnitTestRecorder&);
};

// True when the ACLR self-tests' reference record ("ACLR.iqt", not shipped)
// opens as an I/Q record.
bool HasACLRRecord() {
  try {
    std::unique_ptr<char[]> path(
        Sorrel::Utilities::GetAbsolutePath("..\\..\\src\\analysis\\ACLR\\testdata\\ACLR.iqt"));
    Sorrel::IQTReader reader(path.get());
    return true;
  } catch (const Sorrel::SorrelException&) {
    return false;
  }
}

void ReportPowerCasesNotRun(const char* selfTest) {
  std::printf("\n%s: power cases not run: the reference record ACLR.iqt is missing\n", selfTest);
}

// ACLR's self-test; without the record, its case functions but the power case.
bool RunACLR(UnitTestRecorder& recorder) {
  if (HasACLRRecord()) return Sorrel::ACLR::UnitTest(recorder);
  ReportPowerCasesNotRun("ACLR");
  for (void (*run)(UnitTestRecorder&) :
       {Sorrel::ACLR::_testByArdo, Sorrel::ACLR::_testHugeSpan, Sorrel::ACLR::_testTuningPlan,
        Sorrel::ACLR::_testTinySegment, Sorrel::ACLR::_testException, Sorrel::ACLR::_testLargeRBW,
        Sorrel::ACLR::_testDecIter})
    run(recorder);
  return true;
}

// ACLRSingleAcq's self-test has its power case only; without the record it
// is not run.
bool RunACLRSingleAcq(UnitTestRecorder& recorder) {
  if (HasACLRRecord()) return Sorrel::ACLRSingleAcq::UnitTest(recorder);
  ReportPowerCasesNotRun("ACLRSingleAcq");
  return true;
}

const SelfTest kSelfTests[] = {
    {"VecInt16", Sorrel::VecInt16::UnitTest},
    {"VecInt32", Sorrel::VecInt32::UnitTest},
    {"VecReal32", Sorrel::VecReal32::UnitTest},
    {"VecCplx32", Sorrel::VecCplx32::UnitTest},
    {"VecReal64", Sorrel::VecReal64::UnitTest},
    {"VecCplx64", Sorrel::VecCplx64::UnitTest},
    {"MatReal32", Sorrel::MatReal32::UnitTest},
    {"MatReal64", Sorrel::MatReal64::UnitTest},
    {"BitVector", Sorrel::BitVector::UnitTest},
    {"MathUtils", Sorrel::MathUtils::UnitTest},
    {"DSPUtils", Sorrel::DSPUtils::UnitTest},
    {"CubicHermiteInterpolation", Sorrel::CubicHermiteInterpolation::UnitTest},
    {"SteppedSpectrum", Sorrel::SteppedSpectrum::UnitTest},
    {"DigitalSource", Sorrel::DigitalSource::UnitTest},
    {"CorvidKelmSupport", Sorrel::CorvidKelmSupport::UnitTest},
    {"HornfelsKelmSupport", Sorrel::HornfelsKelmSupport::UnitTest},
    {"ACLR", RunACLR},
    {"ACLRSingleAcq", RunACLRSingleAcq},
    {"ACLRMultiAcq", Sorrel::ACLRMultiAcq::UnitTest},
    {"CCDF", Sorrel::CCDF::UnitTest},
    {"SWZeroSpan", Sorrel::SWZeroSpan::UnitTest},
    {"ChannelPower", Sorrel::ChannelPower::UnitTest},
    {"InstantVectorMeas", Sorrel::InstantVectorMeas::UnitTest},
    {"UnitConversion", Sorrel::UnitConversion::UnitTest},
    {"IFNormalizationFilterGenerator", Sorrel::IFNormalizationFilterGenerator::UnitTest},
    {"HiResIFNormalization", Sorrel::HiResIFNormalization::UnitTest},
    {"HornfelsLUXCorrection", Sorrel::HornfelsLUXCorrection::UnitTest},
    {"AnalogDemod", Sorrel::AnalogDemod::UnitTest},
    {"GPDemodInterface", Sorrel::GPDemodInterface::UnitTest},
};

const SelfTest* Find(const char* name) {
  for (const SelfTest& test : kSelfTests)
    if (std::strcmp(test.name, name) == 0) return &test;
  return nullptr;
}

// True when the self-test ran to its end.
bool RunOne(const SelfTest& test, UnitTestRecorder& recorder) {
  try {
    test.run(recorder);
    return true;
  } catch (const Sorrel::SorrelException& e) {
    std::printf("\n%s: SorrelException %d \"%s\" (%s, line %d)\n", test.name, static_cast<int>(e.code),
                e.message ? e.message : "", e.sourceFile ? e.sourceFile : "", e.line);
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const SelfTest*> chosen;
  for (int i = 1; i < argc; ++i) {
    const SelfTest* test = Find(argv[i]);
    if (!test) {
      std::fprintf(stderr, "unknown self-test \"%s\"; known:", argv[i]);
      for (const SelfTest& known : kSelfTests) std::fprintf(stderr, " %s", known.name);
      std::fprintf(stderr, "\n");
      return 2;
    }
    chosen.push_back(test);
  }
  if (chosen.empty())
    for (const SelfTest& test : kSelfTests) chosen.push_back(&test);

  UnitTestRecorder recorder;
  int interrupted = 0;
  for (const SelfTest* test : chosen)
    if (!RunOne(*test, recorder)) ++interrupted;
  recorder.DisplaySummary();
  if (interrupted) std::printf("%d self-test(s) ended by an exception\n", interrupted);
  std::fflush(stdout);
  return recorder.GetFailureCount() == 0 && interrupted == 0 ? 0 : 1;
}
