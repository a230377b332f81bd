#include "front_panel_probe.h"

#include <memory>

#include "win/serial.h"
#include "win/service.h"
#include "win/window.h"

namespace front {
namespace {

constexpr const char* kFakePanelCaption = "Mzr400aFake";
constexpr const char* kPanelService = "Mzr400aSvc";
constexpr const char* kOtherService = "Service1";
constexpr const char* kPort = "COM1";
constexpr win::DWORD kBaudRate = 9600;
constexpr win::DWORD kWriteTimeout = 10000;
constexpr size_t kGreetingReplySize = 256;
constexpr int kRounds = 3;

// Read time-outs for up to n bytes: n ms plus the constant.
bool SetReadWait(win::SerialPort& port, win::DWORD constant) {
  return port.SetTimeouts({0, 1, constant, 0, kWriteTimeout});
}

bool WriteByte(win::SerialPort& port, char byte) {
  size_t written = 0;
  return port.Write(&byte, 1, written) && written == 1;
}

// The conversation with the panel on an opened port; false on any failure.
bool AskPanel(win::SerialPort& port, const ProbeTiming& timing) {
  // Queue sizes and the event mask have no counterpart here.
  if (!port.SetLine({kBaudRate}) || !port.Purge()) return false;
  if (!SetReadWait(port, timing.longWait)) return false;

  char reply[kGreetingReplySize];
  size_t read = 0;
  if (!WriteByte(port, '?') || !port.Read(reply, sizeof reply, read)) return false;
  if (!SetReadWait(port, timing.shortWait)) return false;

  bool answered = false;
  for (int round = 0; round < kRounds && !answered; ++round) {
    if (!WriteByte(port, 'B') || !SetReadWait(port, timing.longWait)) return false;
    char byte = 0;
    if (!port.Read(&byte, 1, read)) return false;
    if (!SetReadWait(port, timing.shortWait)) return false;
    answered = read == 1 && byte == 'a';
  }
  if (answered && !WriteByte(port, 'q')) return false;
  return answered;
}

}  // namespace

bool FrontPanelProbe(const ProbeTiming& timing) {
  if (win::HWND fake = win::FindWindow(kFakePanelCaption)) win::PostMessage(fake, win::WM_CLOSE, 0, 0);
  if (win::StopService(kPanelService) != 0) win::StopService(kOtherService);

  std::unique_ptr<win::SerialPort> port = win::SerialPort::Open(kPort);
  if (!port) return false;
  bool answered = false;
  try {
    answered = AskPanel(*port, timing);
  } catch (...) {
    answered = false;
  }
  // The port closes here. Aborting its transfers first has nothing to do:
  // every transfer above has finished; what was written still goes out.
  return answered;
}

}  // namespace front
