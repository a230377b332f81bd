// The built-in self test of AnalogDemod: the seven results of an AM and an
// FM reference record against their known values.

#include "sorrel/AnalogDemod.h"
#include "sorrel/IQTReader.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"

#include <cmath>
#include <memory>

namespace Sorrel {

namespace {

constexpr float kTolerance = 9e-6f;

// The results in field order: average, positive and negative average depth,
// RMS depth, positive, negative and peak-to-peak peak depth.
struct Results {
  float values[7];
};

// Two frames from frame 0 of the record (its correction frame is read too,
// as a check that the record is complete).
void ReadRecord(const char* relativePath, VecCplx32& samples) {
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(relativePath));
  IQTReader reader(path.get());
  VecReal32 amplitude, phase;
  FrameHeader headers[2];
  if (!reader.GetFlatness(amplitude, phase) || !reader.GetIQData(0, 2, headers, samples))
    SORREL_THROW(SORREL_FILE_READ_ERROR);
}

bool Matches(const AnalogSignal& s, const Results& expected) {
  const float actual[7] = {s.averageModulation,      s.posAverageModulationDepth, s.negAverageModulationDepth,
                           s.RMSModulationDepth,     s.posPeakModulationDepth,    s.negPeakModulationDepth,
                           s.PeakToPeakModulationDepth};
  for (int i = 0; i < 7; ++i)
    if (!(std::fabs(actual[i] - expected.values[i]) <= kTolerance)) return false;
  return true;
}

// 10 kHz tone, 30 % AM, 1.25 us per sample (testdata/gen/make_analog_iqt.py).
constexpr Results kAM = {{1.99807322f, 0.374474585f, 0.390918523f, 0.424911678f, 0.601926684f, 0.598073244f, 1.19999993f}};
// 10 kHz tone, 20 kHz deviation (same generator).
constexpr Results kFM = {{-8.12454527e-05f, 0.015995007f, 0.0158859845f, 0.0176972486f, 0.0250962358f,
                           0.0249337461f, 0.0500299819f}};

}  // namespace

bool AnalogDemod::UnitTest(UnitTestRecorder& recorder) {
  std::unique_ptr<AnalogDemod> demod(new AnalogDemod());
  VecCplx32 samples(2048);

  ReadRecord("..\\..\\src\\analysis\\AnalogDemod\\testdata\\AM10K30.iqt", samples);
  demod->SetModulationType(SIGNAL_TYPE_AM);
  demod->SetIQSwap(false);
  demod->SetAnalysisWindow(256, 1036);
  demod->SetSamplingInterval(1.25e-6);
  demod->AnalyzeIQData(samples);
  const bool am = Matches(*static_cast<AnalogSignal*>(demod->children[0]), kAM);
  recorder.AddTestRecord("AnalogDemod", "AM", am);

  ReadRecord("..\\..\\src\\analysis\\AnalogDemod\\testdata\\FM10K20K.iqt", samples);
  demod->SetModulationType(SIGNAL_TYPE_FM);
  demod->AnalyzeIQData(samples);
  const bool fm = Matches(*static_cast<AnalogSignal*>(demod->children[0]), kFM);
  recorder.AddTestRecord("AnalogDemod", "FM", fm);

  return am && fm;
}

}  // namespace Sorrel
