#include "frame/library_call.h"

#include <unistd.h>

#include <cfenv>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "win/library.h"
#include "win/named_objects.h"

namespace {

int* volatile unmapped = reinterpret_cast<int*>(uintptr_t{16});
volatile int zero = 0;

// Divides in the processor, as a faulting library does: the fault comes from
// the hardware, not from a division the compiler sees (and a sanitizer
// build reports as undefined before it happens).
int DivideInProcessor(int dividend, int divisor) {
#if defined(__x86_64__)
  int remainder;
  asm volatile("cltd\n\tidivl %2" : "+a"(dividend), "=&d"(remainder) : "r"(divisor) : "cc");
  return dividend;
#else
  return dividend / divisor;
#endif
}

struct Case {
  const char* what;
  void (*call)(int& reached);
  bool completes;
};

const Case kCases[] = {
    {"no fault", [](int& reached) { reached = 1; }, true},
    {"invalid memory access", [](int& reached) { reached = *unmapped; }, false},
    {"integer division by zero", [](int& reached) { reached = DivideInProcessor(100, zero); }, false},
};

TEST(GuardedCall, ReportsAFaultInsteadOfEndingTheProcess) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int reached = 0;
    EXPECT_EQ(frame::GuardedCall([&] { c.call(reached); }), c.completes);
    EXPECT_EQ(reached, c.completes ? 1 : 0);
  }
}

TEST(GuardedCall, InnerGuardCatchesItsOwnFault) {
  bool inner = true;
  bool afterInner = false;
  const bool outer = frame::GuardedCall([&] {
    inner = frame::GuardedCall([] { *unmapped = 1; });
    afterInner = true;
  });
  EXPECT_FALSE(inner);
  EXPECT_TRUE(afterInner);
  EXPECT_TRUE(outer);
}

// Each frame keeps a page of its own, so the recursion reaches the end of the
// stack quickly and cannot be turned into a loop.
int Deeper(int depth) {
  volatile char page[4096];
  page[0] = char(depth);
  if (depth == INT32_MAX) return 0;  // never reached: the stack ends long before
  return Deeper(depth + 1) + page[0];
}

TEST(GuardedCall, StackOverflowInsideTheCallIsCaught) {
  int result = 0;
  EXPECT_FALSE(frame::GuardedCall([&] { result = Deeper(0); }));
  // The stack is usable again: a second overflow is caught too.
  EXPECT_FALSE(frame::GuardedCall([&] { result = Deeper(0); }));
  EXPECT_TRUE(frame::GuardedCall([&] { result = 7; }));
  EXPECT_EQ(result, 7);
}

TEST(GuardedCall, TheCallersFloatingPointEnvironmentComesBackAfterAFault) {
  std::fenv_t before;
  std::fegetenv(&before);
  std::fesetround(FE_TOWARDZERO);
  // The library changes the rounding (as an export's guard does) and faults
  // before it could put it back.
  EXPECT_FALSE(frame::GuardedCall([] {
    std::fesetround(FE_UPWARD);
    *unmapped = 1;
  }));
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  std::fesetenv(&before);
}

TEST(GuardedCallDeathTest, FaultOutsideAGuardStillEndsTheProcess) {
  frame::GuardedCall([] {});  // handlers installed
  EXPECT_DEATH({ *unmapped = 1; }, "");
}

TEST(GuardedCallDeathTest, ASentSegmentationSignalIsNotAFaultOfTheCall) {
  frame::GuardedCall([] {});
  EXPECT_DEATH({ frame::GuardedCall([] { raise(SIGSEGV); }); }, "");
}

class GuardedCallWithInterpreter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }
};

TEST_F(GuardedCallWithInterpreter, OtherPythonThreadsRunWhileTheLockIsReleased) {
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
  EXPECT_TRUE(frame::GuardedCall(
      [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ranWhileReleased = changed.wait_for(lock, std::chrono::seconds(30), [&] { return ran; });
      },
      frame::Interpreter::Released));
  other.join();
  EXPECT_TRUE(ranWhileReleased);
  EXPECT_TRUE(PyGILState_Check());
}

TEST_F(GuardedCallWithInterpreter, AFaultWithTheLockReleasedComesBackWithTheThreadState) {
  PyThreadState* const mine = PyThreadState_Get();
  EXPECT_FALSE(frame::GuardedCall([] { *unmapped = 1; }, frame::Interpreter::Released));
  EXPECT_TRUE(PyGILState_Check());
  EXPECT_EQ(PyThreadState_Get(), mine);
  EXPECT_EQ(frame::RuntimeFault(), nullptr);
  ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_RuntimeError));
  PyErr_Clear();
}

// An exception that leaves the call: the call fails, and the guard, the
// module's lock and the thread state are all where they were, so a later
// fault is still caught and the lock can be taken again.
TEST_F(GuardedCallWithInterpreter, AnExceptionLeavingTheCallFailsItAndRestoresEverything) {
  struct Case {
    const char* what;
    bool (*run)();
  };
  const Case cases[] = {
      {"guarded, held", [] { return frame::GuardedCall([] { throw std::runtime_error("library"); }); }},
      {"guarded, released",
       [] { return frame::GuardedCall([] { throw 7; }, frame::Interpreter::Released); }},
      {"module lock, held", [] { return frame::ModuleLockedCall([] { throw std::bad_alloc(); }); }},
      {"module lock, released",
       [] { return frame::ModuleLockedCall([] { throw std::runtime_error("x"); }, frame::Interpreter::Released); }},
      {"module lock outside the guard, released",
       [] { return frame::ModuleLocked([] { throw std::bad_alloc(); }, frame::Interpreter::Released); }},
  };
  PyThreadState* const mine = PyThreadState_Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(PyThreadState_Get(), mine);
    EXPECT_TRUE(PyGILState_Check());
    // The jump buffer of the failed call is gone: a fault now is caught by a
    // guard of its own, not by a jump into the dead frame.
    EXPECT_FALSE(frame::GuardedCall([] { *unmapped = 1; }));
    // The module's lock is free: another thread takes it at once.
    std::mutex& lock = frame::ModuleLock();
    bool taken = false;
    std::thread([&] {
      taken = lock.try_lock();
      if (taken) lock.unlock();
    }).join();
    EXPECT_TRUE(taken);
  }
  const auto outcome = frame::RunGuardedCallFor(
      frame::Interpreter::Held, [](void*) { throw std::logic_error("told apart"); }, nullptr);
  EXPECT_EQ(outcome, frame::CallOutcome::Threw);
  EXPECT_EQ(frame::RunGuardedCallFor(frame::Interpreter::Held, [](void*) { *unmapped = 1; }, nullptr),
            frame::CallOutcome::Faulted);
}

// The channel library, loaded under object names of this test's own.
class GuardedChannelCall : public ::testing::Test {
 protected:
  using Write = int32_t (*)(int32_t, int32_t, const void*);
  using Read = int32_t (*)(int32_t, int32_t, void*);
  using GetMem = int32_t (*)(int32_t, int32_t);

  void SetUp() override {
    setenv(win::kObjectPrefixVariable, ("guard" + std::to_string(getpid()) + "_").c_str(), 1);
    library = win::LoadLibraryFromFolder(TAVIK_STAGE_MEASDLL, "qvShared.dll");
    ASSERT_NE(library, nullptr) << win::LastLibraryError();
    write = reinterpret_cast<Write>(win::GetProcAddress(library, "WriteSharedData"));
    read = reinterpret_cast<Read>(win::GetProcAddress(library, "ReadSharedData"));
    auto getMem = reinterpret_cast<GetMem>(win::GetProcAddress(library, "GetSharedMem"));
    auto freeMem = reinterpret_cast<int32_t (*)(int32_t)>(win::GetProcAddress(library, "FreeSharedMem"));
    ASSERT_TRUE(write && read && getMem && freeMem);
    this->freeMem = freeMem;
    ASSERT_EQ(getMem(3, 64), 0);
  }
  void TearDown() override {
    if (freeMem) freeMem(3);
    if (library) win::FreeLibrary(library);
    unsetenv(win::kObjectPrefixVariable);
  }

  // Runs a call on a thread of its own; false when it does not come back
  // within a generous bound (the thread is then left behind).
  static bool ComesBack(std::function<void()> call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([call, done] {
      call();
      done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }

  win::HMODULE library = nullptr;
  Write write = nullptr;
  Read read = nullptr;
  int32_t (*freeMem)(int32_t) = nullptr;
};

TEST_F(GuardedChannelCall, AFaultingWriteLeavesTheChannelUsable) {
  const void* bad = reinterpret_cast<const void*>(uintptr_t{16});
  int32_t status = 0;
  EXPECT_FALSE(frame::GuardedCall([&] { status = write(3, 16, bad); }));
  const char message[] = "still usable";
  int32_t again = -1;
  ASSERT_TRUE(ComesBack([&] { again = write(3, sizeof message, message); })) << "channel 3 stays locked";
  EXPECT_EQ(again, 0);
  char back[sizeof message] = {};
  EXPECT_EQ(read(3, sizeof back, back), 0);
  EXPECT_STREQ(back, message);
}

TEST_F(GuardedChannelCall, AFaultingReadLeavesTheChannelUsable) {
  const char message[] = "kept";
  ASSERT_EQ(write(3, sizeof message, message), 0);
  void* bad = reinterpret_cast<void*>(uintptr_t{16});
  int32_t status = 0;
  EXPECT_FALSE(frame::GuardedCall([&] { status = read(3, sizeof message, bad); }));
  char back[sizeof message] = {};
  int32_t again = -1;
  ASSERT_TRUE(ComesBack([&] { again = read(3, sizeof back, back); })) << "channel 3 stays locked";
  EXPECT_EQ(again, 0);
  EXPECT_STREQ(back, message);
}

}  // namespace
