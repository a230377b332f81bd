#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "commandline.h"
#include "win/event.h"

namespace vond {
class GpibDeviceDriver;
class ParseTree;
class StatusHandler;
}  // namespace vond

namespace gpib {
class QueuedGpibDriver;
}

namespace scpihost {

// The state of the device on the bus that the server applies to the driver.
struct GpibAddressState {
  bool online = false;
  bool secondaryEnabled = false;
  int32_t primaryAddress = 0;
  int32_t secondaryAddress = 0;
  bool endOfString = false;
};

// The remote-control server: its events (three named ones that other
// processes set to steer it), the driver thread that runs the command
// processor on the GPIB device driver, the bridge to the scripts, the GPIB
// address state and the system command tree. One server per process; the
// drivers reach it through plain functions.
class ScpiServer {
 public:
  static constexpr const char* kHaltEventName = "HalvernAsciiHaltEvent";
  static constexpr const char* kAddressEventName = "HalvernAsciiGpibAddressEvent";
  static constexpr const char* kUserEventName = "HalvernAsciiGpibUserEvent";

  explicit ScpiServer(const ServerOptions& options);
  ~ScpiServer();
  ScpiServer(const ScpiServer&) = delete;
  ScpiServer& operator=(const ScpiServer&) = delete;

  // Creates the events, starts the driver thread, waits (10 s each) for the
  // driver's reader and writer, and opens the bridge. Always 0.
  int StartServer();
  // Waits until the commands are unloaded or a halt finds the driver thread
  // ended, then up to 10 s for the driver thread.
  void RunEventLoop();
  // Closes the bridge and the events. Always 0.
  int ShutdownServer();

  // True when the server is halting; otherwise applies a pending address
  // change and serves the user event.
  bool PollServerEvents();
  // The online flag applied; false (nothing changed) before the device is
  // opened and after it is closed.
  bool ApplyGpibAddress(bool fromStartup);
  // Ignored outside 0..30.
  void SetPrimaryAddress(int32_t address);
  void RequestShutdown();
  void RequestDriverStop();
  void SignalReaderStarted();
  void SignalWriterStarted();
  // Counted: the first load builds the tree, the last unload destroys it.
  void LoadSystemCommands(bool load);

  GpibAddressState CurrentAddressState();

 private:
  void DriverThread();
  std::unique_ptr<gpib::QueuedGpibDriver> MakeDriver(vond::StatusHandler* status);
  // Withdraws the driver and the status handler: later address changes and
  // status bits do nothing.
  void Unpublish();
  // The driver's loops tell that they run; the driver thread waits (10 s)
  // for both.
  void CountLoop();
  void WaitForLoops();
  // The user event: bit 0 of the status byte register, when a driver runs.
  void SetUserStatusBit();

  const ServerOptions options_;
  const GpibAddressState startup_;
  std::unique_ptr<win::NamedEvent> halt_, commandsUnloaded_, driverStop_, addressEvent_, userEvent_,
      readerStarted_, writerStarted_, readerEnded_, writerEnded_, driverThreadDone_;

  // Guards the current address state, the device-opened flag and the
  // published driver and status handler.
  std::mutex addressLock_;
  GpibAddressState current_;
  bool deviceOpened_ = false;
  vond::GpibDeviceDriver* driver_ = nullptr;
  vond::StatusHandler* status_ = nullptr;
  std::atomic<bool> driverThreadEnded_{false};

  std::mutex loopsLock_;
  std::condition_variable loopsChanged_;
  int loopsRunning_ = 0;

  std::mutex treeLock_;
  std::unique_ptr<vond::ParseTree> tree_;
  int32_t treeLoads_ = 0;

  std::thread driverThread_;
};

}  // namespace scpihost
