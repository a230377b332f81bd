#include "halverngpibdriver.h"

#include <cstdio>
#include <cstring>

#include "assertfailed.h"
#include "driverMsg.h"
#include "statushand.h"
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

// The request-service bit that the board adds to the status byte.
constexpr uint16_t kRequestService = 0x40;
// The addressed and bus-event bits of the status word.
constexpr int kAddressedMask = DCAS | DTAS | LACS | TACS | LOK;

}  // namespace

HalvernGpibDriver::HalvernGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                                     PollFunction poll, std::shared_ptr<GpibLibrary> library)
    : QueuedGpibDriver(value, driverStop, statusHandler),
      poll_(poll),
      library_(library ? std::move(library) : std::make_shared<GpibLibrary>()),
      online_(win::NamedEvent::Create("", true, true)),
      talk_(win::NamedEvent::Create("", true, false)) {
  VOND_ASSERT(online_ && talk_);
}

HalvernGpibDriver::~HalvernGpibDriver() {
  while (readerRunning_ || writerRunning_) win::Sleep(1);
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
  lastStatus_ = 0;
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

bool HalvernGpibDriver::Stopped() { return driverStop_->Wait(0) == win::WAIT_OBJECT_0; }

// --- Reader -------------------------------------------------------------------

void HalvernGpibDriver::RunReader() {
  readerRunning_ = true;
  if (board_ >= 0) {
    if (readerStarted_) readerStarted_();
    win::NamedEvent* gate[] = {driverStop_, online_.get()};
    while (win::WaitForEvents(gate, win::INFINITE) == win::WAIT_OBJECT_0 + 1 && ReadPass()) {
    }
  }
  driverStop_->Wait(win::INFINITE);
  readerRunning_ = false;
}

bool HalvernGpibDriver::ReadPass() {
  int status = 0;
  {
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibtmo(board_, T30ms);
    status = library_->ibwait(board_, 0);
    library_->ThreadIberr();
    library_->ibtmo(board_, TNONE);
  }
  win::Sleep(3);
  if ((status & TACS) == 0) {
    talk_->Reset();
    if (talking_) win::Sleep(2);
    talking_ = false;
  }
  if ((status & kAddressedMask) == 0 && !IdleUntilAddressed(status)) return false;

  const int newBits = status & ~lastStatus_;
  if (newBits & DCAS) {
    DeviceClear();
    lastStatus_ = status;
    return true;
  }
  if (newBits & DTAS) {
    QueueTrigger();
    lastStatus_ = status;
  }
  if (newBits & LOK) lastStatus_ = status;
  if (status & TACS) {
    if (!talking_) {
      {
        std::lock_guard<std::mutex> exchange(exchangeLock_);
        GiveEvent(mepe::kBrq);
      }
      talk_->Set();
      talking_ = true;
    } else {
      win::Sleep(1);
    }
    lastStatus_ = status;
  } else if (status & LACS) {
    lastStatus_ = status;
    Listen();
  }
  if (status & END) lastStatus_ = status;
  return true;
}

bool HalvernGpibDriver::IdleUntilAddressed(int& status) {
  // The wait runs outside the bus lock, so that the writer can go on.
  library_->ibtmo(board_, T300ms);
  win::NamedEvent* gate[] = {driverStop_, online_.get()};
  while ((status & kAddressedMask) == 0) {
    if (poll_ && poll_()) {
      driverStop_->Set();
      return false;
    }
    status = library_->ibwait(board_, TIMO | kAddressedMask);
    if (win::WaitForEvents(gate, win::INFINITE) == win::WAIT_OBJECT_0) return false;
  }
  library_->ibtmo(board_, TNONE);
  return true;
}

void HalvernGpibDriver::Listen() {
  std::unique_ptr<char[]> buffer(new char[kListenBuffer]);
  int32_t received = 0;
  int status = 0;
  while ((status & (ERR | END)) == 0 && !Stopped()) {
    if (poll_) poll_();
    int err = 0;
    int32_t count = 0;
    {
      std::lock_guard<std::mutex> hold(busLock_);
      library_->ibtmo(board_, T100ms);
      status = library_->ibrd(board_, buffer.get() + received, kListenRead - received);
      err = library_->ThreadIberr();
      count = library_->ThreadIbcntl();
      library_->ibtmo(board_, TNONE);
    }
    if ((status & DTAS) && !(lastStatus_ & DTAS) && !(status & DCAS)) {
      // A trigger while the device stays a listener takes its place in
      // the bytes: after those read before, and before those that ended
      // this read (a read that runs out of time keeps all of them first).
      const int32_t before = (status & ERR) ? received + count : received;
      TriggerAfter(buffer, before, received + count);
      received += count - before;
      count = 0;
      lastStatus_ = status;
    }
    received += count;
    if ((status & ERR) == 0) {
      QueueChunk(std::move(buffer), received, (status & END) != 0);
      // Each chunk keeps its own buffer.
      buffer.reset(new char[kListenBuffer]);
      received = 0;
    } else if (err == EABO) {
      if (status & DCAS) {
        lastStatus_ = status;
        DeviceClear();
        TraceLine("\r\n[Gpib device clear] ");
      } else if (status & LACS) {
        // Still a listener after the 100 ms limit: the message goes on.
        status = 0;
      } else {
        lastStatus_ = status;
      }
    }
    if ((status & (ERR | END)) == 0) win::Sleep(10);
  }
}

void HalvernGpibDriver::TriggerAfter(std::unique_ptr<char[]>& buffer, int32_t before, int32_t total) {
  if (before > 0) {
    // The bytes behind the first ones move to the start of a fresh buffer.
    std::unique_ptr<char[]> rest(new char[kListenBuffer]);
    std::memcpy(rest.get(), buffer.get() + before, static_cast<size_t>(total - before));
    QueueChunk(std::move(buffer), before, false);
    buffer = std::move(rest);
  }
  QueueTrigger();
}

void HalvernGpibDriver::QueueChunk(std::unique_ptr<char[]> buffer, int32_t received, bool end) {
  int32_t length = received;
  if (end && (length == 0 || buffer[length - 1] != '\n')) buffer[length++] = '\n';
  buffer[length] = '\0';
  if (length == 0) return;
  if (IsTracing()) {
    if (readPrefixDue_) TraceText("\r\n[Gpib read ] ");
    TraceText(buffer.get(), buffer[length - 1] == '\n' ? length - 1 : length);
    writePrefixDue_ = true;
    readPrefixDue_ = false;
  }
  QueueInput(std::move(buffer), length, end);
  if (end) readPrefixDue_ = true;
}

void HalvernGpibDriver::PostAction(mepe::Action action) {
  if (action == mepe::kNone) return;
  // A query error also drops the response; a deadlock leaves both alone.
  const bool queryError = action != mepe::kDeadlock;
  PostExchangeError(action, queryError, queryError);
}

void HalvernGpibDriver::DevClearDone() {
  DropHeldResponse();
  SetClearing(false);
}

// --- Writer -------------------------------------------------------------------

void HalvernGpibDriver::RunWriter() {
  writerRunning_ = true;
  if (board_ >= 0) {
    if (writerStarted_) writerStarted_();
    while (WritePass()) {
    }
  }
  driverStop_->Wait(win::INFINITE);
  writerRunning_ = false;
}

bool HalvernGpibDriver::WritePass() {
  if (WaitAny({driverStop_, online_.get()}) == 0) return false;
  if (!output_.IsNotEmpty() && WaitAny({driverStop_, &output_.NotEmptyEvent()}) == 0 && !output_.IsNotEmpty()) {
    return false;
  }
  OutputEntry taken;
  // A discard may have emptied "Output" since the wait.
  if (!TakeOutput(taken)) return !Stopped();
  const IpqueueEntry& entry = taken.entry;
  if (entry.data && !clearPending_) {
    // The response waits until the controller addresses the device to talk.
    switch (WaitAny({driverStop_, talk_.get(), clearRequest_.get()})) {
      case 0: return false;
      case 1:
        if (!Discarded(taken) && !WriteData(entry.data.get(), entry.length)) return false;
        break;
      default: break;  // a clear drops the bytes
    }
  }
  if (ApplyOutputMessage(*entry.message)) return true;
  switch (entry.message->Kind()) {
    case DriverMsg::kEmpty:
    case DriverMsg::kEndProgramMessage:
      break;
    case DriverMsg::kEndResponseMessage:
      if (!clearPending_ && !Discarded(taken)) WriteEndOfResponse();
      writePrefixDue_ = true;
      break;
    default:
      VOND_ASSERT(!"unexpected message in the output queue");
  }
  return true;
}

bool HalvernGpibDriver::WriteData(const char* data, int32_t length) {
  {
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibeot(board_, 0);
  }
  int32_t sent = 0;
  int32_t lastCount = 0;
  int status = 0;
  int err = 0;
  bool stopped = false;
  // The controller may take its time to read; each attempt waits 3 s while
  // the device stays a talker. A stop ends the attempts at once, so that a
  // controller that never reads cannot hold the halt for minutes.
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    if (attempt > 0 && ((status & (TIMO | TACS)) != (TIMO | TACS) || clearPending_)) break;
    if (attempt > 0 && Stopped()) {
      stopped = true;
      break;
    }
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibtmo(board_, T3s);
    status = library_->ibwrt(board_, data + sent, length - sent);
    err = library_->ThreadIberr();
    lastCount = library_->ThreadIbcntl();
    sent += lastCount;
    if ((status & ERR) == 0) break;
  }
  {
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibtmo(board_, TNONE);
  }
  if (stopped) return false;
  if ((status & ERR) && err == EABO) {
    DiscardOutput();
    TraceLine("\r\n[Gpib write timeout] ");
  }
  if (IsTracing() && lastCount > 0) {
    if (writePrefixDue_) TraceText("\r\n[Gpib write] ");
    TraceText(data + sent - lastCount, lastCount);
    readPrefixDue_ = true;
    writePrefixDue_ = false;
  }
  return true;
}

void HalvernGpibDriver::WriteEndOfResponse() {
  {
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibeot(board_, 1);
  }
  {
    // The LF alone carries EOI. A controller that never reads it cannot
    // hold the writer past the stop: the write is bounded like the data.
    std::lock_guard<std::mutex> hold(busLock_);
    library_->ibtmo(board_, T3s);
    library_->ibwrt(board_, "\n", 1);
    library_->ibtmo(board_, TNONE);
  }
  mepe::Action action = mepe::kNone;
  {
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    action = mepe_.HandleEvent(mepe::kRmtSent);
  }
  ClearMessageAvailableUnlessQueued();
  PostAction(action);
}

void HalvernGpibDriver::TraceLine(const char* text) {
  TraceText(text);
  readPrefixDue_ = true;
  writePrefixDue_ = true;
}

void HalvernGpibDriver::DevSetStatusByte(uint16_t stb, uint16_t sre) {
  const bool request = (stb & sre) != 0;
  library_->ibrsv(board_, request ? stb | kRequestService : stb);
  char text[32];
  std::snprintf(text, sizeof text, "\r\n[Gpib status 0x%02X]", stb & 0xFF);
  TraceLine(text);
  if (request) TraceLine("\r\n[Gpib SRQ]");
}

}  // namespace gpib
