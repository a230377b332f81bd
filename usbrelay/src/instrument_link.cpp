#include "instrument_link.h"

#include <system_error>

#include "probe_report.h"

namespace tarnwick {

InstrumentLink::~InstrumentLink() {
  Close();
  if (controlThread_.joinable()) controlThread_.join();
}

bool InstrumentLink::OpenInstrumentPipes(win::HWND mainWindow) {
  RelayEvents& events = shared_.events;
  for (auto* event : {&events.threadEnded, &events.restart, &events.stop, &events.terminate}) {
    *event = win::NamedEvent::Create("", true, false);
    if (!*event) return false;
  }
  shared_.log.Line(kLogTrace, "OpenInstrumentPipes");
  if (!win::WaitNamedPipe(kControlPipeName, kPipeWaitMs)) {
    shared_.log.Line(kLogProgress, "WaitNamedPipe UsbCtl Failed");
    return false;
  }
  if (!win::WaitNamedPipe(kDataPipeName, kPipeWaitMs)) {
    shared_.log.Line(kLogProgress, "WaitNamedPipe UsbComm Failed");
    return false;
  }
  control_ = win::NamedPipe::Connect(kControlPipeName, 0);
  if (!control_) {
    shared_.log.Line(kLogShown, "CreateFile UsbCtl: INVALID_HANDLE_VALUE");
    return false;
  }
  if (!StartControlThread(mainWindow)) return false;
  std::unique_ptr<win::NamedPipe> data = win::NamedPipe::Connect(kDataPipeName, 0);
  if (!data) {
    shared_.log.Line(kLogShown, "CreateFile UsbComm: INVALID_HANDLE_VALUE");
    return false;
  }
  std::lock_guard<std::mutex> guard(dataLock_);
  data_ = std::move(data);
  return !closed_;
}

void InstrumentLink::Close() {
  closed_ = true;
  if (control_) control_->Disconnect();
  std::lock_guard<std::mutex> guard(dataLock_);
  if (data_) data_->Disconnect();
}

bool InstrumentLink::StartControlThread(win::HWND mainWindow) {
  try {
    controlThread_ = std::thread([this, mainWindow] { ControlThread(mainWindow); });
  } catch (const std::system_error&) {
    shared_.log.Line(kLogShown, "CreateThread Control failed");
    return false;
  }
  shared_.log.Line(kLogTrace, "ControlThread started");
  return true;
}

void InstrumentLink::ControlThread(win::HWND mainWindow) {
  // The orders are zero-terminated texts on a byte stream: one read may hold
  // several of them, or a text whose end comes with the next read. A text
  // that fills the whole read size without its zero counts as ended there.
  std::string pending;
  char buffer[kControlReadSize];
  while (true) {
    size_t got = 0;
    if (!control_->Read(buffer, kControlReadSize - pending.size(), got) && got == 0) {
      // The instrument side closed the pipe or it broke. Once the relay
      // closes its own ends the window is closing already.
      if (!closed_) RequestTerminate(mainWindow);
      return;
    }
    if (got == 0) {
      shared_.log.Line(kLogTrace, "Control Thread received no bytes");
      continue;
    }
    pending.append(buffer, got);
    size_t start = 0;
    for (size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1) {
      if (HandleOrder(mainWindow, pending.substr(start, end - start))) return;
    }
    pending.erase(0, start);
    if (pending.size() == kControlReadSize) {
      if (HandleOrder(mainWindow, pending)) return;
      pending.clear();
    }
  }
}

bool InstrumentLink::HandleOrder(win::HWND mainWindow, const std::string& text) {
  shared_.log.Line(kLogTrace, "Control Thread Received <" + text + ">");
  if (text == "terminate") {
    shared_.log.Line(kLogTrace, "Received terminate signal");
    RequestTerminate(mainWindow);
    return true;
  }
  if (text == "restart") {
    shared_.log.Line(kLogTrace, "Received restart signal");
    RequestRestart();
  }
  return false;
}

void InstrumentLink::RequestTerminate(win::HWND mainWindow) {
  if (shared_.deviceThreadRunning) {
    shared_.events.terminate->Set();
  } else {
    win::PostMessage(mainWindow, win::WM_CLOSE, 0, 0);
  }
}

void InstrumentLink::RequestRestart() {
  if (shared_.deviceThreadRunning) shared_.events.restart->Set();
}

void InstrumentLink::SendCommString(const std::string& text) {
  bool sent = false;
  {
    std::lock_guard<std::mutex> guard(dataLock_);
    size_t written = 0;
    sent = data_ && !closed_ && data_->Write(text.c_str(), text.size() + 1, written);
  }
  shared_.log.Line(kLogTrace, sent ? "Sent Comm String: " + text : std::string("WriteFile Failed"));
}

void InstrumentLink::SendAmplOffset(float value) { SendCommString(FormatAmplOffset(value)); }

}  // namespace tarnwick
