#include "frame/library_call.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

int* volatile unmapped = reinterpret_cast<int*>(uintptr_t{16});
volatile int zero = 0;

struct Case {
  const char* what;
  void (*call)(int& reached);
  bool completes;
};

const Case kCases[] = {
    {"no fault", [](int& reached) { reached = 1; }, true},
    {"invalid memory access", [](int& reached) { reached = *unmapped; }, false},
    {"integer division by zero", [](int& reached) { reached = 100 / zero; }, false},
};

TEST(CatchingFaults, ReportsAFaultInsteadOfEndingTheProcess) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int reached = 0;
    EXPECT_EQ(frame::CatchingFaults([&] { c.call(reached); }), c.completes);
    EXPECT_EQ(reached, c.completes ? 1 : 0);
  }
}

TEST(CatchingFaults, InnerGuardCatchesItsOwnFault) {
  bool inner = true;
  bool afterInner = false;
  const bool outer = frame::CatchingFaults([&] {
    inner = frame::CatchingFaults([] { *unmapped = 1; });
    afterInner = true;
  });
  EXPECT_FALSE(inner);
  EXPECT_TRUE(afterInner);
  EXPECT_TRUE(outer);
}

TEST(CatchingFaultsDeathTest, FaultOutsideAGuardStillEndsTheProcess) {
  frame::CatchingFaults([] {});  // handlers installed
  EXPECT_DEATH({ *unmapped = 1; }, "");
}

TEST(ReleasedInterpreterLock, OtherPythonThreadsRunMeanwhile) {
  Py_InitializeEx(0);
  std::mutex mutex;
  std::condition_variable changed;
  bool ran = false;
  std::thread other([&] {
    PyGILState_STATE state = PyGILState_Ensure();  // blocks until the lock is free
    {
      std::lock_guard<std::mutex> lock(mutex);
      ran = true;
    }
    changed.notify_all();
    PyGILState_Release(state);
  });
  bool ranWhileReleased = false;
  {
    frame::ReleasedInterpreterLock released;
    std::unique_lock<std::mutex> lock(mutex);
    ranWhileReleased = changed.wait_for(lock, std::chrono::seconds(30), [&] { return ran; });
  }
  other.join();
  EXPECT_TRUE(ranWhileReleased);
  EXPECT_TRUE(PyGILState_Check());
}

}  // namespace
