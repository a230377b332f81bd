#include "virtualgpibdriver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "assertfailed.h"
#include "statushand.h"
#include "win/clock.h"

namespace gpib {

using vond::DriverMsg;
using vond::StatusHandler;

namespace {

constexpr win::DWORD kThreadEndLimitMs = 10000;
// How long the reader waits for a clear to end before it looks at its
// flags again.
constexpr win::DWORD kClearPollMs = 10;

std::unique_ptr<win::Pipefile> OpenChannel(const char* name) {
  auto channel = std::make_unique<win::Pipefile>(name);
  VOND_ASSERT(channel->IsOpen());
  return channel;
}

// Runs one loop of a bus thread; an exception that escapes ends the thread
// with a line on standard error.
template <class Step>
void RunLoop(Step step, const char* which) {
  try {
    while (step()) {
    }
  } catch (...) {
    std::fprintf(stderr, "\nERROR: Abort exit VGD %s thread!\n", which);
  }
}

}  // namespace

VirtualGpibDriver::VirtualGpibDriver(int value, win::NamedEvent* driverStop,
                                     vond::StatusHandler* statusHandler, PollFunction poll)
    : QueuedGpibDriver(value, driverStop, statusHandler),
      poll_(poll),
      talkRequest_(win::NamedEvent::Create("", true, false)) {
  VOND_ASSERT(talkRequest_);
  commandPipe_ = OpenChannel(kCommandChannel);
  controlPipe_ = OpenChannel(kControlChannel);
  resultsPipe_ = OpenChannel(kResultsChannel);
}

VirtualGpibDriver::~VirtualGpibDriver() {
  aborted_ = true;
  commandPipe_->Abort();
  controlPipe_->Abort();
  resultsPipe_->Abort();
  // A reader waiting for a clear that will not end now goes on and stops.
  clearEnded_->Set();
  const win::DWORD start = win::timeGetTime();
  while ((readerRunning_ || writerRunning_) && win::timeGetTime() - start < kThreadEndLimitMs) win::Sleep(1);
  if (readerRunning_) std::fprintf(stderr, "VirtualGpibDriver: the read thread did not end\n");
  if (writerRunning_) std::fprintf(stderr, "VirtualGpibDriver: the write thread did not end\n");
  loPriIn_.Flush();
  hiPriIn_.Flush();
  output_.Flush();
}

// --- GPIB device driver -----------------------------------------------------

bool VirtualGpibDriver::OpenDevice(const char*, int, int) { return true; }

bool VirtualGpibDriver::SetBusAddress(int primaryAddress, int secondaryAddress) {
  std::lock_guard<std::mutex> hold(outputLock_);
  if (primaryAddress >= 0) primaryAddress_ = primaryAddress;
  if (secondaryAddress >= 0) secondaryAddress_ = secondaryAddress;
  return true;
}

void VirtualGpibDriver::SetOnline(bool) {}

void VirtualGpibDriver::SetEndOfString(bool enable, int eosChar, bool) {
  std::lock_guard<std::mutex> hold(outputLock_);
  if (enable) eosChar_ = eosChar;
}

void VirtualGpibDriver::RunReader() {
  readerRunning_ = true;
  if (readerStarted_) readerStarted_();
  RunLoop([this] { return ReadStep() == Loop::kContinue; }, "read");
  readerRunning_ = false;
}

void VirtualGpibDriver::RunWriter() {
  writerRunning_ = true;
  if (writerStarted_) writerStarted_();
  RunLoop([this] { return WriteStep() == Loop::kContinue; }, "write");
  writerRunning_ = false;
}

// --- Exchange control ---------------------------------------------------------

void VirtualGpibDriver::PostAction(mepe::Action action) {
  if (action == mepe::kNone) return;
  // The response that the error ends is not for the controller any more.
  PostExchangeError(action, true, false);
}

// --- Reader -------------------------------------------------------------------

VirtualGpibDriver::Loop VirtualGpibDriver::ReadStep() {
  if (aborted_) return Loop::kStop;
  if (clearPending_) {
    clearRequest_->Set();
    // Back to reading as soon as the parser is done clearing.
    clearEnded_->Wait(kClearPollMs);
    return Loop::kContinue;
  }
  WireRecord header;
  size_t got = 0;
  if (commandPipe_->Read(&header, sizeof header, got) != win::PIPEFILE_DONE) return Loop::kStop;

  std::lock_guard<std::mutex> output(outputLock_);
  {
    std::lock_guard<std::mutex> response(responseLock_);
    // Markers and end-of-message records may still wait behind a response
    // that has gone out whole; only response data keeps it unfinished.
    if (!responseComplete_ && outputData_ == 0) {
      responseComplete_ = true;
      std::lock_guard<std::mutex> exchange(exchangeLock_);
      GiveEvent(mepe::kRmtSent);
    }
  }
  Loop loop = Loop::kContinue;
  switch (header.kind) {
    case kWireData:
      TalkWindow(false);
      ReadDataRecord(header, loop);
      break;
    case kWireTrigger:
      QueueTrigger();
      TalkWindow(false);
      break;
    case kWireDeviceClear:
      DeviceClear();
      TalkWindow(false);
      break;
    case kWireTalkRequest: {
      std::lock_guard<std::mutex> exchange(exchangeLock_);
      GiveEvent(mepe::kBrq);
      TalkWindow(true);
      break;
    }
    default:
      break;
  }
  return loop;
}

void VirtualGpibDriver::TalkWindow(bool open) {
  talkFlag_ = open;
  if (open) {
    talkRequest_->Set();
  } else {
    talkRequest_->Reset();
  }
}

int32_t NextChunkSize(int32_t total, int32_t& index) {
  if (index < 0 || index > 3 || total < kChunkSizes[index]) {
    index = 0;
  } else if (index < 3) {
    ++index;
  }
  return kChunkSizes[index];
}

void VirtualGpibDriver::ReadDataRecord(const WireRecord& header, Loop& loop) {
  int32_t left = header.length > 0 ? header.length : 0;
  while (left > 0) {
    const int32_t size = std::min(NextChunkSize(header.length, chunkIndex_), left);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    size_t got = 0;
    if (commandPipe_->Read(buffer.get(), size, got) != win::PIPEFILE_DONE) {
      loop = Loop::kStop;
      return;
    }
    buffer[size] = '\0';
    left -= size;
    QueueInput(std::move(buffer), size, left == 0 && header.flag == kWireEnd);
  }
}

void VirtualGpibDriver::DevClearDone() {
  clearPending_ = 1;
  DropHeldResponse();
  {
    std::lock_guard<std::mutex> response(responseLock_);
    responseComplete_ = true;
  }
  // The parser finished the message it was in before it took the clear:
  // what that message wrote after the first discard goes now.
  DiscardOutput();
  // Response bytes still in the link get the settle time, so that the
  // controller can finish a record it has begun, before they are dropped.
  // With none waiting there is nothing to drop and nothing to wait for.
  if (resultsPipe_->Waiting() > 0) resultsPipe_->Discard();
  SetClearing(false);
}

// --- Writer -------------------------------------------------------------------

VirtualGpibDriver::Loop VirtualGpibDriver::WriteStep() {
  if (!output_.IsNotEmpty()) {
    if (outputFoundEmpty_) outputFoundEmpty_();
    ClearMessageAvailableUnlessQueued();
    if (clearPending_) {
      win::Sleep(100);
    } else if (aborted_) {
      return Loop::kStop;
    }
  }
  if (aborted_) return Loop::kStop;
  // The stop comes first: the clear request stays set while a clear is
  // pending and would otherwise hide it.
  switch (WaitAny({driverStop_, &output_.NotEmptyEvent(), clearRequest_.get()})) {
    case 0:
      aborted_ = true;
      if (!output_.IsNotEmpty()) return Loop::kStop;
      break;
    case 2:
      if (!output_.IsNotEmpty()) {
        ClearMessageAvailableUnlessQueued();
        return aborted_ ? Loop::kStop : Loop::kContinue;
      }
      break;
    default:
      break;
  }
  OutputEntry taken;
  if (!TakeOutput(taken)) return Loop::kContinue;
  const IpqueueEntry& entry = taken.entry;
  const int32_t kind = entry.message->Kind();
  VOND_ASSERT(kind != DriverMsg::kEnd);
  if (kind == DriverMsg::kEndResponseMessage) return SendResponse(taken);
  VOND_ASSERT(!entry.data);  // response bytes come whole, with their end
  ApplyOutputMessage(*entry.message);
  return Loop::kContinue;
}

VirtualGpibDriver::Loop VirtualGpibDriver::SendResponse(const OutputEntry& taken) {
  if (WaitAny({driverStop_, talkRequest_.get(), clearRequest_.get()}) == 0) {
    aborted_ = true;
    return Loop::kStop;
  }
  // The reader handles each incoming record under the output lock: the whole
  // response goes out between two records or not at all, so no record of
  // the controller (which closes the talk window and may interrupt the
  // exchange) can cut it. Refused, or taken before "Output" was discarded,
  // it is dropped whole.
  std::lock_guard<std::mutex> output(outputLock_);
  if (Discarded(taken) || clearPending_ || !talkFlag_) return Loop::kContinue;
  std::lock_guard<std::mutex> response(responseLock_);
  const IpqueueEntry& entry = taken.entry;
  if (entry.length > 0) SendRecord(kWireData, 0, entry.data.get(), entry.length, 0);
  SendRecord(kWireData, 0, "\n", 1, kWireEnd);
  responseComplete_ = false;
  return Loop::kContinue;
}

bool VirtualGpibDriver::SendRecord(int32_t kind, int32_t value, const char* data, int32_t length,
                                   int32_t flag) {
  if (kind == kWireData) {
    if (clearPending_ || !talkFlag_) return false;
    const WireRecord header{kind, flag, 0, length};
    WriteChannel(*resultsPipe_, &header, sizeof header);
    WriteChannel(*resultsPipe_, data, static_cast<size_t>(length));
    return true;
  }
  const WireRecord header{kind, 0, value, 0};
  WriteChannel(*controlPipe_, &header, sizeof header);
  return true;
}

void VirtualGpibDriver::WriteChannel(win::Pipefile& channel, const void* data, size_t length) {
  std::lock_guard<std::mutex> hold(channelWriteLock_);
  size_t written = 0;
  const bool ok = channel.Write(data, length, written);
  // A channel aborted by the destructor may cut a write short.
  VOND_ASSERT((ok && written == length) || aborted_);
}

void VirtualGpibDriver::DevSetStatusByte(uint16_t stb, uint16_t sre) {
  std::lock_guard<std::mutex> hold(controlLock_);
  SendRecord(kWireEnableRegister, sre, nullptr, 0, 0);
  SendRecord(kWireStatusByte, stb, nullptr, 0, 0);
}

}  // namespace gpib
