// PulseTrain: the self tests.

#include "sorrel/PulseTrain.h"
#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

bool PulseTrain::UnitTest(UnitTestRecorder& recorder) {
  UnitTest1(recorder);
  return true;
}

bool PulseTrain::UnitTest1(UnitTestRecorder&) { return true; }
bool PulseTrain::UnitTestWB(UnitTestRecorder&) { return true; }
bool PulseTrain::UnitTestNB(UnitTestRecorder&) { return true; }

}  // namespace Sorrel
