#pragma once

// The front panel's receive thread: the only user of the panel's serial
// port. It reads the panel's identity when it is made, then turns what the
// panel sends into key and knob events for the main window and serves the
// requests that the card access hands it through the shared link.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "driver/clock.h"
#include "driver/debug_log.h"
#include "driver/front_panel.h"
#include "driver/panel_link.h"
#include "win/serial.h"
#include "win/window.h"

namespace driver {

// The firmware's code that unlocks writing the panel's memory.
inline constexpr const char* kPanelWriteCode = "0000";

class TRecvThread {
 public:
  struct Policy {
    std::string port = "COM1";
    uint32_t readTimeoutMs = 10;       // a read of n bytes waits this plus n ms at most
    uint32_t writeTimeoutMs = 10000;
    uint32_t commandTimeoutMs = 1000;  // for each command's one-byte answer and the identity
    uint32_t textTimeoutMs = 3000;     // for the answer to a written text
    int identityReads = 3;             // at creation, until the product is known
    size_t knobTextLimit = 16;         // a pending "{" text this long without "}" is dropped
    // Only keys and knob: no identity reads, no requests served, nothing
    // ever written to the panel.
    bool listenOnly = false;
  };

  // Opens and sets up the port and reads the panel's identity; the loop
  // starts with Start. Without a port there is no link.
  TRecvThread(Clock& clock, std::shared_ptr<PanelLink> link, Policy policy, DebugLog* log = nullptr);
  // Stops the loop within one read time-out, waits for it, purges and
  // closes the port.
  ~TRecvThread();
  TRecvThread(const TRecvThread&) = delete;
  TRecvThread& operator=(const TRecvThread&) = delete;

  bool HasLink() const { return port_ != nullptr; }
  const std::shared_ptr<PanelLink>& Link() const { return link_; }
  // Starts the read loop on its own thread (once; nothing without a link).
  void Start();

 private:
  bool SetUpPort();
  void Run();
  void ServeRequest();
  void Serve(int32_t code);
  std::string Exchange(const std::string& text, size_t count, uint32_t timeoutMs);
  bool SendExpect(const std::string& text, char expected);
  bool WriteText(char command, const std::string& text);
  void ReadIdentity();
  void Send(const std::string& text);
  void ProcessPending();
  void PostKey(int32_t code);
  void PostKnob(int32_t event);
  win::HWND FindMainWindow();
  void Synthesize(int32_t code);
  void Log(const std::string& line);

  Clock& clock_;
  std::shared_ptr<PanelLink> link_;
  Policy policy_;
  DebugLog* log_;
  std::unique_ptr<win::SerialPort> port_;
  std::string pending_;
  KnobTracker knob_;
  win::HWND mainWindow_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace driver
