#include "sorrel/VecInt32.h"

#include "IntVectorImpl.h"
#include "sorrel/SelfTestRunner.h"

namespace Sorrel {

template class IntVector<int, VecInt32>;

namespace {

// The vector 1 .. 5 is built; its one case makes no check.
struct Int32SelfTest {
  VecInt32 v{5};
  Int32SelfTest() {
    for (int i = 0; i < 5; ++i) v[i] = i + 1;
  }
  static bool Init(Int32SelfTest&) { return true; }
};

}  // namespace

bool VecInt32::UnitTest(UnitTestRecorder& recorder) {
  static const SelfTestCase<Int32SelfTest> cases[] = {{"Init", Int32SelfTest::Init}};
  return RunSelfTest(recorder, "VecInt32", cases);
}

}  // namespace Sorrel
