#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ftdi/backend.h"
#include "instrument_link.h"
#include "probe_adapter_link.h"
#include "relay_shared.h"

namespace tarnwick {

// Device-change notifications of the main window.
inline constexpr win::UINT WM_DEVICECHANGE = 0x0219;
inline constexpr win::WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr win::WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// The longest the main window waits for the device thread to end after an
// adapter's removal.
inline constexpr win::DWORD kThreadEndWaitMs = 10000;

// The text of the message box that ends a failed start.
inline constexpr const char* kStartFailureText = "Exit:Window Creation Failure";

// Where the main window shows its log lines.
class LogView {
 public:
  virtual ~LogView() = default;
  // Adds the line at the end and brings it into view.
  virtual void AppendLine(const std::string& text) = 0;
};

// The relay program behind its main window: start-up, the window's
// messages, and the three threads' shared state.
class RelayProgram {
 public:
  RelayProgram(const RelaySwitches& switches, MessageBoxFn messageBox);
  ~RelayProgram();
  RelayProgram(const RelayProgram&) = delete;
  RelayProgram& operator=(const RelayProgram&) = delete;

  // The start-up once the main window exists: the pipes, the device
  // notifications, the adapter's detection and "StartAck$". False when the
  // program must end (pipes not opened without s).
  bool Start(win::HWND mainWindow);

  // Handles one message of the main window on the GUI thread; true when it
  // was WM_CLOSE, after which the window is to be destroyed.
  bool HandleMessage(const win::MSG& message, LogView& view);

  // WM_CLOSE: "TermAck$", both pipes closed, notifications ended.
  void Close();

  bool Attached() const { return attached_; }
  RelayShared& Shared() { return shared_; }
  ProbeAdapterLink& Adapter() { return adapter_; }

 private:
  void OnDeviceChange(win::WPARAM event);
  void AttachAdapter(const char* detectedText);

  RelayShared shared_;
  InstrumentLink instrument_;
  ProbeAdapterLink adapter_;
  std::mutex logLock_;
  std::unique_ptr<ftdi::UsbWatch> notifications_;
  bool attached_ = false;
};

}  // namespace tarnwick
