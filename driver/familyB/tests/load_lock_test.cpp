#include "familyb/load_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "object_prefix.h"

namespace driver::familyb {
namespace {

TEST(LoadLock, SecondLoaderWaitsUntilTheFirstHasFinished) {
  testing::UseOwnObjectPrefix("lock");
  std::atomic<bool> secondStarted{false};
  std::atomic<bool> firstDone{false};
  bool sawFirstDone = false;
  std::thread second;
  {
    LoadLock first;
    ASSERT_TRUE(first.Held());
    second = std::thread([&] {
      secondStarted = true;
      LoadLock lock;
      sawFirstDone = lock.Held() && firstDone.load();
    });
    // Give the second loader every chance to get in while the first holds the lock.
    while (!secondStarted) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    firstDone = true;
  }
  second.join();
  EXPECT_TRUE(sawFirstDone);
}

}  // namespace
}  // namespace driver::familyb
