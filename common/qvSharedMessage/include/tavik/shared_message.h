#pragma once

// The SharedMessage record that the remote-control server and the scripts
// exchange over the shared-memory channels: a 16-byte header {word0, word1,
// item count, reserved}, 16-byte typed items and a payload of strings and
// arrays that items point at by offset from the start of the record. Every
// field is little-endian.

#include <cstddef>
#include <cstdint>

namespace tavik {

enum SharedItemType : int32_t {
  kItemNone = -1,
  kItemInteger = 0,
  kItemDouble = 1,
  kItemString = 2,
  kItemIntegerArray = 3,
  kItemDoubleArray = 4,
  kItemKeyword = 5,
};

enum NumericKeyword : int32_t {
  kKeywordNone = -1,
  kKeywordDefault = 0,
  kKeywordMinimum = 1,
  kKeywordMaximum = 2,
  kKeywordUp = 3,
  kKeywordDown = 4,
};

inline constexpr std::size_t kMessageHeaderSize = 16;
inline constexpr std::size_t kMessageItemSize = 16;
// The server's requests keep their strings from here on: behind eight items.
inline constexpr std::size_t kRequestStringStart = kMessageHeaderSize + 8 * kMessageItemSize;
inline constexpr int32_t kMaxItemsWithStrings = 8;
// The capacity of the request channel and of the server's result buffer.
inline constexpr std::size_t kRequestCapacity = 0x18000;
inline constexpr int32_t kMaxRequestItems =
    static_cast<int32_t>((kRequestCapacity - kMessageHeaderSize) / kMessageItemSize);

inline constexpr int32_t kTooMuchData = -223;
inline constexpr int32_t kDataCorrupt = -230;

// Builds one record with the server's layout into a caller's buffer: items
// from byte 16, strings one after the other from byte 144. A record that
// does not fit (more items than the buffer holds, more than eight items
// beside strings, strings past the end) is refused at Finish with -223; the
// builder writes nothing outside the buffer on the way.
class SharedMessageBuilder {
 public:
  SharedMessageBuilder(uint8_t* buffer, std::size_t capacity);

  // Header {word0, 0, 0, 0}; forgets earlier items.
  void Start(int32_t word0);
  void AddInteger(int32_t value);
  void AddDouble(double value);
  // Type 5 with the code for a code >= 0, else the NONE item (type -1, value -1).
  void AddKeyword(int32_t code);
  // A string item; the text (length bytes, no NUL inside expected) and a NUL
  // are copied behind the earlier strings.
  void AddString(const char* text, std::size_t length);

  int32_t ItemCount() const { return count_; }
  // 0 and the record's length, or -223 when the record does not fit.
  int32_t Finish(std::size_t& length);

 private:
  // The 16 bytes of the next item, or null when it does not fit.
  uint8_t* NextItem();

  uint8_t* buffer_;
  std::size_t capacity_;
  int32_t count_ = 0;
  std::size_t stringBytes_ = 0;
  bool hasStrings_ = false;
  bool overflow_ = false;
};

// Reads one record as it was received, checking everything against the bytes
// read: a header that fits, an item table inside the record, payload offsets
// and lengths non-negative and inside, a string's NUL inside. Any other shape
// gives -230. Array elements may lie at any byte offset (the scripts' writer
// packs the payload back to back) and are read with memcpy.
class SharedMessageReader {
 public:
  // 0, or -230 when the header or the item table does not fit the length.
  int32_t Open(const uint8_t* data, std::size_t length);

  int32_t Word0() const { return word0_; }
  int32_t Word1() const { return word1_; }
  int32_t ItemCount() const { return count_; }
  // The type of item i (i below the item count).
  int32_t Type(int32_t i) const;
  // The 8 value bytes of item i, whatever its type.
  void RawValue(int32_t i, uint8_t out[8]) const;

  // Each answers 0, or -230 for an item beyond the count, of another type,
  // or whose payload does not lie inside the record.
  int32_t Integer(int32_t i, int32_t& value) const;
  int32_t Double(int32_t i, double& value) const;
  int32_t Keyword(int32_t i, int32_t& code) const;
  // The text and its length without the NUL; the NUL lies inside the record.
  int32_t String(int32_t i, const char*& text, std::size_t& length) const;
  // The payload's offset from the record's start and its byte length, for
  // types 3 and 4.
  int32_t Array(int32_t i, int32_t type, std::size_t& offset, std::size_t& bytes) const;

  // An element of an array at any alignment.
  static int32_t Int32At(const uint8_t* p);
  static double DoubleAt(const uint8_t* p);

 private:
  const uint8_t* Item(int32_t i) const;
  int32_t Field(int32_t i, std::size_t at) const;

  const uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  int32_t word0_ = 0;
  int32_t word1_ = 0;
  int32_t count_ = 0;
};

}  // namespace tavik
