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

// Bit 2 of the standard event status register: query error.
constexpr int32_t kQueryErrorBit = 2;
constexpr win::DWORD kThreadEndLimitMs = 10000;

std::unique_ptr<win::Pipefile> OpenChannel(const char* name) {
  auto channel = std::make_unique<win::Pipefile>(name);
  VOND_ASSERT(channel->IsOpen());
  return channel;
}

// Index of the event that ended the wait.
size_t WaitAny(std::initializer_list<win::NamedEvent*> events) {
  std::array<win::NamedEvent*, 3> list{};
  size_t n = 0;
  for (win::NamedEvent* event : events) list[n++] = event;
  const win::DWORD result = win::WaitForEvents(std::span<win::NamedEvent* const>(list.data(), n), win::INFINITE);
  VOND_ASSERT(result < win::WAIT_OBJECT_0 + n);
  return result - win::WAIT_OBJECT_0;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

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
    : GpibDeviceDriver(value),
      driverStop_(driverStop),
      statusHandler_(statusHandler),
      poll_(poll),
      loPriIn_(kQueueCapacity, driverStop, "LoPriIn"),
      hiPriIn_(kQueueCapacity, driverStop, "HiPriIn"),
      output_(kQueueCapacity, driverStop, "Output"),
      mepe_(this, statusHandler),
      clearRequest_(win::NamedEvent::Create("", true, false)),
      talkRequest_(win::NamedEvent::Create("", true, false)) {
  VOND_ASSERT(driverStop_ != nullptr && statusHandler_ != nullptr);
  VOND_ASSERT(clearRequest_ && talkRequest_);
  commandPipe_ = OpenChannel(kCommandChannel);
  controlPipe_ = OpenChannel(kControlChannel);
  resultsPipe_ = OpenChannel(kResultsChannel);
}

VirtualGpibDriver::~VirtualGpibDriver() {
  aborted_ = true;
  commandPipe_->Abort();
  controlPipe_->Abort();
  resultsPipe_->Abort();
  const win::DWORD start = win::timeGetTime();
  while ((readerRunning_ || writerRunning_) && win::timeGetTime() - start < kThreadEndLimitMs) win::Sleep(1);
  if (readerRunning_) std::fprintf(stderr, "VirtualGpibDriver: the read thread did not end\n");
  if (writerRunning_) std::fprintf(stderr, "VirtualGpibDriver: the write thread did not end\n");
  loPriIn_.Flush();
  hiPriIn_.Flush();
  output_.Flush();
}

void VirtualGpibDriver::SetThreadHooks(std::function<void()> readerStarted,
                                       std::function<void()> writerStarted) {
  readerStarted_ = std::move(readerStarted);
  writerStarted_ = std::move(writerStarted);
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

void VirtualGpibDriver::SetMessageSink(MessageSink sink) {
  sink_ = sink;
  if (!sink) trace_ = false;
}

void VirtualGpibDriver::SetTrace(bool on) { trace_ = on; }
bool VirtualGpibDriver::IsTracing() { return trace_; }

// --- Exchange control ---------------------------------------------------------

void VirtualGpibDriver::GiveEvent(int32_t event) { PostAction(mepe_.HandleEvent(event)); }

void VirtualGpibDriver::PostAction(mepe::Action action) {
  if (action == mepe::kNone) return;
  clearPending_ = 1;
  clearRequest_->Set();
  int32_t kind = 0;
  switch (action) {
    case mepe::kUnterminated: kind = DriverMsg::kQueryUnterminated; break;
    case mepe::kInterrupted: kind = DriverMsg::kQueryInterrupted; break;
    case mepe::kDeadlock: kind = DriverMsg::kQueryDeadlocked; break;
    default: VOND_ASSERT(!"unknown exchange action");
  }
  // The response that the error ends is not for the controller any more.
  DiscardOutput();
  hiPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(kind)));
}

void VirtualGpibDriver::DiscardOutput() {
  {
    std::lock_guard<std::mutex> hold(discardLock_);
    output_.Flush();
    outputData_ = 0;
    ++outputEpoch_;
  }
  SetMessageAvailable(false);
}

// --- Reader -------------------------------------------------------------------

VirtualGpibDriver::Loop VirtualGpibDriver::ReadStep() {
  if (aborted_) return Loop::kStop;
  if (clearPending_) {
    clearRequest_->Set();
    win::Sleep(10);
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
    case kWireTrigger: {
      {
        std::lock_guard<std::mutex> exchange(exchangeLock_);
        mepe_.ClearGetchBlocked();
        GiveEvent(mepe::kNewData);
        loPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kTrigger)));
      }
      TalkWindow(false);
      break;
    }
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
    const bool end = left == 0 && header.flag == kWireEnd;

    std::unique_lock<std::mutex> exchange(exchangeLock_);
    if (!loPriIn_.HasRoom()) {
      GiveEvent(mepe::kIbOverflow);
      exchange.unlock();
      while (!loPriIn_.HasRoom() && !aborted_) win::Sleep(10);
      exchange.lock();
    }
    mepe_.ClearIbOverflow();
    // The parser is no longer blocked before the state moves on, so that no
    // one sees it blocked on input that has arrived.
    mepe_.ClearGetchBlocked();
    GiveEvent(mepe::kNewData);
    IpqueueEntry entry = MessageEntry(DriverMsg::MakeEvent(end ? DriverMsg::kEnd : DriverMsg::kEmpty));
    entry.data = std::move(buffer);
    entry.length = size;
    entry.flag = end ? 1 : 0;
    loPriIn_.Put(std::move(entry));
  }
}

void VirtualGpibDriver::DeviceClear() {
  clearPending_ = 1;
  clearRequest_->Set();
  {
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    GiveEvent(mepe::kDevClr);
  }
  loPriIn_.Flush();
  DiscardOutput();
  {
    std::lock_guard<std::mutex> pushBack(pushBackLock_);
    partial_ = PartialEntry{};
    pushedBack_.reset();
  }
  hiPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kDeviceClear)));
}

void VirtualGpibDriver::DevClearDone() {
  clearPending_ = 1;
  {
    std::lock_guard<std::mutex> response(responseLock_);
    responseComplete_ = true;
  }
  resultsPipe_->Discard();
  clearPending_ = 0;
  clearRequest_->Reset();
}

// --- Writer -------------------------------------------------------------------

VirtualGpibDriver::Loop VirtualGpibDriver::WriteStep() {
  if (!output_.IsNotEmpty()) {
    SetMessageAvailable(false);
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
        SetMessageAvailable(false);
        return aborted_ ? Loop::kStop : Loop::kContinue;
      }
      break;
    default:
      break;
  }
  IpqueueEntry entry;
  uint32_t epoch = 0;
  {
    std::lock_guard<std::mutex> hold(discardLock_);
    epoch = outputEpoch_;
    if (output_.Get(entry) != 0) return Loop::kContinue;
    if (entry.data) --outputData_;
  }
  // An entry taken before "Output" was discarded is dropped like the rest.
  auto discarded = [&] { return outputEpoch_ != epoch; };
  const int32_t kind = entry.message->Kind();
  VOND_ASSERT(kind != DriverMsg::kEnd);
  if (entry.data) {
    if (WaitAny({driverStop_, talkRequest_.get(), clearRequest_.get()}) == 0) {
      aborted_ = true;
      return Loop::kStop;
    }
    std::lock_guard<std::mutex> output(outputLock_);
    if (!discarded()) SendRecord(kWireData, 0, entry.data.get(), entry.length, 0);
  }
  switch (kind) {
    case DriverMsg::kQueryInterrupted:
    case DriverMsg::kQueryUnterminated:
    case DriverMsg::kQueryUnterminatedAfterIndefinite:
      statusHandler_->SetConditionBit(StatusHandler::kStandardEvent, kQueryErrorBit, *this);
      [[fallthrough]];
    case DriverMsg::kDeviceClear:
      DiscardOutput();
      break;
    case DriverMsg::kMarker: {
      DriverMsg marker;
      marker.SetMarker(entry.message->GetMarker());
      hiPriIn_.Put(MessageEntry(marker));
      break;
    }
    case DriverMsg::kEndResponseMessage:
      if (!clearPending_ && !discarded()) {
        std::lock_guard<std::mutex> response(responseLock_);
        responseComplete_ = false;
        SendRecord(kWireData, 0, "\n", 1, kWireEnd);
      }
      break;
    default:
      break;
  }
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

void VirtualGpibDriver::SetMessageAvailable(bool on) {
  if (on) {
    statusHandler_->SetConditionBit(StatusHandler::kStatusByte, StatusHandler::kMessageAvailableBit, *this);
  } else {
    statusHandler_->ClearConditionBit(StatusHandler::kStatusByte, StatusHandler::kMessageAvailableBit, *this);
  }
}

void VirtualGpibDriver::DevSetStatusByte(uint16_t stb, uint16_t sre) {
  std::lock_guard<std::mutex> hold(controlLock_);
  SendRecord(kWireEnableRegister, sre, nullptr, 0, 0);
  SendRecord(kWireStatusByte, stb, nullptr, 0, 0);
}

// --- Output from the parser -------------------------------------------------

void VirtualGpibDriver::PutEof() { loPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kEndOfFile))); }

void VirtualGpibDriver::MakeRoomInOutput() {
  if (!output_.HasRoom()) {
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    GiveEvent(mepe::kRfBlocked);
  }
  if (WaitAny({&output_.NotFullEvent(), driverStop_}) == 1) {
    aborted_ = true;
    PutEof();
  }
  mepe_.ClearRfBlocked();
}

void VirtualGpibDriver::DevWrite2(const char* data, int length) { DevWrite(data, length); }

void VirtualGpibDriver::DevWrite(const char* data, int length) {
  if (aborted_) return;
  MakeRoomInOutput();
  if (aborted_) return;
  IpqueueEntry entry = MessageEntry(DriverMsg::MakeEvent(DriverMsg::kEmpty));
  entry.length = length > 0 ? length : 0;
  entry.data.reset(new char[entry.length + 1]);
  if (entry.length > 0) std::memcpy(entry.data.get(), data, static_cast<size_t>(entry.length));
  {
    // Counted with the entry, so that a discard between the two cannot
    // leave a count without its entry. MakeRoomInOutput left room, so the
    // put does not wait.
    std::lock_guard<std::mutex> hold(discardLock_);
    output_.Put(std::move(entry));
    ++outputData_;
  }
  SetMessageAvailable(true);
}

void VirtualGpibDriver::DevSendMessage(const DriverMsg& message) {
  if (aborted_) return;
  MakeRoomInOutput();
  output_.Put(MessageEntry(message));
}

void VirtualGpibDriver::DevNotifyQuery(int selector) {
  VOND_ASSERT(selector == 0 || selector == 1);
  std::lock_guard<std::mutex> exchange(exchangeLock_);
  bool partial = false;
  {
    std::lock_guard<std::mutex> pushBack(pushBackLock_);
    partial = partial_.active;
  }
  mepe_.SetInputPending(partial || loPriIn_.IsNotEmpty());
  GiveEvent(selector == 0 ? mepe::kEomParsed : mepe::kValidQuery);
}

// --- Input to the parser ------------------------------------------------------

bool VirtualGpibDriver::InputWaiting() {
  return partial_.active || pushedBack_.has_value() || loPriIn_.IsNotEmpty() || hiPriIn_.IsNotEmpty();
}

void VirtualGpibDriver::WaitForInput() {
  {
    std::lock_guard<std::mutex> pushBack(pushBackLock_);
    if (InputWaiting()) return;
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    if (InputWaiting()) return;
    GiveEvent(mepe::kGetchBlocked);
  }
  if (WaitAny({&loPriIn_.NotEmptyEvent(), &hiPriIn_.NotEmptyEvent(), driverStop_}) == 2) PutEof();
}

void VirtualGpibDriver::DevRead(DriverMsg& message) {
  do {
    WaitForInput();
    if (aborted_) {
      message = DriverMsg::MakeEvent(DriverMsg::kEndOfFile);
    } else if (hiPriIn_.IsNotEmpty()) {
      DevReadHighPriority(message, false);
    } else {
      NormalInput(message);
    }
  } while (message.IsEmpty());
}

void VirtualGpibDriver::DevReadHighPriority(DriverMsg& message, bool wait) {
  if (wait) {
    while (!hiPriIn_.IsNotEmpty()) {
      if (WaitAny({&hiPriIn_.NotEmptyEvent(), driverStop_}) == 1 && !hiPriIn_.IsNotEmpty()) {
        aborted_ = true;
        message = DriverMsg::MakeEvent(DriverMsg::kEndOfFile);
        return;
      }
    }
  }
  IpqueueEntry entry;
  if (hiPriIn_.Get(entry) != 0) {
    message = DriverMsg::MakeEvent(DriverMsg::kEmpty);
    return;
  }
  if (entry.message->IsMarker()) {
    message.SetMarker(entry.message->GetMarker());
  } else {
    message = DriverMsg::MakeEvent(entry.message->Kind());
  }
}

bool VirtualGpibDriver::LoadEntry(DriverMsg& message) {
  if (pushedBack_) {
    message = *pushedBack_;
    pushedBack_.reset();
    return false;
  }
  IpqueueEntry entry;
  {
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    if (loPriIn_.Get(entry) != 0) {
      message = DriverMsg::MakeEvent(DriverMsg::kEmpty);
      return false;
    }
  }
  partial_.message = *entry.message;
  partial_.data = std::move(entry.data);
  partial_.length = partial_.data ? entry.length : 0;
  partial_.cursor = 0;
  partial_.end = entry.flag != 0;
  partial_.active = true;
  return true;
}

void VirtualGpibDriver::EndPartial() {
  partial_.data.reset();
  partial_.length = partial_.cursor = 0;
  partial_.active = false;
}

void VirtualGpibDriver::NormalInput(DriverMsg& message) {
  std::lock_guard<std::mutex> pushBack(pushBackLock_);
  if (!partial_.active && !LoadEntry(message)) return;
  if (partial_.Left() > 0) {
    const char byte = partial_.data[partial_.cursor++];
    message.SetChar(static_cast<uint8_t>(byte), DriverMsg::kPlainByte);
    if (partial_.Left() == 0 && (!partial_.end || IsLineEnd(byte))) EndPartial();
    return;
  }
  EndWithOwnMessage(message);
}

void VirtualGpibDriver::EndWithOwnMessage(DriverMsg& message) {
  message = partial_.end ? DriverMsg::MakeEvent(DriverMsg::kEnd) : partial_.message;
  EndPartial();
}

bool VirtualGpibDriver::DevPushBack(const DriverMsg& message) {
  std::lock_guard<std::mutex> pushBack(pushBackLock_);
  if (message.IsChar() && partial_.active && partial_.data && partial_.cursor > 0 &&
      static_cast<uint8_t>(partial_.data[partial_.cursor - 1]) == message.GetByte()) {
    --partial_.cursor;
  } else if (message.IsChar() && !partial_.active) {
    partial_.message = DriverMsg::MakeEvent(DriverMsg::kEmpty);
    partial_.data.reset(new char[2]{static_cast<char>(message.GetByte()), '\0'});
    partial_.length = 1;
    partial_.cursor = 0;
    partial_.end = false;
    partial_.active = true;
  } else {
    pushedBack_ = message;
  }
  return true;
}

bool VirtualGpibDriver::BulkBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                                  unsigned classMask, bool acceptAll, DriverMsg& message) {
  if (!partial_.active && !LoadEntry(message)) return !message.IsEmpty();
  if (!partial_.data) {
    EndWithOwnMessage(message);
    return true;
  }
  bool stoppedOnByte = false;
  while (partial_.Left() > 0 && count < maxLength) {
    const uint8_t byte = static_cast<uint8_t>(partial_.data[partial_.cursor]);
    if (!acceptAll && (classTable[byte] & classMask) == 0) {
      stoppedOnByte = true;
      break;
    }
    buffer[count++] = byte;
    ++partial_.cursor;
  }
  if (stoppedOnByte && partial_.Left() == 1 && IsLineEnd(partial_.data[partial_.cursor])) {
    partial_.cursor = partial_.length;
  }
  message = DriverMsg::MakeEvent(DriverMsg::kEmpty);
  if (partial_.Left() == 0) {
    if (partial_.end) message = DriverMsg::MakeEvent(DriverMsg::kEnd);
    EndPartial();
  }
  return stoppedOnByte || message.IsEnd() || count >= maxLength;
}

void VirtualGpibDriver::DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                                     unsigned classMask, bool acceptAll, DriverMsg& message) {
  count = 0;
  for (;;) {
    WaitForInput();
    if (aborted_) {
      message = DriverMsg::MakeEvent(DriverMsg::kEndOfFile);
      return;
    }
    if (hiPriIn_.IsNotEmpty()) {
      DevReadHighPriority(message, false);
      return;
    }
    std::lock_guard<std::mutex> pushBack(pushBackLock_);
    if (BulkBytes(buffer, maxLength, count, classTable, classMask, acceptAll, message)) return;
  }
}

}  // namespace gpib
