#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "relay_log.h"
#include "relay_switches.h"
#include "win/event.h"

namespace tarnwick {

// Shows a message box and returns once it is closed. Called from any thread.
using MessageBoxFn = std::function<void(const std::string& text)>;

// The five manual-reset events by which the relay's threads stop one another.
struct RelayEvents {
  std::unique_ptr<win::NamedEvent> readDone;     // an overlapped device read finished
  std::unique_ptr<win::NamedEvent> stop;         // the adapter was removed
  std::unique_ptr<win::NamedEvent> terminate;    // "terminate" or a failed control pipe
  std::unique_ptr<win::NamedEvent> restart;      // "restart"
  std::unique_ptr<win::NamedEvent> threadEnded;  // the device thread has ended
};

// What the relay's three threads share.
struct RelayShared {
  explicit RelayShared(const RelaySwitches& on, MessageBoxFn box)
      : switches(on), log(on.v), messageBox(std::move(box)) {}

  const RelaySwitches switches;
  RelayLog log;
  MessageBoxFn messageBox;
  RelayEvents events;
  win::HWND mainWindow = 0;
  // Written by the device thread; read by the control and GUI threads.
  std::atomic<bool> deviceThreadRunning{false};
  std::atomic<bool> channelAValueSent{false};
};

}  // namespace tarnwick
