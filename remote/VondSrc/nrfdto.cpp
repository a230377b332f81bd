/*
 * Reads a decimal number from the driver's input into a double, scales it by an optional unit
 * suffix and formats the value for responses. ParseNumber collects the characters in a local
 * buffer, which AcceptNrfText normalizes and ConvertNrfText converts; only after that succeeds
 * does Parse try the unit. A matched unit stays held until it is replaced, reset or the number is
 * destroyed, and the stored value already includes its multiplier.
 */
#include "nrfdto.h"

#include <cmath>

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"
#include "headercharclass.h"
#include "helpbuffer.h"
#include "numbertext.h"
#include "suffixdto.h"

namespace vond {
namespace {

constexpr int32_t kDataTypeError = -104;
constexpr int32_t kNumericDataError = -120;
constexpr char kUnrecognizedNrf[] = "Unrecognized NRf data";
constexpr char kExceedsCapabilities[] = "Number exceeds device capabilities";

// The characters a number text is collected from: digits, "+", "-", "."
// and white space (0 to 32 but the line feed), also with bit 7 set.
constexpr unsigned kNumberTextMask = kClassDigit | kClassNumberMark | kClassControl;
constexpr int kTextCapacity = 360;

bool IsNumberStart(const DriverMsg& message) {
  if (!message.IsChar()) return false;
  const char c = message.GetChar();
  return IsDigitChar(c) || c == '+' || c == '-' || c == '.';
}

// What may follow the exponent letter of a number (else the letter may
// begin a unit suffix such as "EX").
bool IsExponentStart(const DriverMsg& message) {
  if (!message.IsChar()) return false;
  const char c = message.GetChar();
  // White space counts because AcceptNrfText skips spaces after the letter, so "1E 3" is 1000.
  return IsDigitChar(c) || c == '+' || c == '-' || message.IsWhite();
}

// Collects number characters into text after length characters; false when
// the text filled its capacity.
bool Collect(Driver& driver, char* text, int& length) {
  length += driver.ReadBlock(reinterpret_cast<uint8_t*>(text + length), kTextCapacity - length,
                             HeaderCharClass.data(), kNumberTextMask, false, true);
  // Strictly less, because AcceptNrfText writes a NUL at text[length]: at most 359 characters fit.
  return length < kTextCapacity;
}

}  // namespace

NrfDto::NrfDto(double value, int32_t format) : value_(value) { SetFormat(format); }

NrfDto::~NrfDto() { ReleaseUnit(); }

void NrfDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  ParseNumber(driver, info);
  if (!info.IsOk()) {
    SuffixDto::DiscardUnused(unit);
    return;
  }
  ReleaseUnit();
  if (unit != nullptr) {
    if (unit->IsTransient()) {
      // Taking a transient unit reads nothing, so its white space may be
      // skipped first; where no suffix can start, the unit would be taken,
      // find none and be given back: it is given back at once.
      driver.SkipWhite();
      if (SuffixDto::CannotStartAt(driver.Current())) {
        unit->Release();
        info.Reset();
        return;
      }
    }
    unit->Acquire(driver, info);
    if (!info.IsOk()) {
      SuffixDto::DiscardUnused(unit);
      return;
    }
    unit->Parse(driver, info, nullptr);
    // A unit mismatch that is not an error only means that the number has no suffix: the unit is
    // given back and the parse still succeeds with the unscaled value.
    if (!info.IsOk()) {
      unit->Release();
      if (info.IsError()) return;
    } else {
      unit_ = unit;
      // Goes through the virtual setter, so an override receives the scaled value with unit_
      // already set; 2 with a multiplier of 1000 gives 2000.
      SetDouble(value_ * unit->GetMultiplier());
    }
  }
  info.Reset();
}

void NrfDto::ParseNumber(Driver& driver, EeInfo& info) {
  info.Reset();
  if (driver.ConsumeEvent(info)) return;
  const DriverMsg& first = driver.Current();
  if (!IsNumberStart(first)) {
    info.SetMismatch(kDataTypeError, kUnrecognizedNrf);
    return;
  }
  char text[kTextCapacity];
  int length = 1;
  text[0] = static_cast<char>(first.GetByte());
  driver.Consume();
  bool room = Collect(driver, text, length);
  if (room) {
    if (driver.ConsumeEvent(info)) return;
    const DriverMsg& next = driver.Current();
    // The letter is outside kNumberTextMask, so Collect stops before it. In "1.5E3" it joins the
    // text, while in "5EX" it goes back to the driver for the unit.
    if (next.IsCharNoCase('E')) {
      const DriverMsg letter = next;
      driver.Consume();
      if (IsExponentStart(driver.Current())) {
        text[length++] = 'E';
        // Storing the letter may have filled the last place, so the length is checked before more
        // is collected.
        room = length < kTextCapacity && Collect(driver, text, length);
      } else if (!driver.SetLookAhead(letter)) {
        // The letter can neither belong to the number nor be given back.
        info.SetError(kNumericDataError, kUnrecognizedNrf);
        return;
      }
    }
  }
  if (!room) {
    info.SetError(kNumericDataError, kExceedsCapabilities);
    return;
  }
  // AcceptNrfText knows only plain ASCII digits and the space, and takes a NUL as the end. Byte
  // 0xB5 becomes '5', and a tab or NUL becomes a space.
  for (int i = 0; i < length; ++i) {
    text[i] = static_cast<char>(text[i] & 0x7F);
    if (text[i] < '!') text[i] = ' ';
  }
  // Rewrites text and length in place: "-007.5 E 03" becomes "-7.5E3".
  AcceptNrfText(text, length, info);
  if (!info.IsOk()) return;
  double value = 0.0;
  if (!ConvertNrfText(text, length, value)) {
    info.SetError(kNumericDataError, kUnrecognizedNrf);
    return;
  }
  if (value == 0.0) value = 0.0;  // -0 becomes +0
  // Also catches the infinity that ConvertNrfText returns for "1E400". Of the failures here, this
  // one alone changes value_.
  if (std::fabs(value) > kLargestNumber) {
    value_ = kNanValue;
    info.SetError(kNumericDataError, kExceedsCapabilities);
    return;
  }
  value_ = value;
}

void NrfDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -121;
  text = "Unexpected input following numeric data";
}

void NrfDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<Nrf>"); }

// Gives back the unit but keeps the number, the multiplier included.
void NrfDto::ResetValue() { ReleaseUnit(); }

void NrfDto::CheckInvariants() const {
  VOND_ASSERT(GetTypeCode() == kNrfType);
  CheckNumberInvariants();
}

void NrfDto::CheckNumberInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(format_ >= kIntegerFormat && format_ <= kInt64Format);
  if (unit_ != nullptr) unit_->CheckInvariants();
}

void NrfDto::FormatResponse(Driver& driver, EeInfo& info) {
  char text[kNumberTextCapacity];
  int length = 0;
  // For 2.5 the formats give "3", "2.5000", "2.5E+000" and, as a 64-bit integer, "3".
  switch (format_) {
    case kIntegerFormat:
      length = FormatInteger(RoundToInt32(value_), text);
      break;
    case kFixedFormat:
      length = FormatFixed(value_, text);
      break;
    case kExponentialFormat:
      length = FormatExponential(value_, text);
      break;
    default:
      length = FormatInteger(RoundToInt64(value_), text);
      break;
  }
  driver.Write(text, length);
  ClearBusy();
  info.Reset();
}

// A stored 3E9 saturates to 2147483647 here, while GetInt64 returns it in full.
void NrfDto::GetInt(int32_t& value) const { value = RoundToInt32(value_); }
void NrfDto::GetInt64(int64_t& value) const { value = RoundToInt64(value_); }
void NrfDto::GetLong(int32_t& value) const { value = RoundToInt32(value_); }
void NrfDto::GetFloat(float& value) const { value = static_cast<float>(value_); }
void NrfDto::GetDouble(double& value) const { value = value_; }
// These setters store the value as given; the kLargestNumber limit is applied in ParseNumber.
void NrfDto::SetInt(int32_t value) { value_ = value; }
void NrfDto::SetLong(int32_t value) { value_ = value; }
void NrfDto::SetFloat(float value) { value_ = value; }
void NrfDto::SetDouble(double value) { value_ = value; }

void NrfDto::SetUnit(SuffixDto* unit) {
  // Without this test the unit would be released and then held again.
  if (unit == unit_) return;
  ReleaseUnit();
  unit_ = unit;
}

void NrfDto::SetFormat(int32_t format) {
  // FormatResponse relies on this range: its default case stands for kInt64Format.
  VOND_ASSERT(format >= kIntegerFormat && format <= kInt64Format);
  format_ = format;
}

void NrfDto::ReleaseUnit() {
  if (unit_ == nullptr) return;
  SuffixDto* unit = unit_;
  // Cleared before the release, so unit_ does not refer to a unit already given back.
  unit_ = nullptr;
  unit->Release();
}

}  // namespace vond
