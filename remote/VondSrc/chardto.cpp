/*
 * Parses, stores and writes back one short word as a parameter value. Parse and SetText fill the
 * same buffer and length, which GetText and FormatResponse then read.
 */
#include "chardto.h"

#include <cstring>

#include "assertfailed.h"
#include "capitalword.h"
#include "driver.h"
#include "driverMsg.h"
#include "headercharclass.h"
#include "helpbuffer.h"

namespace vond {
CharDto::CharDto(const char* text) {
  if (text != nullptr) SetText(text);
}

void CharDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  info.Reset();
  driver.SkipWhite();
  // Cleared before the first test, so a mismatch leaves an empty value instead of the previous
  // one.
  SetText("");
  const DriverMsg& first = driver.Current();
  if (!first.IsChar() || !IsLetterChar(first.GetChar())) {
    if (!driver.ConsumeEvent(info)) info.SetMismatch(-104, "Unrecognized character data");
    return;
  }
  // On overflow the first 12 characters stay in text_ and the terminator is not written below;
  // text_[12] never receives anything but '\0', so the value is still terminated.
  const bool fits = ReadCapitalWord(driver, text_, kMaxLength, length_, IsCharacterDataChar);
  if (!fits) {
    info.SetError(-144, "Exceeds 12 characters");
    return;
  }
  text_[length_] = '\0';
  driver.ConsumeEvent(info);
}

void CharDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -141;
  text = "Unexpected input following character data";
}

void CharDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<character data>"); }

void CharDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kCharType);
  VOND_ASSERT(length_ >= 0 && length_ <= kMaxLength);
  VOND_ASSERT(text_[length_] == '\0');
}

void CharDto::FormatResponse(Driver& driver, EeInfo& info) {
  driver.Write(text_, length_);
  info.Reset();
}

void CharDto::SetText(const char* text) {
  VOND_ASSERT(text != nullptr);
  length_ = 0;
  while (length_ < kMaxLength && text[length_] != '\0') {
    text_[length_] = ToCapitalChar(text[length_]);
    ++length_;
  }
  text_[length_] = '\0';
}

}  // namespace vond
