/*
 * Parses "#B", "#Q" and "#H" numbers from the driver's input into a 32-bit value and writes such a
 * value back in the same notation. Both directions share one table of letters, bases and bits per
 * digit, so parsing shifts digits in and formatting masks them out. The base set by the
 * constructor or a successful Parse selects the notation that FormatResponse writes.
 */
#include "nondecimaldto.h"

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"
#include "helpbuffer.h"

namespace vond {
namespace {

constexpr int32_t kNumericDataError = -120;
constexpr char kUnexpectedTermination[] = "Unexpected termination";
constexpr char kDigitSymbols[] = "0123456789ABCDEF";
constexpr int kBinaryMinDigits = 16;

struct BaseRow {
  char letter;
  int32_t base;
  // Bits per digit: base must equal 1 << shift, since FormatResponse masks with base - 1 and then
  // shifts.
  int shift;
};
constexpr BaseRow kBases[] = {{'B', 2, 1}, {'Q', 8, 3}, {'H', 16, 4}};

const BaseRow* FindBase(const DriverMsg& message) {
  for (const BaseRow& row : kBases) {
    if (message.IsCharNoCase(row.letter)) return &row;
  }
  return nullptr;
}

// The digit's value in the base, or -1.
int DigitValue(const DriverMsg& message, int32_t base) {
  if (!message.IsChar()) return -1;
  const char c = message.GetChar();
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  // Refuses digits too large for the base, such as '8' after "#Q"; a -1 passes through.
  return value < base ? value : -1;
}

}  // namespace

NonDecimalDto::NonDecimalDto(int32_t base, uint32_t value) : base_(base), value_(value) {}

void NonDecimalDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  info.Reset();
  value_ = 0;
  driver.SkipWhite();
  if (driver.ConsumeEvent(info)) return;
  const DriverMsg& first = driver.Current();
  if (!first.IsChar('#')) {
    info.SetMismatch(-104, "Unrecognized non-decimal data");
    return;
  }
  // Copied because the sign may have to be given back after Consume has moved the driver on.
  const DriverMsg numberSign = first;
  driver.Consume();
  const DriverMsg& letter = driver.Current();
  const BaseRow* row = FindBase(letter);
  if (row == nullptr) {
    if (driver.ConsumeEvent(info)) return;
    const bool ended = letter.IsTerminatorOrStreamEnd() || letter.IsChar(';');
    info.SetMismatch(kNumericDataError, ended ? kUnexpectedTermination : "Invalid character after number sign");
    // The number sign may begin another data type.
    if (!driver.SetLookAhead(numberSign)) info.Escalate();
    return;
  }
  driver.Consume();
  int digits = 0;
  for (int digit = DigitValue(driver.Current(), row->base); digit >= 0;
       digit = DigitValue(driver.Current(), row->base)) {
    // For "#Q17" the value goes from 1 to (1 << 3) | 7 = 15.
    value_ = (value_ << row->shift) | static_cast<uint32_t>(digit);
    ++digits;
    driver.Consume();
  }
  if (driver.ConsumeEvent(info)) return;
  if (digits == 0) {
    // The sign and the letter are both consumed by now, so this is an error and not a mismatch.
    info.SetError(kNumericDataError, kUnexpectedTermination);
    return;
  }
  base_ = row->base;
}

void NonDecimalDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -121;
  text = "Unexpected input following non-decimal data";
}

void NonDecimalDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<nonDecimal>"); }

void NonDecimalDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kNonDecimalType);
  VOND_ASSERT(base_ == 0 || base_ == 2 || base_ == 8 || base_ == 16);
}

void NonDecimalDto::FormatResponse(Driver& driver, EeInfo& info) {
  const BaseRow* row = nullptr;
  for (const BaseRow& candidate : kBases) {
    if (candidate.base == base_) row = &candidate;
  }
  VOND_ASSERT(row != nullptr);
  // Digits from the least significant one, written backwards from the end.
  char text[2 + 32 + 1];
  int start = static_cast<int>(sizeof text);
  const uint32_t mask = static_cast<uint32_t>(base_ - 1);
  uint32_t rest = value_;
  // Runs at least once, so that 0 still gets one digit.
  do {
    text[--start] = kDigitSymbols[rest & mask];
    rest >>= row->shift;
  } while (rest != 0);
  // In base 2 minStart is 35 - 16 = 19, so 5 becomes "#B0000000000000101"; the other bases need
  // one digit, which the loop has already written.
  const int minStart = static_cast<int>(sizeof text) - (base_ == 2 ? kBinaryMinDigits : 1);
  while (start > minStart) text[--start] = '0';
  text[--start] = row->letter;
  text[--start] = '#';
  driver.Write(text + start, static_cast<int>(sizeof text) - start);
  info.Reset();
}
}  // namespace vond
