#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "relay_shared.h"
#include "win/named_pipe.h"

namespace tarnwick {

inline constexpr const char* kControlPipeName = "\\\\.\\pipe\\usbctl";
inline constexpr const char* kDataPipeName = "\\\\.\\pipe\\usbcomm";
inline constexpr win::DWORD kPipeWaitMs = 5000;
inline constexpr size_t kControlReadSize = 1024;

// The relay's link to the instrument side: the client ends of the control
// pipe (orders in) and the data pipe (texts out), and the control thread.
class InstrumentLink {
 public:
  explicit InstrumentLink(RelayShared& shared) : shared_(shared) {}
  // Closes both pipes and waits for the control thread.
  ~InstrumentLink();
  InstrumentLink(const InstrumentLink&) = delete;
  InstrumentLink& operator=(const InstrumentLink&) = delete;

  // Creates the events, waits for and opens both pipes, starts the control
  // thread; true only when every step succeeded.
  bool OpenInstrumentPipes(win::HWND mainWindow);
  // Closes both pipe handles; later sends fail.
  void Close();

  // One write of the text and its zero byte; a failure is logged only.
  void SendCommString(const std::string& text);
  void SendAmplOffset(float value);
  void SendOff() { SendCommString("Off$"); }
  void SendStartAck() { SendCommString("StartAck$"); }
  void SendTermAck() { SendCommString("TermAck$"); }
  void SendRestartAck() { SendCommString("RestartAck$"); }

 private:
  bool StartControlThread(win::HWND mainWindow);
  void ControlThread(win::HWND mainWindow);
  // Acts on one control text; true when it ends the control thread.
  bool HandleOrder(win::HWND mainWindow, const std::string& text);
  void RequestTerminate(win::HWND mainWindow);
  void RequestRestart();

  RelayShared& shared_;
  std::unique_ptr<win::NamedPipe> control_;
  std::mutex dataLock_;  // one complete write per text
  std::unique_ptr<win::NamedPipe> data_;
  std::atomic<bool> closed_{false};
  std::thread controlThread_;
};

}  // namespace tarnwick
