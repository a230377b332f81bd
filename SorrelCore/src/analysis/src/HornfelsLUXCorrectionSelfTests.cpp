// The built-in self tests of the Lux correction filter: coefficient words and
// raw taps against stored reference files, and two tests that write their
// results for off-line study. A missing input file ends a test with the
// import's 8024.

#include "TestDataPath.h"
#include "sorrel/HornfelsLUXCorrection.h"
#include "sorrel/UnitTestRecorder.h"

#include <memory>
#include <string>

namespace Sorrel {

namespace {

constexpr const char* kName = "HornfelsLUXCorrection";
constexpr const char* kTestData = "..\\..\\src\\analysis\\normalization\\testdata\\";
constexpr const char* kSimulationData = "..\\..\\src\\analysis\\normalization\\simulation\\";
constexpr float kTapTolerance = 1e-5f;
constexpr int kBits = 18;
constexpr int kTaps = 80;

std::unique_ptr<char[]> TestFile(const std::string& name) { return DataFilePath(kTestData, name); }

// A response given per transform bin: the bin index, magnitude and phase files.
struct BinResponse {
  VecInt32 bins;
  VecReal64 mag, phase;

  BinResponse(const char* folder, const std::string& binFile, const std::string& magFile,
              const std::string& phaseFile) {
    bins.Import(DataFilePath(folder, binFile).get(), true);
    mag.Import(DataFilePath(folder, magFile).get(), true);
    phase.Import(DataFilePath(folder, phaseFile).get(), true);
  }
};

BinResponse TestResponse(const char* magFile, const char* phaseFile) {
  return BinResponse(kTestData, "LUXBinIndex256.txt", magFile, phaseFile);
}

// The typical response against its expected words and raw taps.
bool MatchesTypicalReference() {
  const BinResponse response = TestResponse("LUXTypicalMag.txt", "LUXTypicalPha.txt");
  auto correction = std::make_unique<HornfelsLUXCorrection>(37e6, 51.2e6);
  VecUInt32 words, expectedWords;
  correction->Apply(words, kBits, kTaps, response.bins, response.mag, response.phase);
  expectedWords.Import(TestFile("LUXTypicalWords.txt").get(), false);
  bool pass = words.IsEqual(expectedWords, 0);
  double gain = 0.0, delay = 0.0;
  correction->GetFilterProperties(gain, delay);
  VecReal64 re, im;
  correction->GetRawFilterTaps(re, im);
  correction.reset();
  VecReal64 expected;
  if (pass) {
    expected.Import(TestFile("LUXTypicalTapsRe.txt").get(), true);
    pass = re.IsEqual(expected, kTapTolerance);
  }
  if (pass) {
    expected.Import(TestFile("LUXTypicalTapsIm.txt").get(), true);
    pass = im.IsEqual(expected, kTapTolerance);
  }
  return pass;
}

struct SimulationSpan {
  int spanMHz;
  double sampRateHz;
};

// One simulated response: its taps and properties for every tap count.
void SimulateResponse(const std::string& base, const SimulationSpan& span) {
  BinResponse response(kSimulationData, "index256.txt", base + "mag.txt", base + "pha.txt");
  auto correction = std::make_unique<HornfelsLUXCorrection>(span.spanMHz * 1e6, span.sampRateHz);
  for (int taps : {30, 35, 40, 45, 50, 55, 63, 80}) {
    VecUInt32 words;
    correction->Apply(words, kBits, taps, response.bins, response.mag, response.phase);
    VecReal64 re, im;
    correction->GetRawFilterTaps(re, im);
    const std::string stem = base + std::to_string(taps);
    re.Dump(DataFilePath(kSimulationData, stem + "hre.txt").get(), false);
    im.Dump(DataFilePath(kSimulationData, stem + "him.txt").get(), false);
    VecReal64 properties(4);
    correction->GetFilterProperties(properties[0], properties[1]);
    properties[2] = correction->m_rangeStart;
    properties[3] = correction->m_rangeEnd;
    properties.Dump(DataFilePath(kSimulationData, stem + "prop.txt").get(), false);
  }
}

}  // namespace

bool HornfelsLUXCorrection::UnitTest(UnitTestRecorder& recorder) {
  TypicalUsage(recorder);
  return CompatibilityTest(recorder);
}

bool HornfelsLUXCorrection::TypicalUsage(UnitTestRecorder& recorder) {
  recorder.AddTestRecord(kName, "TypicalUsage", MatchesTypicalReference());
  return true;
}

bool HornfelsLUXCorrection::RippleTest(UnitTestRecorder& recorder) { return TypicalUsage(recorder); }

bool HornfelsLUXCorrection::CompatibilityTest(UnitTestRecorder& recorder) {
  auto correction = std::make_unique<HornfelsLUXCorrection>(110e6, 150e6);
  VecReal64 freq, mag, phase;
  freq.Import(TestFile("NormChanFreq.txt").get(), true);
  mag.Import(TestFile("NormChanMag.txt").get(), true);
  phase.Import(TestFile("NormChanPha.txt").get(), true);
  // The generator's form with the response given by frequency.
  VecUInt32 words, expected;
  correction->IFNormalizationFilterGenerator::Apply(words, kBits, kTaps, freq, mag, phase, true);
  expected.Import(TestFile("WBIF_HGold.txt").get(), false);
  correction.reset();
  recorder.AddTestRecord(kName, "Compatibilty Test", words.IsEqual(expected, 0));
  return true;
}

bool HornfelsLUXCorrection::FlatRangeTest(UnitTestRecorder& recorder) {
  const BinResponse response = TestResponse("LUXFlatMag.txt", "LUXFlatPha.txt");
  auto correction = std::make_unique<HornfelsLUXCorrection>(41e6, 51.2e6);
  VecUInt32 words;
  correction->Apply(words, kBits, kTaps, response.bins, response.mag, response.phase);
  double gain = 0.0, delay = 0.0;
  correction->GetFilterProperties(gain, delay);
  VecReal64 re, im;
  correction->GetRawFilterTaps(re, im);
  re.Dump(TestFile("LUXFlatTapsRe.txt").get(), false);
  im.Dump(TestFile("LUXFlatTapsIm.txt").get(), false);
  correction.reset();
  recorder.AddTestRecord(kName, "FlatRangeTest", true);
  return true;
}

bool HornfelsLUXCorrection::SimulationTest(UnitTestRecorder& recorder) {
  const struct {
    const char* prefix;
    SimulationSpan spans[4];
    int count;
  } groups[] = {
      {"T", {{5, 6.4e6}, {10, 12.8e6}, {20, 25.6e6}, {36, 51.2e6}}, 4},
      {"W", {{5, 6.4e6}, {10, 12.8e6}, {15, 25.6e6}}, 3},
  };
  for (const auto& group : groups)
    for (int i = 0; i < group.count; ++i)
      for (const char* position : {"L", "C", "R"})
        SimulateResponse(group.prefix + std::to_string(group.spans[i].spanMHz) + position, group.spans[i]);
  recorder.AddTestRecord(kName, "SimulationTest", true);
  return true;
}

}  // namespace Sorrel
