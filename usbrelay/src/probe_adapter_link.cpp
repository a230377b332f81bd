#include "probe_adapter_link.h"

#include <cstring>
#include <system_error>

#include "relay_build_settings.h"

namespace tarnwick {
namespace {

using namespace ftdi;

// The stop- and restart-input-task calls are tried this often before the
// relay gives up and goes on.
constexpr int kInTaskAttempts = 100;

constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | FT_OPEN_BY_DESCRIPTION;

enum WaitSlot : DWORD { kReadDone, kStop, kTerminate, kRestart };

const char* const kStatusNames[] = {
    "FT_OK", "FT_INVALID_HANDLE", "FT_DEVICE_NOT_FOUND", "FT_DEVICE_NOT_OPENED", "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES", "FT_INVALID_PARAMETER", "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE", "FT_DEVICE_NOT_OPENED_FOR_WRITE", "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED", "FT_EEPROM_WRITE_FAILED", "FT_EEPROM_ERASE_FAILED", "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED", "FT_INVALID_ARGS", "FT_NOT_SUPPORTED", "FT_OTHER_ERROR",
};

}  // namespace

ProbeAdapterLink::~ProbeAdapterLink() {
  if (thread_.joinable()) {
    if (shared_.deviceThreadRunning) shared_.events.stop->Set();
    thread_.join();
  }
  CloseDevice();
}

void ProbeAdapterLink::LogDeviceStatus(FT_STATUS status) {
  Log(kLogTrace, status < std::size(kStatusNames) ? std::string(" DevStatus ") + kStatusNames[status]
                                                  : std::string(" DevStatus UNKNOWN or INVALID"));
}

unsigned ProbeAdapterLink::CountFtdiDevices() {
  DWORD count = 0;
  if (FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) {
    Log(kLogTrace, "FTDI FT_ListDevices failed");
    return 0;
  }
  return count;
}

bool ProbeAdapterLink::DetectProbeAdapter() {
  const unsigned count = CountFtdiDevices();
  if (count == 0) {
    Log(kLogProgress, "No FTDI devices detected by FT_ListDevices");
    return false;
  }
  Log(kLogProgress, "FTDI device detected by FT_ListDevices");
  int matches = 0;
  std::string description;
  for (unsigned i = 0; i < count; ++i) {
    FT_HANDLE handle = nullptr;
    FT_STATUS status = FT_Open(static_cast<int>(i), &handle);
    Log(kLogTrace, Format(status == FT_OK ? "FTDI FT_OPEN succeeded: %ld %ld" : "FTDI FT_OPEN failed: %ld %ld",
                          static_cast<long>(status), static_cast<long>(i)));
    LogDeviceStatus(status);
    if (status != FT_OK) continue;
    FT_DEVICE type = 0;
    DWORD id = 0;
    char serial[16] = {}, name[64] = {};
    status = FT_GetDeviceInfo(handle, &type, &id, serial, name, nullptr);
    if (status != FT_OK) {
      Log(kLogTrace, Format("FTDI FT_GetDeviceInfo failed: %ld", static_cast<long>(status)));
      LogDeviceStatus(status);
    } else {
      Log(kLogTrace, "FTDI FT_GetDeviceInfo succeeded");
      if (id == kAdapterDeviceId) {
        Log(kLogTrace, Format("Detected Tarnwick Device: %ld", static_cast<long>(status)));
        LogDeviceStatus(status);
        ++matches;
        description = name;
      }
    }
    FT_Close(handle);
  }
  if (matches != 1) return false;
  OpenProbeAdapter(description);
  return true;
}

void ProbeAdapterLink::OpenProbeAdapter(const std::string& description) {
  CloseDevice();  // of a connection whose thread never ran
  device_ = FT_W32_CreateFile(description.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              kOpenFlags, nullptr);
  Log(device_ != INVALID_HANDLE_VALUE ? kLogTrace : kLogShown,
      device_ != INVALID_HANDLE_VALUE ? "FT_W32_CreateFile on device succeeded"
                                      : "FT_W32_CreateFile failed to open device");
}

void ProbeAdapterLink::CloseDevice() {
  if (device_ != INVALID_HANDLE_VALUE) FT_W32_CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
}

bool ProbeAdapterLink::StartCommThread(win::HWND mainWindow) {
  RelayEvents& events = shared_.events;
  if (!readEventMade_) {
    events.readDone = win::NamedEvent::Create("", true, false);
    readRecord_ = {};
    readRecord_.hEvent = events.readDone.get();
    readEventMade_ = events.readDone != nullptr;
  }
  if (events.readDone) events.readDone->Reset();
  waitSet_[kReadDone] = events.readDone.get();
  waitSet_[kStop] = events.stop.get();
  waitSet_[kTerminate] = events.terminate.get();
  waitSet_[kRestart] = events.restart.get();

  Log(kLogTrace, "StartCommThread: Creating Comm Thread");
  // A thread still running (its stop was not served in time) keeps the
  // device; a second one is not started beside it.
  bool ready = events.readDone && events.stop && events.terminate && events.restart && events.threadEnded &&
               !shared_.deviceThreadRunning;
  if (ready && thread_.joinable()) thread_.join();
  if (ready) {
    // Marked running before the thread starts, so a removal that comes at
    // once waits for it.
    events.threadEnded->Reset();
    shared_.deviceThreadRunning = true;
    try {
      thread_ = std::thread([this, mainWindow] { CommThread(mainWindow); });
    } catch (const std::system_error&) {
      shared_.deviceThreadRunning = false;
      ready = false;
    }
  }
  if (!ready) {
    Log(kLogShown, "CreateThread Comm failed");
    return false;
  }
  Log(kLogTrace, "CommThread Started");
  return true;
}

void ProbeAdapterLink::CommThread(win::HWND mainWindow) {
  shared_.events.threadEnded->Reset();
  shared_.deviceThreadRunning = true;
  BuildDefaultReport(report_, kChannelA, kDetachedState);
  BuildDefaultReport(report_, kChannelB, kDetachedState);
  stopped_ = terminated_ = false;
  while (true) {
    // Identify the relay to the adapter.
    restart_ = false;
    Log(kLogProgress, "### Writing Auth. to Probe ###");
    WriteDeviceBytes(kIdentificationBlock, sizeof kIdentificationBlock);
    shared_.channelAValueSent = false;

    if (shared_.switches.f) {
      ServeEventsOnly();
    } else {
      while (true) {
        Log(kLogProgress, "### Reading Probe data ###");
        ReadReport();
        if (stopped_ || terminated_ || restart_) break;
        HandleReport();
      }
    }
    if (stopped_ || terminated_) break;
    instrument_.SendRestartAck();
  }
  EndThread(mainWindow);
}

void ProbeAdapterLink::ServeEventsOnly() {
  while (!stopped_ && !terminated_ && !restart_) {
    Log(kLogTrace, "FP begin");
    Log(kLogTrace, "FP Waiting for events");
    switch (win::WaitForEvents(waitSet_, win::INFINITE)) {
      case win::WAIT_OBJECT_0 + kReadDone:
        Log(kLogTrace, "Overlapped Read event detected FP");
        shared_.events.readDone->Reset();
        break;
      case win::WAIT_OBJECT_0 + kStop:
        shared_.events.stop->Reset();
        Log(kLogTrace, "TerminateThread detected FP");
        stopped_ = true;
        break;
      case win::WAIT_OBJECT_0 + kTerminate:
        Log(kLogTrace, "Application/CommThread Termination in ReadReport FP");
        terminated_ = true;
        break;
      case win::WAIT_OBJECT_0 + kRestart:
        Log(kLogTrace, "Application/CommThread Restart Request in ReadReport FP");
        shared_.events.restart->Reset();
        restart_ = true;
        break;
      default:
        shared_.messageBox("USB Device read wait failure FP");
        break;
    }
  }
}

void ProbeAdapterLink::ReadReport() {
  if (shared_.switches.r) {
    while (!terminated_ && !stopped_) ReadDeviceBytes(report_, 1);
    return;
  }
  ReadDeviceBytes(report_, 3);
  if (stopped_ || terminated_ || restart_) return;
  const uint8_t type = report_[0], length = report_[2];
  if ((type == kDescriptorReport || type == kTextReport) && length > 1) ReadDeviceBytes(report_ + 3, length - 1u);
}

void ProbeAdapterLink::ReadDeviceBytes(uint8_t* destination, DWORD count) {
  DWORD got = 0;
  FT_W32_ReadFile(device_, destination, count, &got, &readRecord_);
  switch (win::WaitForEvents(waitSet_, win::INFINITE)) {
    case win::WAIT_OBJECT_0 + kReadDone:
      FT_W32_GetOverlappedResult(device_, &readRecord_, &got, false);
      shared_.events.readDone->Reset();
      return;
    case win::WAIT_OBJECT_0 + kStop:
      Log(kLogTrace, "TerminateThread detected");
      shared_.events.stop->Reset();
      stopped_ = true;
      return;
    case win::WAIT_OBJECT_0 + kTerminate:
      Log(kLogTrace, "Application/CommThread Termination in ReadReport");
      terminated_ = true;
      return;
    case win::WAIT_OBJECT_0 + kRestart:
      Log(kLogTrace, "Application/CommThread Restart Request in ReadReport");
      shared_.events.restart->Reset();
      ServeRestart();
      restart_ = true;
      return;
    default:
      shared_.messageBox("USB Device read wait failure");
      return;
  }
}

void ProbeAdapterLink::ServeRestart() {
  Log(kLogTrace, "Stopping Input Task");
  int attempt = 0;
  while (attempt < kInTaskAttempts && FT_StopInTask(device_) != FT_OK) ++attempt;
  if (attempt == kInTaskAttempts) Log(kLogShown, "Stopping Input Task failed");
  Log(kLogTrace, FT_W32_PurgeComm(device_, PURGE_RXABORT | PURGE_RXCLEAR) ? "Read Purge OK" : "Read Purge Failed");
  FT_STATUS status = FT_ResetDevice(device_);
  if (status != FT_OK) {
    Log(kLogTrace, "FT_ResetDevice failed");
    LogDeviceStatus(status);
  }
  Log(kLogTrace, "Restarting Input Task");
  attempt = 0;
  while (attempt < kInTaskAttempts && FT_RestartInTask(device_) != FT_OK) ++attempt;
  if (attempt == kInTaskAttempts) Log(kLogShown, "Restarting Input Task failed");
}

void ProbeAdapterLink::WriteDeviceBytes(const uint8_t* data, DWORD count) {
  OVERLAPPED record;
  DWORD written = 0;
  if (FT_W32_WriteFile(device_, data, count, &written, &record)) {
    Log(written == count ? kLogTrace : kLogProgress,
        written == count ? "FT_W32_WriteFile on device succeeded" : "FT_W32_WriteFile failed on timeout");
    return;
  }
  Log(kLogTrace, "FT_W32_WriteFile on device failed");
  if (FT_W32_GetLastError(device_) != ERROR_IO_PENDING) {
    Log(kLogShown, "  Error retrieval failure");
    return;
  }
  Log(kLogTrace, "  IO_PENDING");
  if (!FT_W32_GetOverlappedResult(device_, &record, &written, true)) {
    Log(kLogShown, "FT_W32_WriteFile ultimately failed");
  } else {
    Log(kLogTrace, written == count ? "FT_W32_WriteFile on device succeeded (Overlapped)"
                                    : "FT_W32_WriteFile failed on timeout (Overlapped)");
  }
}

void ProbeAdapterLink::HandleReport() {
  char channel = 0;
  float value = 0.0f;
  switch (report_[0]) {
    case kDescriptorReport:
      decoder_.DecodeProbeReport(report_, channel, value);
      if (channel == kChannelA) {
        instrument_.SendAmplOffset(value);
        shared_.channelAValueSent = true;
      } else {
        Log(kLogProgress, "    Not probe A....Ignoring");
      }
      break;
    case kDetachedReport:
      decoder_.DecodeProbeReport(report_, channel, value);
      if (channel == kChannelA && shared_.channelAValueSent) instrument_.SendOff();
      break;
    case kTextReport: {
      const uint8_t length = report_[2];
      if (length > 1) {
        const char* body = reinterpret_cast<const char*>(report_ + 3);
        Log(kLogShown, std::string(body, strnlen(body, length - 1u)));
      } else {
        Log(kLogShown, "NULL Text Message from probe adapter");
      }
      break;
    }
    default:
      Log(kLogShown, "Unknown message type from probe adapter");
      break;
  }
}

void ProbeAdapterLink::EndThread(win::HWND mainWindow) {
  CloseDevice();  // abandons a read in progress
  shared_.deviceThreadRunning = false;
  shared_.events.threadEnded->Set();
  if (terminated_) win::PostMessage(mainWindow, win::WM_CLOSE, 0, 0);
}

}  // namespace tarnwick
