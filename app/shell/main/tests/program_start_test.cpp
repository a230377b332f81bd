#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "shell/single_instance.h"
#include "win/mutex.h"
#include "win/named_objects.h"
#include "win/process.h"

namespace tavik {
namespace {

// Named objects of this test under a prefix of their own.
class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = getenv(win::kObjectPrefixVariable);
    previousPrefix_ = previous ? previous : "";
    hadPrefix_ = previous != nullptr;
    setenv(win::kObjectPrefixVariable, ("program_start_" + std::to_string(getpid()) + "_").c_str(), 1);
  }
  void TearDown() override {
    if (hadPrefix_) {
      setenv(win::kObjectPrefixVariable, previousPrefix_.c_str(), 1);
    } else {
      unsetenv(win::kObjectPrefixVariable);
    }
  }

 private:
  std::string previousPrefix_;
  bool hadPrefix_ = false;
};

TEST_F(ProgramStart, ASecondProgramEndsAtOnceWithStatusZero) {
  std::unique_ptr<SingleInstance> first = SingleInstance::Acquire();
  ASSERT_NE(first, nullptr);
  std::unique_ptr<win::Process> second =
      win::Process::Start(std::string(TAVIK_STAGE_BIN) + "/mzr400adbg", {"/I"});
  ASSERT_NE(second, nullptr) << win::LastProcessError();
  // Without the first one it would run its message loop until closed.
  ASSERT_EQ(second->Wait(20000), win::WAIT_OBJECT_0);
  EXPECT_EQ(second->ExitCode(), 0);
}

TEST_F(ProgramStart, TheMutexIsFreeAgainOnceItsHolderGoes) {
  std::unique_ptr<SingleInstance> first = SingleInstance::Acquire();
  ASSERT_NE(first, nullptr);
  // Another thread stands for another program.
  std::unique_ptr<SingleInstance> blocked;
  std::thread([&] { blocked = SingleInstance::Acquire(); }).join();
  EXPECT_EQ(blocked, nullptr);
  first.reset();
  // A holder that dies without giving the mutex up does not lock the next out
  // (its instance outlives it here only to be freed; it cannot release what
  // another thread holds).
  std::unique_ptr<SingleInstance> abandoned;
  std::thread([&] { abandoned = SingleInstance::Acquire(); }).join();
  ASSERT_NE(abandoned, nullptr);
  std::unique_ptr<SingleInstance> next = SingleInstance::Acquire();
  EXPECT_NE(next, nullptr);
}

}  // namespace
}  // namespace tavik
