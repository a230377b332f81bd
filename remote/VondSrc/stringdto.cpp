/*
 * Reads quoted strings from the driver into a buffer of fixed capacity and writes string values
 * back in double quotes. Parse alternates between bulk reads, which run up to the delimiter, and
 * single steps that tell a closing quote from a doubled one. FormatResponse sees a value only
 * through GetLength and GetChar, so held text and referenced text share one output path.
 */
#include "stringdto.h"

#include <array>
#include <cstring>
#include <string>

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"
#include "helpbuffer.h"

namespace vond {
namespace {

// Class bits of the bytes a string body is read in bulk: every byte but its
// delimiter (compared in 7 bits).
constexpr unsigned kNotApostrophe = 0x01;
constexpr unsigned kNotQuote = 0x02;

constexpr std::array<uint8_t, 256> BuildStringBodyClass() {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // The top bit is ignored: 0xA2 gets the same entry as 0x22, the double quote, and so lacks
    // kNotQuote.
    const int c = byte & 0x7F;
    table[static_cast<std::size_t>(byte)] =
        static_cast<uint8_t>((c != '\'' ? kNotApostrophe : 0) | (c != '"' ? kNotQuote : 0));
  }
  return table;
}
constexpr std::array<uint8_t, 256> kStringBodyClass = BuildStringBodyClass();

}  // namespace

void StringBaseDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<string>"); }

void StringBaseDto::FormatResponse(Driver& driver, EeInfo& info) {
  // The quoted form, every '"' doubled, goes out in one write; a short one
  // is built on the stack.
  const int32_t length = GetLength();
  constexpr int32_t kShortForm = 256;
  char shortForm[kShortForm];
  std::string longForm;
  char* text = shortForm;
  // The limit is 127 characters: if all of them are quotes, the form takes 2 * 127 + 2 = 256 bytes
  // and just fills the stack buffer. From 128 on the string holds it.
  if (length > (kShortForm - 2) / 2) {
    longForm.resize(2 * static_cast<std::size_t>(length) + 2);
    text = longForm.data();
  }
  int32_t used = 0;
  text[used++] = '"';
  for (int32_t i = 0; i < length; ++i) {
    const char c = GetChar(i);
    text[used++] = c;
    if (c == '"') text[used++] = c;
  }
  text[used++] = '"';
  driver.Write(text, static_cast<int>(used));
  ClearBusy();
  info.Reset();
}

StringDto::StringDto(int32_t capacity) { bytes_.Allocate(capacity); }

StringDto::StringDto(const char* data, int32_t length, bool copy, bool owns) {
  // Null data is not measured; its length goes to Init as given.
  if (data != nullptr && length == -1) length = static_cast<int32_t>(std::strlen(data));
  bytes_.Init(data, length, copy, owns);
}

void StringDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  info.Reset();
  driver.SkipWhite();
  if (driver.ConsumeEvent(info)) return;
  const DriverMsg& first = driver.Current();
  if (!first.IsChar('\'') && !first.IsChar('"')) {
    // Only white space has been consumed here, and the old text is untouched. Failures after the
    // opening quote are errors, not mismatches.
    info.SetMismatch(-104, "Unrecognized string data");
    return;
  }
  const char delimiter = first.GetChar();
  const unsigned bodyMask = delimiter == '"' ? kNotQuote : kNotApostrophe;
  driver.Consume();
  char* data = bytes_.Data();
  const int32_t capacity = bytes_.Capacity();
  int32_t length = 0;
  // From here on the old text is gone. The length is stored again after each step, so a parse that
  // fails halfway leaves the part read so far.
  bytes_.SetLength(0);
  // For "a""b" the first round reads a, consumes one quote, finds a second and stores a single
  // quote; the next round reads b and meets the closing quote, which leaves length 3.
  for (;;) {
    length += driver.ReadBlock(reinterpret_cast<uint8_t*>(data + length), capacity - length,
                               kStringBodyClass.data(), bodyMask, false, true);
    bytes_.SetLength(length);
    const DriverMsg& next = driver.Current();
    // Tested before the general event case, so that an END inside the string becomes error -151
    // and is not passed on as a driver event.
    if (next.IsEnd() || next.IsStreamEnd()) {
      info.SetError(-151, "Premature termination");
      return;
    }
    if (!next.IsChar()) {
      SetDriverEvent(info, next);
      driver.Consume();
      return;
    }
    if (next.IsChar(delimiter)) {
      driver.Consume();
      // The message after the closing quote is only looked at and stays for the caller. An event
      // there also closes the string.
      if (!driver.Current().IsChar(delimiter)) return;  // the closing quote
    }
    // A doubled delimiter stands for one; any other character is met here
    // only when the buffer is full.
    if (length == capacity) {
      info.SetError(-150, "String too large");
      return;
    }
    data[length++] = delimiter;
    bytes_.SetLength(length);
    driver.Consume();
  }
}

void StringDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -151;
  text = "Unexpected input following string data";
}

void StringDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kStringType);
  bytes_.CheckInvariants();
}

char StringDto::GetChar(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < bytes_.Length());
  return bytes_.Data()[index];
}

void StringDto::SetData(const char* data, int32_t length, bool copy, bool owns) {
  bytes_.Assign(data, length, copy, owns);
}

void StringDto::GetText(const char*& data, int32_t& length) const {
  // Points into the held bytes, which a later Parse overwrites.
  data = bytes_.Data();
  length = bytes_.Length();
}

StringRefDto::StringRefDto(const char* text, int32_t length) : text_(text), length_(length) {
  VOND_ASSERT(text != nullptr);
  if (length_ == -1) length_ = static_cast<int32_t>(std::strlen(text));
  VOND_ASSERT(length_ >= 0);
}

void StringRefDto::Parse(Driver& /*driver*/, EeInfo& /*info*/, SuffixDto* /*unit*/) {
  AssertFailed(__FILE__, __LINE__, "a string reference is output only");
}

void StringRefDto::GetTrailingError(int32_t& /*code*/, const char*& /*text*/) const {
  AssertFailed(__FILE__, __LINE__, "a string reference is output only");
}

void StringRefDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kStringType);
  VOND_ASSERT(text_ != nullptr && length_ >= 0);
}

char StringRefDto::GetChar(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < length_);
  return text_[index];
}

}  // namespace vond
