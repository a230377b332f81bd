#include "halverngpibdriver.h"

#include <cstdio>
#include <cstring>

#include "assertfailed.h"
#include "driverMsg.h"
#include "win/clock.h"

namespace gpib {

using vond::DriverMsg;

namespace {

// The board settings of the open sequence, in their order.
constexpr struct {
  int option;
  int value;
} kBoardSettings[] = {
    {IbcCICPROT, 0}, {IbcDMA, 1},     {IbcEOSchar, 10}, {IbcEOScmp, 1},
    {IbcEOSrd, 0},   {IbcEOSwrt, 0}, {IbcEndBitIsNormal, 1}, {IbcTIMING, 1},
};

constexpr win::DWORD kIdlePollMs = 300;

// The request-service bit that the board adds to the status byte.
constexpr uint16_t kRequestService = 0x40;

}  // namespace

HalvernGpibDriver::HalvernGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                                     PollFunction poll, std::shared_ptr<GpibLibrary> library)
    : GpibDeviceDriver(value),
      driverStop_(driverStop),
      statusHandler_(statusHandler),
      poll_(poll),
      library_(library ? std::move(library) : std::make_shared<GpibLibrary>()),
      online_(win::NamedEvent::Create("", true, true)) {
  VOND_ASSERT(driverStop_ != nullptr && statusHandler_ != nullptr && online_);
}

HalvernGpibDriver::~HalvernGpibDriver() {
  while (readerRunning_ || writerRunning_) win::Sleep(1);
}

void HalvernGpibDriver::SetThreadHooks(std::function<void()> readerStarted, std::function<void()> writerStarted) {
  readerStarted_ = std::move(readerStarted);
  writerStarted_ = std::move(writerStarted);
}

bool HalvernGpibDriver::OpenDevice(const char* boardName, int primaryAddress, int secondaryAddress) {
  std::lock_guard<std::mutex> hold(busLock_);
  board_ = library_->ibfind(boardName);
  library_->ThreadIbsta();
  library_->ThreadIberr();
  if (board_ < 0) return false;
  // Each call runs only while none before it failed.
  bool ok = true;
  for (const auto& setting : kBoardSettings) {
    ok = (library_->ibconfig(board_, setting.option, setting.value) & ERR) == 0;
    if (!ok) return false;
  }
  if (primaryAddress >= 0 && (library_->ibpad(board_, primaryAddress) & ERR)) return false;
  if (secondaryAddress >= 0 && (library_->ibsad(board_, secondaryAddress) & ERR)) return false;
  return (library_->ibtmo(board_, TNONE) & ERR) == 0;
}

bool HalvernGpibDriver::SetBusAddress(int primaryAddress, int secondaryAddress) {
  std::lock_guard<std::mutex> hold(busLock_);
  int status = 0;
  if (primaryAddress >= 0) status = library_->ibpad(board_, primaryAddress);
  if (secondaryAddress >= 0 && (status & ERR) == 0) status = library_->ibsad(board_, secondaryAddress);
  return (status & ERR) == 0;
}

void HalvernGpibDriver::SetOnline(bool on) {
  if (on) {
    online_->Set();
  } else {
    online_->Reset();
  }
}

void HalvernGpibDriver::SetEndOfString(bool enable, int eosChar, bool binary) {
  std::lock_guard<std::mutex> hold(busLock_);
  const int mode = enable ? (eosChar & 0xFF) + REOS + (binary ? BIN : 0) : 0;
  library_->ibeos(board_, mode);
}

void HalvernGpibDriver::RunReader() {
  readerRunning_ = true;
  if (board_ >= 0) {
    if (readerStarted_) readerStarted_();
    // While online, the server's events are looked at every 300 ms; a halt
    // stops the driver.
    win::NamedEvent* gate[] = {driverStop_, online_.get()};
    while (win::WaitForEvents(gate, win::INFINITE) == win::WAIT_OBJECT_0 + 1) {
      if (poll_ && poll_()) {
        driverStop_->Set();
        break;
      }
      if (driverStop_->Wait(kIdlePollMs) == win::WAIT_OBJECT_0) break;
    }
  }
  driverStop_->Wait(win::INFINITE);
  readerRunning_ = false;
}

void HalvernGpibDriver::RunWriter() {
  writerRunning_ = true;
  if (board_ >= 0 && writerStarted_) writerStarted_();
  driverStop_->Wait(win::INFINITE);
  writerRunning_ = false;
}

void HalvernGpibDriver::SetMessageSink(MessageSink sink) {
  sink_ = sink;
  if (!sink) trace_ = false;
}

void HalvernGpibDriver::SetTrace(bool on) { trace_ = on; }
bool HalvernGpibDriver::IsTracing() { return trace_; }

void HalvernGpibDriver::Trace(const char* text) {
  MessageSink sink = sink_;
  if (trace_ && sink) sink(text, static_cast<int>(std::strlen(text)));
}

void HalvernGpibDriver::DevSetStatusByte(uint16_t stb, uint16_t sre) {
  const bool request = (stb & sre) != 0;
  library_->ibrsv(board_, request ? stb | kRequestService : stb);
  char text[32];
  std::snprintf(text, sizeof text, "\r\n[Gpib status 0x%02X]", stb & 0xFF);
  Trace(text);
  if (request) Trace("\r\n[Gpib SRQ]");
}

void HalvernGpibDriver::EndOfInput(DriverMsg& message) {
  driverStop_->Wait(win::INFINITE);
  message = DriverMsg::MakeEvent(DriverMsg::kEndOfFile);
}

void HalvernGpibDriver::DevRead(DriverMsg& message) { EndOfInput(message); }

void HalvernGpibDriver::DevReadHighPriority(DriverMsg& message, bool wait) {
  if (wait) {
    EndOfInput(message);
  } else {
    message = DriverMsg::MakeEvent(DriverMsg::kEmpty);
  }
}

void HalvernGpibDriver::DevReadBytes(uint8_t*, int, int& count, const uint8_t*, unsigned, bool, DriverMsg& message) {
  count = 0;
  EndOfInput(message);
}

}  // namespace gpib
