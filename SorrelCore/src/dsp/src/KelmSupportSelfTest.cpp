// The self-tests of the Kelm coefficient generators: fixed-point
// conversion, the NCO word of one setting, the RBW range, and the Wn, Vr and
// Wk tables against stored reference vectors with the window gain.

#include "FixedPointSelfTest.h"
#include "sorrel/CorvidKelmSupport.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/Utilities.h"

#include <memory>

namespace Sorrel {
namespace {

constexpr int kReferenceTolerance = 1000000;

// The stored vector of a reference file named relative to the reference-data
// folder; a file that cannot be opened throws "error opening file".
VecInt32 Reference(const char* name) {
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(name));
  VecInt32 values;
  values.Import(path.get(), false);
  return values;
}

bool MatchesReference(const VecInt32& values, const char* name) {
  return values.IsEqual(Reference(name), kReferenceTolerance);
}

// Makes the window vector again with the given length: the self-tests are
// members of the generator classes and set the protected length through
// this hook.
using RegenerateWindow = void (*)(CorvidKelmSupport& generator, int length);

// The tables of the generator (501, 5, 24, 1024) for the setting
// (800000, 800000, 50000, 5, Kaiser) against the reference files, then the
// window gain after a 523-point window.
bool CheckFpgaParameters(CorvidKelmSupport& g, RegenerateWindow regenerate) {
  g.SetMeasurementParameters(800000.0f, 800000.0f, 50000.0f, 5, WINDOW_KAISER);
  struct Table {
    void (CorvidKelmSupport::*get)(VecInt32&, VecInt32&) const;
    const char* realFile;
    const char* imagFile;
  };
  static const Table tables[] = {
      {&CorvidKelmSupport::GetWnVector, "..\\..\\test\\unit\\testdata\\Wn_Real.txt",
       "..\\..\\test\\unit\\testdata\\Wn_Imag.txt"},
      {&CorvidKelmSupport::GetVrVector, "..\\..\\test\\unit\\testdata\\Vr_Real.txt",
       "..\\..\\test\\unit\\testdata\\Vr_Imag.txt"},
      {&CorvidKelmSupport::GetWkVector, "..\\..\\test\\unit\\testdata\\Wk_Real.txt",
       "..\\..\\test\\unit\\testdata\\Wk_Imag.txt"},
  };
  bool all = true;
  for (const Table& table : tables) {
    VecInt32 re, im;
    (g.*table.get)(re, im);
    all = MatchesReference(re, table.realFile) && all;
    all = MatchesReference(im, table.imagFile) && all;
  }
  regenerate(g, 523);
  return g.GetWindowGain() == 0x800000 && all;
}

}  // namespace

bool CorvidKelmSupport::UnitTest(UnitTestRecorder& recorder) {
  struct Fixture {};
  static const SelfTestCase<Fixture> cases[] = {
      {"ToFixPoint",
       [](Fixture&) {
         return CheckFixedPointConversions({static_cast<int (*)(float, int)>(&ToFixedPoint),
                                            static_cast<int (*)(float, float, int)>(&ToFixedPoint),
                                            static_cast<void (*)(VecInt32&, const VecReal32&, int)>(&ToFixedPoint)});
       }},
      {"Engineering Symposium Setting",
       [](Fixture&) {
         CorvidKelmSupport g(501, 300, 24, 1024);
         g.SetMeasurementParameters(50e6f, 36e6f, 300e3f, 300, WINDOW_KAISER);
         int first = 0, second = 0;
         g.GetNCOParameters(first, second);
         return second == 20575;
       }},
      {"FPGA Parameters",
       [](Fixture&) {
         CorvidKelmSupport g(501, 5, 24, 1024);
         float lowest = 0, highest = 0;
         FindRBWRange(lowest, highest, 800000.0f, 501, 5, 1024, WINDOW_KAISER);
         const bool range =
             WithinSelfTestTolerance(lowest, 3184.58f, 0.01) && WithinSelfTestTolerance(highest, 89168.0f, 0.1);
         const bool tables = CheckFpgaParameters(g, [](CorvidKelmSupport& generator, int length) {
           generator.m_windowLength = length;
           generator.GenerateWindowVector();
         });
         return range && tables;
       }},
  };
  return RunSelfTest(recorder, "KELM Support", cases);
}

bool HornfelsKelmSupport::UnitTest(UnitTestRecorder& recorder) {
  struct Fixture {};
  static const SelfTestCase<Fixture> cases[] = {
      {"FPGA Parameters",
       [](Fixture&) {
         HornfelsKelmSupport g(501, 5, 24, 1024);
         return CheckFpgaParameters(g, [](CorvidKelmSupport& generator, int length) {
           auto& own = static_cast<HornfelsKelmSupport&>(generator);
           own.m_windowLength = length;
           own.GenerateWindowVector();
         });
       }},
  };
  return RunSelfTest(recorder, "Hornfels KELM Support", cases);
}

}  // namespace Sorrel
