/*
 * Reads "#" blocks into a fixed-capacity byte buffer and writes them back in definite form. Parse
 * looks at the character after the number sign and hands over to the indefinite reader, or to the
 * length field and then the definite reader. The buffer is not enlarged while parsing, so its
 * capacity decides what fits. A mismatch differs from an error in that the number sign is offered
 * back to the driver for another data type.
 */
#include "blockdto.h"

#include <string>

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"
#include "helpbuffer.h"

namespace vond {
namespace {

constexpr int32_t kBlockError = -161;
constexpr int kDropChunk = 4096;

}  // namespace

BlockDto::BlockDto(const void* data, int32_t length, bool copy, bool owns) {
  bytes_.Init(static_cast<const char*>(data), length, copy, owns);
}

void BlockDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  info.Reset();
  // Only the length is cleared; the capacity stays and limits the readers below. A zero-length
  // block such as "#10" needs no further work after its length field.
  bytes_.SetLength(0);
  driver.SkipWhite();
  if (driver.ConsumeEvent(info)) return;
  const DriverMsg& first = driver.Current();
  if (!first.IsChar('#')) {
    info.SetMismatch(-104, "Unrecognized block data");
    return;
  }
  // Copied because it is needed again after Consume, when the number sign has to be put back.
  const DriverMsg numberSign = first;
  driver.Consume();
  const DriverMsg& kind = driver.Current();
  if (kind.IsChar('0')) {
    driver.Consume();
    ReadIndefinite(driver, info);
    return;
  }
  if (kind.IsChar() && kind.GetChar() >= '1' && kind.GetChar() <= '9') {
    const int digits = kind.GetChar() - '0';
    driver.Consume();
    int32_t length = 0;
    ReadLengthField(driver, info, digits, length);
    if (info.IsOk() && length > 0) ReadDefinite(driver, info, length);
  } else if (kind.IsControl()) {
    info.SetError(kBlockError, "Illegal header");
  } else {
    if (kind.IsEnd() || kind.IsStreamEnd()) {
      info.SetMismatch(kBlockError, "End of message encountered after number sign");
    } else {
      info.SetMismatch(kBlockError, "Illegal header");
    }
    // The number sign may begin another data type.
    if (!driver.SetLookAhead(numberSign)) info.Escalate();
  }
  // A driver event met here is reported rather than the block's error.
  if (info.IsError()) driver.ConsumeEvent(info);
}

// Builds the length one decimal digit at a time: for "#212" digits is 2 and length goes 0, 1, 12.
// Parse passes at most nine digits, so the largest result, 999999999, fits in int32_t. After an
// error length may hold a partial number, which is why Parse tests info before using it.
void BlockDto::ReadLengthField(Driver& driver, EeInfo& info, int digits, int32_t& length) {
  length = 0;
  for (int i = 0; i < digits; ++i) {
    const DriverMsg& digit = driver.Current();
    if (digit.IsChar()) {
      if (digit.GetChar() < '0' || digit.GetChar() > '9') {
        info.SetError(kBlockError, "Illegal character encountered in block length field");
        return;
      }
      length = length * 10 + (digit.GetChar() - '0');
      driver.Consume();
    } else if (digit.IsTerminatorOrStreamEnd()) {
      info.SetError(kBlockError, "End of message encountered in block length field");
      return;
    } else {
      info.SetError(kBlockError);
      return;
    }
  }
}

void BlockDto::ReadDefinite(Driver& driver, EeInfo& info, int32_t length) {
  const int32_t capacity = bytes_.Capacity();
  // Reads no more than the buffer holds; any excess is handled after this part has arrived.
  const int32_t wanted = length < capacity ? length : capacity;
  const int32_t arrived =
      driver.ReadBlock(reinterpret_cast<uint8_t*>(bytes_.Data()), wanted, nullptr, 0, true, false);
  bytes_.SetLength(arrived);
  if (arrived == wanted) {
    if (length <= capacity) return;
    info.SetError(kBlockError, "Block too large");
    // The rest of the block is read and dropped.
    uint8_t dropped[kDropChunk];
    // Draining the excess keeps block bytes from being taken for the input that follows. With
    // length 10000 and capacity 1000, the 9000 left are read as 4096, 4096 and 808. A short read
    // ends the loop, and the size error stands.
    for (int32_t rest = length - capacity; rest > 0;) {
      const int32_t chunk = rest < kDropChunk ? rest : kDropChunk;
      const int32_t n = driver.ReadBlock(dropped, chunk, nullptr, 0, true, false);
      rest -= n;
      if (n < chunk) break;
    }
    return;
  }
  // Fewer bytes than wanted arrived, so the current message tells why: the input ended, or a
  // driver event interrupted it.
  const DriverMsg& next = driver.Current();
  if (next.IsTerminatorOrStreamEnd()) {
    info.SetError(kBlockError, "Premature termination");
  } else {
    SetDriverEvent(info, next);
    driver.Consume();
  }
}

void BlockDto::ReadIndefinite(Driver& driver, EeInfo& info) {
  if (driver.Current().Origin() == DriverMsg::kByteWithEnd) {
    info.SetError(kBlockError, "Cannot read indefinite length blocks from device");
    return;
  }
  const int32_t capacity = bytes_.Capacity();
  char* data = bytes_.Data();
  const int32_t arrived = driver.ReadBlock(reinterpret_cast<uint8_t*>(data), capacity, nullptr, 0, true, false);
  bytes_.SetLength(arrived);
  // A full buffer counts as too large even if the input ended exactly there. The closing line feed
  // takes up room as well, so capacity 10 accepts at most 8 data bytes.
  if (arrived == capacity) {
    info.SetError(-160, "Block too large");
    return;
  }
  const DriverMsg& next = driver.Current();
  if (!next.IsTerminatorOrStreamEnd()) {
    SetDriverEvent(info, next);
    driver.Consume();
  } else if (arrived > 0 && data[arrived - 1] == '\n') {
    // The line feed is the terminator, not data: "#0AB\n" delivers 3 bytes and leaves a length of
    // 2.
    bytes_.SetLength(arrived - 1);
  } else {
    info.SetError(kBlockError, "Illegal indefinite block terminator");
  }
}

void BlockDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -161;
  text = "Unexpected input following block data";
}

void BlockDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<block>"); }

void BlockDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kBlockType);
  bytes_.CheckInvariants();
}

void BlockDto::FormatResponse(Driver& driver, EeInfo& info) {
  const int32_t length = bytes_.Length();
  const std::string digits = std::to_string(length);
  // The header has a single character for the digit count, so the length may have nine digits at
  // most. A length of 1234 gives "#41234", and an empty block gives "#10".
  VOND_ASSERT(digits.size() <= 9);
  std::string header = "#";
  header += static_cast<char>('0' + digits.size());
  header += digits;
  driver.Write(header.data(), static_cast<int>(header.size()));
  if (length == 0) {
    // With no block bytes to send, the object has no data that a queued response still needs.
    ClearBusy();
  } else {
    driver.Write(bytes_.Data(), length);
  }
  info.Reset();
}

void BlockDto::SetData(const void* data, int32_t length, bool copy, bool owns) {
  bytes_.Assign(static_cast<const char*>(data), length, copy, owns);
  CheckInvariants();
}

}  // namespace vond
