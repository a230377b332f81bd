/*
 * Turns a number or a word into a value of 0 or 1 and writes it back as a digit. Parse tries a
 * number first and reads a word only if that gives a mismatch. The word goes through the virtual
 * SetText, which is how BoolOnceDto accepts ONCE while reusing the same parser. ONCE lives in a
 * flag beside the value and takes precedence in the response.
 */
#include "booldto.h"

#include "assertfailed.h"
#include "chardto.h"
#include "driver.h"
#include "helpbuffer.h"
#include "nrfdto.h"

namespace vond {
namespace {

constexpr int32_t kExpectedValue = -140;

// Compares text with a lower-case word, ignoring the case of text.
bool EqualsLower(const char* text, const char* word) {
  // A shorter text fails at its terminating zero, so the loop does not run past it. A longer one,
  // such as "once" against "on", fails at the final test.
  for (; *word != '\0'; ++text, ++word) {
    const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *word) return false;
  }
  return *text == '\0';
}

}  // namespace

BoolDto::BoolDto(int32_t value) : value_(value != 0 ? 1 : 0) {}

void BoolDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  driver.SkipWhite();
  NrfDto number;
  number.Parse(driver, info, nullptr);
  if (info.IsOk()) {
    int32_t rounded = 0;
    number.GetInt(rounded);
    value_ = rounded != 0 ? 1 : 0;
    return;
  }
  // Only a mismatch goes on to the word; a real error in the number is reported as it is.
  if (info.IsError()) return;
  CharDto word;
  word.Parse(driver, info, nullptr);
  if (info.IsMismatch()) {
    info.SetMismatch(-104, "Unrecognized boolean data");
    return;
  }
  if (info.IsError()) return;
  SetText(word.GetText(), info);
}

void BoolDto::SetValue(int32_t value) { value_ = value != 0 ? 1 : 0; }

void BoolDto::SetText(const char* text, EeInfo& info) {
  VOND_ASSERT(text != nullptr);
  info.Reset();
  if (EqualsLower(text, "on")) {
    value_ = 1;
  } else if (EqualsLower(text, "off")) {
    value_ = 0;
  } else {
    // The previous value is kept when the word is not accepted.
    info.SetError(kExpectedValue, "Expected ON|OFF value");
  }
}

void BoolDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -102;
  text = "Unexpected input following bool data";
}

void BoolDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<Boolean>"); }

void BoolDto::CheckInvariants() const {
  VOND_ASSERT(GetTypeCode() == kBoolType);
  CheckBoolInvariants();
}

// Kept apart from CheckInvariants because GetTypeCode is virtual: the kBoolType check would fail
// for a BoolOnceDto.
void BoolDto::CheckBoolInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(value_ == 0 || value_ == 1);
}

void BoolDto::FormatResponse(Driver& driver, EeInfo& info) {
  driver.PutChar(value_ != 0 ? '1' : '0');
  info.Reset();
}

BoolOnceDto::BoolOnceDto(int32_t once, int32_t value) : BoolDto(value), once_(once != 0 ? 1 : 0) {}

void BoolOnceDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  // Cleared first because neither a number nor ON or OFF touches the flag during the parse.
  once_ = 0;
  BoolDto::Parse(driver, info, unit);
}

void BoolOnceDto::SetValue(int32_t value) {
  BoolDto::SetValue(value);
  once_ = 0;
}

void BoolOnceDto::SetText(const char* text, EeInfo& info) {
  BoolDto::SetText(text, info);
  if (info.IsOk()) return;
  // Drops the base class's ON|OFF error before trying the third word, so that "once" ends without
  // an error.
  info.Reset();
  if (EqualsLower(text, "once")) {
    once_ = 1;
  } else {
    info.SetError(kExpectedValue, "Expected ON|OFF|ONCE value");
  }
}

void BoolOnceDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<Boolean>|ONCE"); }

void BoolOnceDto::CheckInvariants() const {
  VOND_ASSERT(GetTypeCode() == kBoolOnceType);
  CheckBoolInvariants();
  VOND_ASSERT(once_ == 0 || once_ == 1);
}

void BoolOnceDto::FormatResponse(Driver& driver, EeInfo& info) {
  if (once_ != 0) {
    driver.Write("ONCE", 4);
    info.Reset();
    return;
  }
  BoolDto::FormatResponse(driver, info);
}

}  // namespace vond
