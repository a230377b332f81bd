/*
 * Writes and reads the message record in plain byte buffers. On the writing side Start resets the
 * state, each Add call claims the next item slot, and Finish puts in the item count and gives the
 * length; one failed step sets a flag that holds until the next Start. On the reading side Open
 * checks the header and item table, and the getters check an item's index, type and payload when
 * asked. The reader copies nothing, so the received bytes must outlive it and the texts it hands
 * out.
 */
#include "tavik/shared_message.h"

#include <cstring>

namespace tavik {
namespace {

// Fields are little-endian, as the host is.
void Put32(uint8_t* p, int32_t value) { std::memcpy(p, &value, sizeof value); }
int32_t Get32(const uint8_t* p) {
  int32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

SharedMessageBuilder::SharedMessageBuilder(uint8_t* buffer, std::size_t capacity)
    : buffer_(buffer), capacity_(capacity) {}

void SharedMessageBuilder::Start(int32_t word0) {
  count_ = 0;
  stringBytes_ = 0;
  hasStrings_ = false;
  // A buffer shorter than the header is marked before the first write, so nothing touches it.
  overflow_ = capacity_ < kMessageHeaderSize;
  if (overflow_) return;
  Put32(buffer_, word0);
  Put32(buffer_ + 4, 0);
  Put32(buffer_ + 8, 0);
  Put32(buffer_ + 12, 0);
}

uint8_t* SharedMessageBuilder::NextItem() {
  if (overflow_) return nullptr;
  const std::size_t at = kMessageHeaderSize + kMessageItemSize * static_cast<std::size_t>(count_);
  // Beside strings the items must end where the strings begin.
  const std::size_t limit = hasStrings_ ? kRequestStringStart : capacity_;
  // With strings, a ninth item would start at 16 + 8 * 16 = 144, where the texts begin, and is
  // refused. The separate capacity test matters when the buffer itself ends before byte 144.
  if (count_ >= kMaxRequestItems || at + kMessageItemSize > limit || at + kMessageItemSize > capacity_) {
    overflow_ = true;
    return nullptr;
  }
  ++count_;
  // Clearing the slot gives the bytes that the Add calls leave unset a fixed value of 0.
  std::memset(buffer_ + at, 0, kMessageItemSize);
  return buffer_ + at;
}

void SharedMessageBuilder::AddInteger(int32_t value) {
  if (uint8_t* item = NextItem()) {
    Put32(item, kItemInteger);
    Put32(item + 8, value);
  }
}

void SharedMessageBuilder::AddDouble(double value) {
  if (uint8_t* item = NextItem()) {
    Put32(item, kItemDouble);
    std::memcpy(item + 8, &value, sizeof value);
  }
}

void SharedMessageBuilder::AddKeyword(int32_t code) {
  if (uint8_t* item = NextItem()) {
    Put32(item, code >= 0 ? kItemKeyword : kItemNone);
    Put32(item + 8, code >= 0 ? code : -1);
  }
}

void SharedMessageBuilder::AddString(const char* text, std::size_t length) {
  // Items written before the first string must already end at byte 144.
  if (!hasStrings_ &&
      kMessageHeaderSize + kMessageItemSize * static_cast<std::size_t>(count_) > kRequestStringStart) {
    overflow_ = true;
  }
  // Set before the slot is claimed, so that this item too must end by byte 144.
  hasStrings_ = true;
  uint8_t* item = NextItem();
  if (!item) return;
  const std::size_t at = kRequestStringStart + stringBytes_;
  // The first test keeps the subtraction from wrapping below zero; the extra byte is for the NUL.
  if (at > capacity_ || length + 1 > capacity_ - at) {
    // The slot is already counted here, but the flag makes Finish refuse the whole record.
    overflow_ = true;
    return;
  }
  std::memcpy(buffer_ + at, text, length);
  buffer_[at + length] = 0;
  // After "ab" this is 3, so the next text starts at 147.
  stringBytes_ += length + 1;
  Put32(item, kItemString);
  Put32(item + 8, static_cast<int32_t>(at));
}

int32_t SharedMessageBuilder::Finish(std::size_t& length) {
  length = 0;
  if (overflow_) return kTooMuchData;
  // Until this point the header holds a count of 0 from Start.
  Put32(buffer_ + 8, count_);
  length = hasStrings_ ? kRequestStringStart + stringBytes_
                       : kMessageHeaderSize + kMessageItemSize * static_cast<std::size_t>(count_);
  return 0;
}

int32_t SharedMessageReader::Open(const uint8_t* data, std::size_t length) {
  data_ = data;
  length_ = length;
  // A refused record leaves the count at 0, so the checked getters then fail for every index.
  word0_ = word1_ = count_ = 0;
  if (!data || length < kMessageHeaderSize) return kDataCorrupt;
  const int32_t count = Get32(data + 8);
  // Dividing the room left avoids multiplying an untested count: 40 bytes leave 24, room for one
  // item, so a count of 2 is refused.
  if (count < 0 || static_cast<std::size_t>(count) > (length - kMessageHeaderSize) / kMessageItemSize) {
    return kDataCorrupt;
  }
  word0_ = Get32(data);
  word1_ = Get32(data + 4);
  count_ = count;
  return 0;
}

// Does no range check; callers must have tested the index against the count first.
const uint8_t* SharedMessageReader::Item(int32_t i) const {
  return data_ + kMessageHeaderSize + kMessageItemSize * static_cast<std::size_t>(i);
}

int32_t SharedMessageReader::Field(int32_t i, std::size_t at) const { return Get32(Item(i) + at); }

int32_t SharedMessageReader::Type(int32_t i) const { return Field(i, 0); }

void SharedMessageReader::RawValue(int32_t i, uint8_t out[8]) const { std::memcpy(out, Item(i) + 8, 8); }

int32_t SharedMessageReader::Integer(int32_t i, int32_t& value) const {
  // The index is tested before the type, because reading the type already touches the item.
  if (i < 0 || i >= count_ || Type(i) != kItemInteger) return kDataCorrupt;
  value = Field(i, 8);
  return 0;
}

int32_t SharedMessageReader::Double(int32_t i, double& value) const {
  if (i < 0 || i >= count_ || Type(i) != kItemDouble) return kDataCorrupt;
  value = DoubleAt(Item(i) + 8);
  return 0;
}

int32_t SharedMessageReader::Keyword(int32_t i, int32_t& code) const {
  if (i < 0 || i >= count_) return kDataCorrupt;
  // Mirrors AddKeyword, which stores a negative code as an item of this type.
  if (Type(i) == kItemNone) {
    code = kKeywordNone;
    return 0;
  }
  if (Type(i) != kItemKeyword) return kDataCorrupt;
  code = Field(i, 8);
  return 0;
}

int32_t SharedMessageReader::String(int32_t i, const char*& text, std::size_t& length) const {
  if (i < 0 || i >= count_ || Type(i) != kItemString) return kDataCorrupt;
  const int32_t offset = Field(i, 8);
  // An offset equal to the length is refused, since even an empty text needs its NUL byte.
  if (offset < 0 || static_cast<std::size_t>(offset) >= length_) return kDataCorrupt;
  const auto* start = data_ + offset;
  // The search is limited to the bytes left in the record, so a missing NUL cannot lead it past
  // the end.
  const void* nul = std::memchr(start, 0, length_ - static_cast<std::size_t>(offset));
  if (!nul) return kDataCorrupt;
  text = reinterpret_cast<const char*>(start);
  length = static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - start);
  return 0;
}

int32_t SharedMessageReader::Array(int32_t i, int32_t type, std::size_t& offset, std::size_t& bytes) const {
  if (i < 0 || i >= count_ || Type(i) != type || (type != kItemIntegerArray && type != kItemDoubleArray)) {
    return kDataCorrupt;
  }
  const int32_t at = Field(i, 8);
  const int32_t size = Field(i, 12);
  // Signs are tested before the casts, and the offset before the subtraction. An offset equal to
  // the length passes with size 0, as an empty array.
  if (at < 0 || size < 0 || static_cast<std::size_t>(at) > length_ ||
      static_cast<std::size_t>(size) > length_ - static_cast<std::size_t>(at)) {
    return kDataCorrupt;
  }
  offset = static_cast<std::size_t>(at);
  bytes = static_cast<std::size_t>(size);
  return 0;
}

int32_t SharedMessageReader::Int32At(const uint8_t* p) { return Get32(p); }

double SharedMessageReader::DoubleAt(const uint8_t* p) {
  double value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace tavik
