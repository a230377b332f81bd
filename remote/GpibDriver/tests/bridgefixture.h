#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "scriptspeer.h"
#include "sharedbridge.h"

namespace bridgetest {

// The server's bridge opened towards a fresh scripts peer. Every named
// object of the run carries its own prefix.
class BridgeFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string prefix = "gtestbridge" + std::to_string(getpid()) + "_";
    setenv("TAVIK_OBJECT_PREFIX", prefix.c_str(), 1);
  }

  void SetUp() override {
    peer = std::make_unique<ScriptsPeer>();
    ASSERT_TRUE(peer->Ready());
    bridge().SetLibraryFolder(TAVIK_STAGE_MEASDLL);
    bridge().SetHooks({});
    ASSERT_TRUE(bridge().OpenSharedChannels(true));
    // Opening acknowledges channel 2 once, so a waiting scripts side starts.
    ASSERT_EQ(peer->Call("wait 3"), "0");
  }

  void TearDown() override {
    bridge().CloseSharedChannels();
    bridge().PublishStatusHandler(nullptr, nullptr);
    peer.reset();
  }

  static vond::SharedBridge& bridge() { return vond::SharedBridge::Instance(); }

  // Waits (bounded) for what a call on another thread gave.
  template <class T>
  static T Finished(std::future<T>& future) {
    if (future.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not end";
      bridge().Halt();
      future.wait();
    }
    return future.get();
  }

  std::unique_ptr<ScriptsPeer> peer;
};

}  // namespace bridgetest
