/*
 * Turns a stream of source bytes, from memory or from NextByte, into driver messages, decoding
 * backslash escapes into characters and events. Reads follow one precedence: control events and
 * markers, the stored end after a device clear if so configured, pushed-back messages, then the
 * source. Bytes read too far return to a small stack that ReadSourceByte empties first. Output is
 * checked and passed to PutChar byte by byte, while control waits and device clears are forwarded
 * to the primary driver.
 */
#include "pseudodriver.h"

#include "assertfailed.h"

namespace vond {
namespace {

// The escape form of the end of a response.
constexpr char kEndResponseEscape[] = "\\n\\&EOI\n";

// Answers -1 for anything else, the -1 of a source at its end included, so ReadEscape can test its
// bytes without a separate check.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

PseudoDriver::PseudoDriver(Driver* primary, int value, bool raw, bool endOnClear)
    : SecondaryDriver(primary, value), raw_(raw), endOnClear_(endOnClear) {}

// The pointer is kept and nothing is copied, so the data must stay in place for as long as it is
// read.
void PseudoDriver::SetMemorySource(const uint8_t* data, int size) {
  VOND_ASSERT(data != nullptr && size >= 0);
  memory_ = data;
  memorySize_ = size;
  memoryPosition_ = 0;
}

void PseudoDriver::SendMarker(int32_t value) {
  VOND_ASSERT(markerCount_ < kMarkerCapacity);
  markers_[markerWrite_] = value;
  markerWrite_ = (markerWrite_ + 1) % kMarkerCapacity;
  ++markerCount_;
}

int32_t PseudoDriver::TakeMarker() {
  VOND_ASSERT(markerCount_ > 0);
  // markerWrite_ is the next free slot of a ring. With a capacity of 4, write position 1 and 2
  // markers, the oldest is at (1 + 4 - 2) % 4 = 3. Adding the capacity keeps the dividend from
  // going negative.
  const int oldest = (markerWrite_ + kMarkerCapacity - markerCount_) % kMarkerCapacity;
  --markerCount_;
  return markers_[oldest];
}

void PseudoDriver::NextMessage(DriverMsg& message) {
  if (WaitForControlOrMarker(message)) return;
  NextQueuedMessage(message);
}

void PseudoDriver::NextQueuedMessage(DriverMsg& message) {
  if (markerCount_ > 0) {
    message.SetMarker(TakeMarker());
  } else if (deviceClearSeen_ && endOnClear_) {
    // This branch comes before the pushed-back messages, so once it applies they are no longer
    // delivered.
    message = storedEof_;
  } else if (pushBackCount_ > 0) {
    // Last in, first out: a caller that returns several messages must push the latest one first.
    --pushBackCount_;
    message = pushBack_[pushBackCount_];
    pushBack_[pushBackCount_].SetKind(DriverMsg::kEmpty);
  } else {
    ReadFromSource(message);
  }
}

// Answers the number of bytes stored. message tells what ended the read: an event, a marker or a
// refused character, which is consumed and not stored; it is empty when the buffer was filled.
int PseudoDriver::ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
                          bool acceptAll, DriverMsg& message) {
  VOND_ASSERT(maxLength >= 0);
  VOND_ASSERT(buffer != nullptr || maxLength == 0);
  VOND_ASSERT(acceptAll || classTable != nullptr);
  int stored = 0;
  message.SetKind(DriverMsg::kEmpty);
  while (stored < maxLength) {
    // Control events and markers overtake the source; with none pending and
    // nothing else queued ahead of it, a run of plain source bytes is taken
    // in one go, and what ends the run is read from the source as a message.
    // (The look at the control events just made stands for NextMessage's
    // own: nothing was read since.)
    if (WaitForControlOrMarker(message)) break;
    if (markerCount_ == 0 && !(deviceClearSeen_ && endOnClear_) && pushBackCount_ == 0) {
      int stop = -1;
      stored += ReadPlainBytes(buffer + stored, maxLength - stored, classTable, classMask, acceptAll, stop);
      if (stored == maxLength) break;
      if (stop >= 0) {
        // A refused character that stands for itself ends the run: it is the
        // message that ends the read.
        message.SetChar(static_cast<uint8_t>(stop), CharAttribute());
        break;
      }
      // An escape that ended the run is decoded here and may still be data: in "ab\41c" the run
      // gives a and b, then \41 becomes 4 * 16 + 1 = 65, is tested against the class table like
      // other characters, and the loop goes on with c.
      ReadFromSource(message);
    } else {
      NextQueuedMessage(message);
    }
    if (!message.IsChar()) break;
    const uint8_t byte = message.GetByte();
    if (!acceptAll && (classTable[byte] & classMask) == 0) break;
    buffer[stored++] = byte;
    // Cleared so that a character already stored is not also reported as the end of the read.
    message.SetKind(DriverMsg::kEmpty);
  }
  return stored;
}

bool PseudoDriver::PushBack(const DriverMsg& message) {
  // An empty message takes no slot, so it is accepted even when the stack is full.
  if (message.IsEmpty()) return true;
  if (pushBackCount_ == kPushBackCapacity) return false;
  pushBack_[pushBackCount_++] = message;
  return true;
}

void PseudoDriver::WaitControlEvent(DriverMsg& message) {
  // One waiting marker is taken out of the ring per call, before the primary driver is asked to
  // wait.
  if (markerCount_ > 0) ReleaseResponseData(TakeMarker(), nullptr);
  Primary()->WaitControlEvent(message);
}

void PseudoDriver::DeviceClearDone() {
  deviceClearSeen_ = true;
  Primary()->DeviceClearDone();
}

void PseudoDriver::EndResponse() {
  Driver::EndResponse();
  // The size less one leaves out the terminating zero: eight characters go out, the last a line
  // feed.
  Write(kEndResponseEscape, static_cast<int>(sizeof(kEndResponseEscape) - 1));
}

void PseudoDriver::Write(const char* data, int length) {
  CheckWrite(data, length);
  for (int i = 0; i < length; ++i) PutChar(data[i]);
}

void PseudoDriver::WriteDirect(const char* data, int length) {
  CheckWrite(data, length);
  Write(data, length);
}

void PseudoDriver::CheckInvariants() const {
  SecondaryDriver::CheckInvariants();
  VOND_ASSERT(markerCount_ >= 0 && markerCount_ <= kMarkerCapacity);
  VOND_ASSERT(markerWrite_ >= 0 && markerWrite_ < kMarkerCapacity);
  VOND_ASSERT(pushBackCount_ >= 0 && pushBackCount_ <= kPushBackCapacity);
  VOND_ASSERT(ungetCount_ >= 0 && ungetCount_ <= kUngetCapacity);
}

int PseudoDriver::ReadSourceByte() {
  // Returned bytes come before the source, the last one returned first.
  if (ungetCount_ > 0) return unget_[--ungetCount_];
  const int byte = memory_ != nullptr ? NextMemoryByte() : NextByte();
  VOND_ASSERT(byte >= -1 && byte <= 255);
  return byte;
}

void PseudoDriver::UnreadSourceByte(int byte) {
  VOND_ASSERT(ungetCount_ < kUngetCapacity);
  // The byte must be a real one: the cast would turn an end of -1 into 255.
  unget_[ungetCount_++] = static_cast<uint8_t>(byte);
}

int PseudoDriver::ReadPlainBytes(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
                                 bool acceptAll, int& stop) {
  stop = -1;
  int stored = 0;
  // Returned bytes precede the memory position, so while there are some, the loop at the end has
  // to read them first.
  if (ungetCount_ == 0 && memory_ != nullptr) {
    // A source in memory is scanned where it lies.
    const uint8_t* source = memory_ + memoryPosition_;
    const int available = memorySize_ - memoryPosition_;
    if (available > 0) {
      const int limit = available < maxLength ? available : maxLength;
      // The run is found first and copied after, so that nothing read in
      // the scan can change under the stores.
      if (acceptAll) {
        if (raw_) {
          stored = limit;
        } else {
          while (stored < limit && !kEventBytes[source[stored]]) ++stored;
        }
      } else if (raw_) {
        while (stored < limit && (classTable[source[stored]] & classMask) != 0) ++stored;
      } else {
        while (stored < limit && (classTable[source[stored]] & classMask) != 0 && !kEventBytes[source[stored]]) {
          ++stored;
        }
      }
      for (int i = 0; i < stored; ++i) buffer[i] = source[i];
      // stop hands over a character that the class table refused. It is consumed here, hence the
      // extra one in the position; a byte with a special meaning stays unread for ReadFromSource.
      if (stored < limit && StandsForItself(source[stored])) {
        stop = source[stored];
        memoryPosition_ += stored + 1;
        return stored;
      }
      memoryPosition_ += stored;
      // With 10 bytes wanted and 4 plain ones left, limit and stored are both 4: neither test
      // holds, and the loop below asks the source for more.
      if (stored < limit || stored == maxLength) return stored;
    }
  }
  while (stored < maxLength) {
    const int byte = ReadSourceByte();
    if (byte < 0) break;  // the source stays at its end: the message is read again
    if (!StandsForItself(byte) || (!acceptAll && (classTable[byte] & classMask) == 0)) {
      // The byte goes back without setting stop, and ReadRaw gets it again as a message through
      // ReadFromSource.
      UnreadSourceByte(byte);
      break;
    }
    buffer[stored++] = static_cast<uint8_t>(byte);
  }
  return stored;
}

void PseudoDriver::ReadFromSource(DriverMsg& message) {
  // Taken before the first byte is read, so a character decoded from an escape carries the
  // attribute that stood at its backslash.
  const int32_t origin = CharAttribute();
  const int byte = ReadSourceByte();
  if (byte < 0) {
    message = storedEof_;
  } else if (StandsForItself(byte)) {
    message.SetChar(static_cast<uint8_t>(byte), origin);
  } else if (byte == kEndByte) {
    message = DriverMsg::MakeEvent(DriverMsg::kEnd);
  } else if (byte == kTriggerByte) {
    message = DriverMsg::MakeEvent(DriverMsg::kTrigger);
  } else if (byte == kResetByte) {
    message = DriverMsg::MakeEvent(DriverMsg::kReset);
  } else {
    ReadEscape(message, origin);
  }
}



void PseudoDriver::ReadEscape(DriverMsg& message, int32_t origin) {
  // The longest form is "&" and a name of three characters. If it fails, all four bytes are
  // returned, so the return stack must hold at least that many.
  constexpr int kMaxEscapeBytes = 4;
  int read[kMaxEscapeBytes];
  int count = 0;
  auto next = [&]() {
    const int byte = ReadSourceByte();
    // An end of source is not recorded, so it is not returned as a byte afterwards.
    if (byte >= 0) read[count++] = byte;
    return byte;
  };

  const int first = next();
  if (first == '&') {
    while (count < kMaxEscapeBytes && next() >= 0) {
    }
    // A source that ends inside the name, or an unknown name, falls through to the plain
    // backslash.
    if (count == kMaxEscapeBytes) {
      const char name[] = {static_cast<char>(read[1]), static_cast<char>(read[2]),
                           static_cast<char>(read[3]), '\0'};
      const int32_t kind = DriverMsgKindByName(name);
      if (kind != DriverMsg::kEmpty) {
        message = DriverMsg::MakeEvent(kind);
        return;
      }
    }
  } else if (first == '\\' || first == 'n' || first == 'r') {
    const char c = first == 'n' ? '\n' : (first == 'r' ? '\r' : '\\');
    message.SetChar(static_cast<uint8_t>(c), origin);
    return;
  } else if (HexValue(first) >= 0) {
    const int second = next();
    if (HexValue(second) >= 0) {
      message.SetChar(static_cast<uint8_t>(HexValue(first) * 16 + HexValue(second)), origin);
      return;
    }
  }
  // Not an escape: the backslash itself; what followed is read again.
  while (count > 0) UnreadSourceByte(read[--count]);
  // In "\4G" the G is no hex digit: G and then 4 are returned, this message is the backslash, and
  // the next reads give 4 and G in their old order.
  message.SetChar(static_cast<uint8_t>('\\'), origin);
}

}  // namespace vond
