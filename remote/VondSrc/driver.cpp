#include "driver.h"

#include "assertfailed.h"

namespace vond {

// The history wraps by a mask.
static_assert((Driver::kHistorySize & (Driver::kHistorySize - 1)) == 0);

void Driver::RetainResponseData(BaseDto* value) {
  VOND_ASSERT(value != nullptr);
  retained_.Push(value, markerCounter_);
}

void Driver::PlaceMarker() {
  const int32_t value = markerCounter_;
  ++markerCounter_;
  SendMarker(value);
}

void Driver::EndResponse() { arbitraryAscii_ = false; }

bool Driver::TakeLookAheadEvent(DriverMsg& message) {
  // message may be the look-ahead itself: copy before emptying.
  const DriverMsg taken = lookAhead_;
  lookAhead_.SetKind(DriverMsg::kEmpty);
  message = taken;
  return true;
}

void Driver::CheckInvariants() const {
  VOND_ASSERT(historyPosition_ >= 0 && historyPosition_ < kHistorySize);
  VOND_ASSERT(historyCount_ >= 0 && historyCount_ <= kHistorySize);
  retained_.CheckInvariants();
}

void Driver::ReleaseResponseData(int32_t value, BaseDto* keep) { retained_.ReleaseTag(value, keep); }

void Driver::Fetch() {
  while (lookAhead_.IsEmpty()) {
    // Read into the look-ahead itself, as the bulk read does: it is empty
    // and nothing looks at it while the message is read.
    NextMessage(lookAhead_);
    VOND_ASSERT(!lookAhead_.IsEmpty());
    if (lookAhead_.IsStreamEnd()) streamEnded_ = true;
    if (lookAhead_.IsChar()) RecordHistory(static_cast<uint8_t>(lookAhead_.GetChar()));
    if (lookAhead_.IsMarker()) {
      const int32_t marker = lookAhead_.GetMarker();
      lookAhead_.SetKind(DriverMsg::kEmpty);
      ReleaseResponseData(marker, nullptr);
    }
  }
}

void Driver::SkipToEndOfMessage() {
  while (!Current().IsEvent() && !lookAhead_.IsTerminatorOrStreamEnd()) Consume();
  arbitraryAscii_ = false;
}

void Driver::TakeEvent(EeInfo& info) {
  SetDriverEvent(info, lookAhead_);
  Consume();
}

void Driver::Take(DriverMsg& message) {
  Fetch();
  message = lookAhead_;
  lookAhead_.SetKind(DriverMsg::kEmpty);
}

bool Driver::Unget() {
  if (lookAhead_.IsEmpty()) return true;
  if (!PushBack(lookAhead_)) return false;
  if (lookAhead_.IsChar()) ForgetNewestHistory();
  lookAhead_.SetKind(DriverMsg::kEmpty);
  return true;
}

int Driver::ReadBlock(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
                      bool acceptAll, bool recordHistory) {
  VOND_ASSERT(buffer != nullptr && maxLength >= 0);
  VOND_ASSERT(acceptAll || classTable != nullptr);
  int total = 0;
  if (maxLength > 0 && lookAhead_.IsChar() &&
      (acceptAll || (classTable[lookAhead_.GetByte()] & classMask) != 0)) {
    // An accepted look-ahead is the first byte: the control events were
    // looked at when it was fetched and nothing was read since, so giving it
    // back to be read again would only repeat that look. The history ends
    // as the round trip leaves it (the newest entry replaced by this byte).
    const uint8_t byte = lookAhead_.GetByte();
    buffer[total++] = byte;
    if (recordHistory && historyCount_ > 0) {
      history_[(historyPosition_ + kHistorySize - 1) & (kHistorySize - 1)] = byte;
    } else {
      ForgetNewestHistory();
      if (recordHistory) RecordHistory(byte);
    }
    lookAhead_.SetKind(DriverMsg::kEmpty);
  } else {
    const bool given = Unget();
    VOND_ASSERT(given);
  }
  for (;;) {
    const int n = ReadRaw(buffer + total, maxLength - total, classTable, classMask, acceptAll, lookAhead_);
    VOND_ASSERT(n >= 0 && n <= maxLength - total);
    if (recordHistory) RecordHistoryRun(buffer + total, n);
    total += n;
    if (lookAhead_.IsStreamEnd()) streamEnded_ = true;
    if (!lookAhead_.IsMarker()) break;
    const int32_t marker = lookAhead_.GetMarker();
    lookAhead_.SetKind(DriverMsg::kEmpty);
    ReleaseResponseData(marker, nullptr);
  }
  if (lookAhead_.IsChar()) RecordHistory(static_cast<uint8_t>(lookAhead_.GetChar()));
  return total;
}

bool Driver::SetLookAhead(const DriverMsg& message) {
  if (!Unget()) return false;
  lookAhead_ = message;
  return true;
}

int Driver::RecentInput(char* buffer, int maxCount) const {
  VOND_ASSERT(buffer != nullptr || maxCount <= 0);
  const int n = maxCount < historyCount_ ? (maxCount < 0 ? 0 : maxCount) : historyCount_;
  // The oldest of the n newest characters.
  int index = (historyPosition_ - n + kHistorySize) % kHistorySize;
  for (int i = 0; i < n; ++i) {
    buffer[i] = static_cast<char>(history_[index]);
    index = (index + 1) % kHistorySize;
  }
  return n;
}

void Driver::ClearHistory() {
  historyPosition_ = 0;
  historyCount_ = 0;
}

void Driver::ReleaseTakenMarker(DriverMsg& message) {
  const int32_t marker = message.GetMarker();
  message.SetKind(DriverMsg::kEmpty);
  ReleaseResponseData(marker, nullptr);
}

void Driver::CheckWrite(const char* data, int length) const {
  VOND_ASSERT(length >= 0);
  VOND_ASSERT(data != nullptr || length == 0);
  VOND_ASSERT(!arbitraryAscii_);
}

void Driver::RecordHistory(uint8_t byte) {
  history_[historyPosition_] = byte;
  historyPosition_ = (historyPosition_ + 1) & (kHistorySize - 1);
  if (historyCount_ < kHistorySize) ++historyCount_;
}

void Driver::RecordHistoryRun(const uint8_t* bytes, int count) {
  int position = historyPosition_;
  if (count <= kHistorySize - position) {
    // The common run that does not wrap: no mask per byte.
    for (int i = 0; i < count; ++i) history_[position + i] = bytes[i];
    position = (position + count) & (kHistorySize - 1);
  } else {
    for (int i = 0; i < count; ++i) {
      history_[position] = bytes[i];
      position = (position + 1) & (kHistorySize - 1);
    }
  }
  historyPosition_ = position;
  historyCount_ = historyCount_ + count < kHistorySize ? historyCount_ + count : kHistorySize;
}

void Driver::ForgetNewestHistory() {
  if (historyCount_ == 0) return;
  --historyCount_;
  historyPosition_ = (historyPosition_ + kHistorySize - 1) & (kHistorySize - 1);
}

}  // namespace vond
