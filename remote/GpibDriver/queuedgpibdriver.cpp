/*
 * Passes messages between the bus side and the parser and reports each step to the exchange
 * control. Program bytes and triggers travel in the low-priority queue; clears, exchange errors
 * and returned markers overtake them in the high-priority queue. A response is held until its end
 * message comes and then enters the output queue as one entry. exchangeLock_ ties an exchange
 * event to the queue change it reports, discardLock_ ties the output queue to its count and epoch,
 * and pushBackLock_ covers the partly read entry.
 */
#include "queuedgpibdriver.h"

#include <array>
#include <cstring>

#include "assertfailed.h"
#include "statushand.h"

namespace gpib {

using vond::DriverMsg;
using vond::StatusHandler;

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The wait for input room is cut into short polls because aborted_ is a plain flag that wakes
// nobody.
constexpr win::DWORD kRoomPollMs = 10;
// Bit 2 of the standard event status register: query error.
constexpr int32_t kQueryErrorBit = 2;

}  // namespace

QueuedGpibDriver::QueuedGpibDriver(int value, win::NamedEvent* driverStop, StatusHandler* statusHandler)
    : GpibDeviceDriver(value),
      driverStop_(driverStop),
      statusHandler_(statusHandler),
      loPriIn_(kQueueCapacity, driverStop, "LoPriIn"),
      hiPriIn_(kQueueCapacity, driverStop, "HiPriIn"),
      output_(kQueueCapacity, driverStop, "Output"),
      mepe_(this, statusHandler),
      clearRequest_(win::NamedEvent::Create("", true, false)),
      clearEnded_(win::NamedEvent::Create("", true, true)) {
  VOND_ASSERT(driverStop_ != nullptr && statusHandler_ != nullptr && clearRequest_ && clearEnded_);
}

void QueuedGpibDriver::SetThreadHooks(std::function<void()> readerStarted, std::function<void()> writerStarted) {
  readerStarted_ = std::move(readerStarted);
  writerStarted_ = std::move(writerStarted);
}

void QueuedGpibDriver::ExpectLoops() {
  readerRunning_ = true;
  writerRunning_ = true;
}

// Takes at most three events and returns the position of the one that ended the wait. Callers
// compare it with the place of the stop event in their list, so that order matters.
size_t QueuedGpibDriver::WaitAny(std::initializer_list<win::NamedEvent*> events) {
  std::array<win::NamedEvent*, 3> list{};
  size_t n = 0;
  for (win::NamedEvent* event : events) list[n++] = event;
  const win::DWORD result = win::WaitForEvents(std::span<win::NamedEvent* const>(list.data(), n), win::INFINITE);
  VOND_ASSERT(result < win::WAIT_OBJECT_0 + n);
  return result - win::WAIT_OBJECT_0;
}

// --- Exchange control ---------------------------------------------------------

void QueuedGpibDriver::GiveEvent(int32_t event) { PostAction(mepe_.HandleEvent(event)); }

// Clearing goes on first, so that no new response is committed while the old output is discarded.
// The parser's message goes last, when the output is already gone.
void QueuedGpibDriver::PostExchangeError(mepe::Action action, bool dropOutput, bool queryError) {
  SetClearing(true);
  int32_t kind = 0;
  switch (action) {
    case mepe::kUnterminated: kind = DriverMsg::kQueryUnterminated; break;
    case mepe::kInterrupted: kind = DriverMsg::kQueryInterrupted; break;
    case mepe::kDeadlock: kind = DriverMsg::kQueryDeadlocked; break;
    default: VOND_ASSERT(!"unknown exchange action");
  }
  if (queryError) SetQueryError();
  if (dropOutput) DiscardOutput();
  hiPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(kind)));
}

// clearPending_ changes before the events, so a thread woken by one of them finds the flag already
// up to date. The old event is reset before the other is set, so one call never leaves both set.
void QueuedGpibDriver::SetClearing(bool on) {
  clearPending_ = on ? 1 : 0;
  if (on) {
    clearEnded_->Reset();
    clearRequest_->Set();
  } else {
    clearRequest_->Reset();
    clearEnded_->Set();
  }
}

// The epoch lets the holder of an entry from TakeOutput tell that a discard has come since. The
// flush also sets the not-full event and so ends a wait in MakeRoomInOutput.
void QueuedGpibDriver::DiscardOutput() {
  {
    std::lock_guard<std::mutex> hold(discardLock_);
    output_.Flush();
    outputData_ = 0;
    ++outputEpoch_;
  }
  SetMessageAvailable(false);
}

// A further response may have been queued while the last one was being sent; with outputData_ at 1
// the bit must stay set.
void QueuedGpibDriver::ClearMessageAvailableUnlessQueued() {
  std::lock_guard<std::mutex> hold(discardLock_);
  if (outputData_ == 0) SetMessageAvailable(false);
}

void QueuedGpibDriver::SetMessageAvailable(bool on) {
  if (on) {
    statusHandler_->SetConditionBit(StatusHandler::kStatusByte, StatusHandler::kMessageAvailableBit, *this);
  } else {
    statusHandler_->ClearConditionBit(StatusHandler::kStatusByte, StatusHandler::kMessageAvailableBit, *this);
  }
}

// --- Input from the bus -------------------------------------------------------

void QueuedGpibDriver::QueueInput(std::unique_ptr<char[]> data, int32_t length, bool end) {
  std::unique_lock<std::mutex> exchange(exchangeLock_);
  // The overflow is reported before waiting, because with a blocked formatter it is a deadlock
  // that the exchange control must detect. The lock is released for the wait, since LoadEntry
  // needs it to take an entry out and make room.
  if (!loPriIn_.HasRoom()) {
    GiveEvent(mepe::kIbOverflow);
    exchange.unlock();
    while (!loPriIn_.HasRoom() && !aborted_ && driverStop_->Wait(kRoomPollMs) != win::WAIT_OBJECT_0) {
    }
    exchange.lock();
  }
  mepe_.ClearIbOverflow();
  // The parser is no longer blocked before the state moves on, so that no
  // one sees it blocked on input that has arrived.
  mepe_.ClearGetchBlocked();
  // The event and the Put share one hold of exchangeLock_, so WaitForInput cannot report a blocked
  // parser between them.
  GiveEvent(mepe::kNewData);
  IpqueueEntry entry = MessageEntry(DriverMsg::MakeEvent(end ? DriverMsg::kEnd : DriverMsg::kEmpty));
  entry.data = std::move(data);
  entry.length = length;
  entry.flag = end ? 1 : 0;
  loPriIn_.Put(std::move(entry));
}

// A trigger counts as new input and queues behind the program bytes, so the parser meets it in bus
// order.
void QueuedGpibDriver::QueueTrigger() {
  std::lock_guard<std::mutex> exchange(exchangeLock_);
  mepe_.ClearGetchBlocked();
  GiveEvent(mepe::kNewData);
  loPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kTrigger)));
}

// Stale input, output and the partly read entry all go before the clear message is queued, so the
// parser finds nothing older behind it. Clearing is still on when this returns.
void QueuedGpibDriver::DeviceClear() {
  SetClearing(true);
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

// --- Output from the parser -------------------------------------------------

void QueuedGpibDriver::PutEof() { loPriIn_.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kEndOfFile))); }

// Reports the full queue, then waits without exchangeLock_, so that the input side can still
// report its own events. On a stop it sets aborted_ and queues an end of file; callers must test
// aborted_ afterwards.
void QueuedGpibDriver::MakeRoomInOutput() {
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

void QueuedGpibDriver::DevWrite2(const char* data, int length) { DevWrite(data, length); }

void QueuedGpibDriver::DevWrite(const char* data, int length) {
  if (aborted_) return;
  // An exchange error or a device clear waits for the parser: the response
  // these bytes belong to is over, so they are dropped as they arrive (and
  // what was held of it goes at the commit or the end of the clear).
  if (clearPending_) return;
  // Set even for a write of length 0, so that an empty response is still committed at its end
  // message.
  responseHeld_ = true;
  if (length > 0) heldResponse_.append(data, static_cast<size_t>(length));
}

void QueuedGpibDriver::DropHeldResponse() {
  heldResponse_.clear();
  responseHeld_ = false;
}

void QueuedGpibDriver::CommitResponse(const DriverMsg& end) {
  if (!responseHeld_ || clearPending_) {
    DropHeldResponse();
    return;
  }
  MakeRoomInOutput();
  if (aborted_) {
    DropHeldResponse();
    return;
  }
  IpqueueEntry entry = MessageEntry(end);
  // The buffer is allocated even for an empty response, because TakeOutput recognises a counted
  // entry by its non-null data.
  entry.length = static_cast<int32_t>(heldResponse_.size());
  entry.data.reset(new char[heldResponse_.size() + 1]);
  std::memcpy(entry.data.get(), heldResponse_.data(), heldResponse_.size());
  entry.data[entry.length] = '\0';
  DropHeldResponse();
  {
    // Clearing starts before a discard, and both discards and this put take
    // the discard lock: an error that comes after the test below discards
    // the entry, one that came before keeps it out. The entry is counted
    // with its put, so a discard cannot leave a count without its entry.
    // MakeRoomInOutput left room, so the put does not wait. Message
    // available is set inside too, so that a discard after it clears it.
    std::lock_guard<std::mutex> hold(discardLock_);
    if (clearPending_) return;
    output_.Put(std::move(entry));
    ++outputData_;
    SetMessageAvailable(true);
  }
}

void QueuedGpibDriver::DevSendMessage(const DriverMsg& message) {
  if (aborted_) return;
  if (message.Kind() == DriverMsg::kEndResponseMessage) return CommitResponse(message);
  MakeRoomInOutput();
  // Carries no data, so it is not counted in outputData_ and does not set message available.
  output_.Put(MessageEntry(message));
}

// The epoch is read under the same lock as the entry is taken, so a discard falls either wholly
// before or wholly after both.
bool QueuedGpibDriver::TakeOutput(OutputEntry& taken) {
  std::lock_guard<std::mutex> hold(discardLock_);
  taken.epoch = outputEpoch_;
  if (output_.Get(taken.entry) != 0) return false;
  if (taken.entry.data) --outputData_;
  return true;
}

// Returns true when the message is dealt with here and false when the caller must handle it. A
// marker goes back to the parser, which thereby learns that the output queued ahead of it has been
// taken.
bool QueuedGpibDriver::ApplyOutputMessage(const DriverMsg& message) {
  switch (message.Kind()) {
    case DriverMsg::kQueryInterrupted:
    case DriverMsg::kQueryUnterminated:
    case DriverMsg::kQueryUnterminatedAfterIndefinite:
      SetQueryError();
      [[fallthrough]];
    case DriverMsg::kDeviceClear:
      DiscardOutput();
      return true;
    case DriverMsg::kMarker: {
      DriverMsg marker;
      marker.SetMarker(message.GetMarker());
      hiPriIn_.Put(MessageEntry(marker));
      return true;
    }
    default:
      return false;
  }
}

void QueuedGpibDriver::SetQueryError() {
  statusHandler_->SetConditionBit(StatusHandler::kStandardEvent, kQueryErrorBit, *this);
}

// Selector 0 reports a finished program message, 1 a recognised query. The pending flag is
// computed under exchangeLock_ right before the event, so input cannot be queued between the test
// and the event that depends on it.
void QueuedGpibDriver::DevNotifyQuery(int selector) {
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

bool QueuedGpibDriver::InputWaiting() {
  // Needs pushBackLock_ held, as it reads partial_ and pushedBack_.
  return partial_.active || pushedBack_.has_value() || loPriIn_.IsNotEmpty() || hiPriIn_.IsNotEmpty();
}

void QueuedGpibDriver::WaitForInput() {
  {
    std::lock_guard<std::mutex> pushBack(pushBackLock_);
    if (InputWaiting()) return;
    std::lock_guard<std::mutex> exchange(exchangeLock_);
    // Tested again under exchangeLock_, because input may have arrived since the first test;
    // reporting a blocked parser then could raise a false query error.
    if (InputWaiting()) return;
    GiveEvent(mepe::kGetchBlocked);
  }
  // Both locks are free by now, so the bus side can queue. Position 2 is the stop event, and the
  // queued end of file gives the reader something to take.
  if (WaitAny({&loPriIn_.NotEmptyEvent(), &hiPriIn_.NotEmptyEvent(), driverStop_}) == 2) PutEof();
}

// Repeats on an empty message, for instance when a device clear flushed the input between the wait
// and the read.
void QueuedGpibDriver::DevRead(DriverMsg& message) {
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

void QueuedGpibDriver::DevReadHighPriority(DriverMsg& message, bool wait) {
  if (wait) {
    while (!hiPriIn_.IsNotEmpty()) {
      // A message that arrived together with the stop is still delivered; the wait gives up only
      // when the queue is empty.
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

// Returns true when an entry is now loaded in partial_, false when message already holds the
// answer: the pushed-back message or kEmpty. Needs pushBackLock_ held.
bool QueuedGpibDriver::LoadEntry(DriverMsg& message) {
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

void QueuedGpibDriver::EndPartial() {
  partial_.data.reset();
  partial_.length = partial_.cursor = 0;
  partial_.active = false;
}

void QueuedGpibDriver::NormalInput(DriverMsg& message) {
  std::lock_guard<std::mutex> pushBack(pushBackLock_);
  if (!partial_.active && !LoadEntry(message)) return;
  if (partial_.Left() > 0) {
    const char byte = partial_.data[partial_.cursor++];
    message.SetChar(static_cast<uint8_t>(byte), DriverMsg::kPlainByte);
    // A line end as last byte closes the message by itself: "*RST" with LF gives five characters
    // and no kEnd, while "*RST" alone with the end flag gives four and then kEnd. Ending the entry
    // here also keeps DevNotifyQuery from counting it as pending input.
    if (partial_.Left() == 0 && (!partial_.end || IsLineEnd(byte))) EndPartial();
    return;
  }
  EndWithOwnMessage(message);
}

// An entry without bytes left answers kEnd when flagged, otherwise the message it came with, such
// as a trigger or end of file.
void QueuedGpibDriver::EndWithOwnMessage(DriverMsg& message) {
  message = partial_.end ? DriverMsg::MakeEvent(DriverMsg::kEnd) : partial_.message;
  EndPartial();
}

bool QueuedGpibDriver::DevPushBack(const DriverMsg& message) {
  std::lock_guard<std::mutex> pushBack(pushBackLock_);
  // A byte that was just read from the active entry is undone by stepping the cursor back. If its
  // entry has already ended, the byte becomes a new one-byte entry without the end flag, so no
  // second kEnd follows.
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

// Returns true when the caller's read is complete and false when it should go on with the next
// entry. Adds to count instead of resetting it, so bytes from several entries gather in one
// buffer. Needs pushBackLock_ held.
bool QueuedGpibDriver::BulkBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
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
  // A closing line end is consumed with the data: digits accepted from "123" and LF with the end
  // flag give count 3 and kEnd at once. Another stopping byte stays for the next read.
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

// With digits accepted, the chunks "12" and "3" plus LF flagged as end give count 3 and kEnd in
// one call. High-priority messages are checked before each entry, so a clear interrupts a long
// read; count then keeps what was gathered.
void QueuedGpibDriver::DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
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
