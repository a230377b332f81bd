/*
 * Runs the relay from start-up to closing and reacts to the messages of its main window. USB
 * changes are posted to that window, so attaching and removing are handled where its messages are
 * handled, and attached_ needs no lock there. Start must come first, since it sets the window that
 * the log and the device thread use.
 */
#include "relay_program.h"

namespace tarnwick {

RelayProgram::RelayProgram(const RelaySwitches& switches, MessageBoxFn messageBox)
    : shared_(switches, std::move(messageBox)), instrument_(shared_), adapter_(shared_, instrument_) {}

RelayProgram::~RelayProgram() { notifications_.reset(); }

bool RelayProgram::Start(win::HWND mainWindow) {
  shared_.mainWindow = mainWindow;
  shared_.log.SetWindow(mainWindow);
  if (!instrument_.OpenInstrumentPipes(mainWindow) && !shared_.switches.s) return false;
  // Watching begins before the first detection, so an adapter plugged in between is not missed; an
  // arrival that detection already covered is ignored because attached_ is set.
  notifications_ = ftdi::WatchUsbDevices([mainWindow](ftdi::UsbChange change) {
    win::PostMessage(mainWindow, WM_DEVICECHANGE,
                     change == ftdi::UsbChange::Arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, 0);
  });
  AttachAdapter("OnInit Device Arrived/Detected");
  instrument_.SendStartAck();
  return true;
}

void RelayProgram::AttachAdapter(const char* detectedText) {
  attached_ = adapter_.DetectProbeAdapter();
  if (!attached_) return;
  shared_.log.Line(kLogShown, detectedText);
  if (!adapter_.StartCommThread(shared_.mainWindow)) shared_.log.Line(kLogShown, "CommThread failed");
}

void RelayProgram::OnDeviceChange(win::WPARAM event) {
  if (event == DBT_DEVICEARRIVAL && !attached_) {
    shared_.log.Line(kLogShown, "DBT_DeviceArrival: Look for Tarnwick");
    // The removal branch below also needs the FTDI count to be zero: with two such devices,
    // unplugging one leaves attached_ true.
    AttachAdapter("Device Arrived/Detected");
  } else if (event == DBT_DEVICEREMOVECOMPLETE && attached_ && adapter_.CountFtdiDevices() == 0) {
    if (shared_.channelAValueSent) instrument_.SendOff();
    shared_.log.Line(kLogShown, "Device Removed");
    attached_ = false;
    if (shared_.deviceThreadRunning) {
      // Set before the wait, which blocks message handling until the thread ends or the time runs
      // out.
      shared_.events.stop->Set();
      if (shared_.events.threadEnded->Wait(kThreadEndWaitMs) != win::WAIT_OBJECT_0)
        shared_.log.Line(kLogShown, "Device thread did not end");
    }
  }
}

void RelayProgram::Close() {
  // Must precede closing the pipes, which carry the acknowledgement.
  instrument_.SendTermAck();
  instrument_.Close();
  notifications_.reset();
}

bool RelayProgram::HandleMessage(const win::MSG& message, LogView& view) {
  switch (message.message) {
    case WM_LOGLINE: {
      std::string text = TakeLogText(message.lParam);
      std::lock_guard<std::mutex> guard(logLock_);
      view.AppendLine(text);
      return false;
    }
    case WM_DEVICECHANGE:
      OnDeviceChange(message.wParam);
      return false;
    case win::WM_CLOSE:
      Close();
      return true;
    default:
      return false;
  }
}

}  // namespace tarnwick
