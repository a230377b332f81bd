/*
 * Reads, holds and answers a SCPI numeric parameter as a pair: the double kept by the base class,
 * and kind_, which says whether it is a plain number, a special value or a keyword. Parse tries
 * the decimal form, then the non-decimal one, then the keyword table, moving on only while the
 * attempt before left a mismatch. SetKind and the setters keep both halves in step, so a keyword
 * is not mistaken for its stored 0. Handlers go through ReadNumberParameter, which checks index,
 * type and kind in that order before the value is read.
 */
#include "numericdto.h"

#include <cstring>

#include "assertfailed.h"
#include "capitalword.h"
#include "driver.h"
#include "driverMsg.h"
#include "dtolist.h"
#include "headercharclass.h"
#include "helpbuffer.h"
#include "nondecimaldto.h"
#include "sparestorage.h"

namespace vond {
namespace {

constexpr int32_t kDataTypeError = -104;
constexpr int32_t kNumericDataError = -120;
constexpr char kUnrecognizedKeyword[] = "Unrecognized numeric character data";
// NINFINITY, with nine letters, is the longest word of the table; a longer keyword needs a larger
// limit here.
constexpr int kMaxKeywordLength = 9;
constexpr int32_t kMissingParameter = -109;

struct NumericKeyword {
  const char* word;
  int32_t kind;
};

// Searched in this order, whole words only.
constexpr NumericKeyword kNumericKeywords[] = {
    {"MIN", NumericDto::kMinimum}, {"MINIMUM", NumericDto::kMinimum},   {"MAX", NumericDto::kMaximum},
    {"MAXIMUM", NumericDto::kMaximum}, {"DEF", NumericDto::kDefault},   {"DEFAULT", NumericDto::kDefault},
    {"DOWN", NumericDto::kDown},       {"UP", NumericDto::kUp},         {"NAN", NumericDto::kNan},
    {"INF", NumericDto::kInfinity},    {"INFINITY", NumericDto::kInfinity}, {"NINF", NumericDto::kNegInfinity},
    {"NINFINITY", NumericDto::kNegInfinity},
};


}  // namespace

// SpareStorage chooses between kept and global storage by size, so the delete below must pass on
// the size that new was given.
void* NumericDto::operator new(std::size_t size) { return SpareStorage<NumericDto>::New(size); }

void* NumericDto::operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return SpareStorage<NumericDto>::New(size, tag);
}

void NumericDto::operator delete(void* storage, std::size_t size) noexcept {
  SpareStorage<NumericDto>::Delete(storage, size);
}

NumericDto::NumericDto() : NrfDto(kNanValue, kExponentialFormat) {}

NumericDto::NumericDto(double value, int32_t format) : NrfDto(value, format), kind_(kNumber) {}

void NumericDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  SetKind(kNan);
  NrfDto::Parse(driver, info, unit);
  if (info.IsError()) {
    // Whatever was read before the error, the value stays NAN.
    SetKind(kNan);
    return;
  }
  if (info.IsOk()) {
    // Special values can also arrive as plain decimals: 9.9E37 makes the kind INFinity, just as
    // the keyword would. The comparisons are exact, so a number that merely comes close stays a
    // number.
    const double value = RawValue();
    if (value == kLargestNumber) {
      kind_ = kInfinity;
    } else if (value == -kLargestNumber) {
      kind_ = kNegInfinity;
    } else if (value == kNanValue) {
      kind_ = kNan;
    } else {
      kind_ = kNumber;
    }
    return;
  }
  // The decimal read has already had the unit, so none is offered here. The result passes through
  // an int32_t and SetInt: #H1F is stored as the number 31.
  NonDecimalDto nonDecimal;
  nonDecimal.Parse(driver, info, nullptr);
  if (info.IsOk()) {
    int32_t value = 0;
    nonDecimal.GetValue(value);
    SetInt(value);
    return;
  }
  if (info.IsError()) return;
  ParseKeyword(driver, info);
}

void NumericDto::ParseKeyword(Driver& driver, EeInfo& info) {
  info.Reset();
  // Without a letter in front no word has been started, so this is a mismatch and the grammar may
  // try another alternative. Once the word is being read, a failure is an error and ends the
  // parse.
  if (!driver.Current().IsChar() || !IsLetterChar(driver.Current().GetChar())) {
    info.SetMismatch(kDataTypeError, "Unrecognized numeric data");
    return;
  }
  char word[kMaxKeywordLength + 1] = {};
  int length = 0;
  if (!ReadCapitalWord(driver, word, kMaxKeywordLength, length, IsLetterChar)) {
    info.SetError(kNumericDataError, kUnrecognizedKeyword);
    return;
  }
  if (driver.ConsumeEvent(info)) return;
  for (const NumericKeyword& keyword : kNumericKeywords) {
    if (std::strcmp(word, keyword.word) == 0) {
      SetKind(keyword.kind);
      return;
    }
  }
  info.SetError(kNumericDataError, kUnrecognizedKeyword);
}

void NumericDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<numeric_value>"); }

void NumericDto::CheckInvariants() const {
  VOND_ASSERT(GetTypeCode() == kNumericType);
  CheckNumberInvariants();
  VOND_ASSERT(kind_ >= kMinimum && kind_ <= kNumber);
  const double value = RawValue();
  // The special kinds and the keywords fix the value; only kNumber leaves it free.
  if (kind_ == kNan) VOND_ASSERT(value == kNanValue);
  if (kind_ == kInfinity) VOND_ASSERT(value == kLargestNumber);
  if (kind_ == kNegInfinity) VOND_ASSERT(value == -kLargestNumber);
  if (kind_ < kNan) VOND_ASSERT(value == 0.0);
}

void NumericDto::FormatResponse(Driver& driver, EeInfo& info) {
  // Relies on the order of Kind: the keywords without a value, kMinimum to kDown, come before
  // kNan.
  VOND_ASSERT(kind_ >= kNan);
  NrfDto::FormatResponse(driver, info);
}

void NumericDto::GetInt(int32_t& value) const {
  VOND_ASSERT(kind_ == kNumber);
  NrfDto::GetInt(value);
}

void NumericDto::GetLong(int32_t& value) const {
  VOND_ASSERT(kind_ == kNumber);
  NrfDto::GetLong(value);
}

void NumericDto::GetFloat(float& value) const {
  VOND_ASSERT(kind_ == kNumber);
  NrfDto::GetFloat(value);
}

void NumericDto::GetDouble(double& value) const {
  VOND_ASSERT(kind_ == kNumber);
  NrfDto::GetDouble(value);
}

void NumericDto::SetInt(int32_t value) {
  NrfDto::SetInt(value);
  kind_ = kNumber;
}

void NumericDto::SetLong(int32_t value) {
  NrfDto::SetLong(value);
  kind_ = kNumber;
}

void NumericDto::SetFloat(float value) {
  NrfDto::SetFloat(value);
  kind_ = kNumber;
}

void NumericDto::SetDouble(double value) {
  NrfDto::SetDouble(value);
  kind_ = kNumber;
}

bool NumericDto::ReadNumber(double& value, EeInfo& info) const {
  // Tested before the getter is called, since GetDouble asserts on any other kind. On failure
  // value stays as the caller left it.
  if (kind_ != kNumber) {
    info.SetError(kNotANumberCode);
    return false;
  }
  NrfDto::GetDouble(value);
  info.Reset();
  return true;
}

bool NumericDto::ReadNumber(int32_t& value, EeInfo& info) const {
  if (kind_ != kNumber) {
    info.SetError(kNotANumberCode);
    return false;
  }
  NrfDto::GetInt(value);
  info.Reset();
  return true;
}

namespace {

// The numeric value at index, or null with the error in result.
const NumericDto* NumberAt(const DtoList& parameters, int32_t index, EeInfo& result) {
  if (index < 0 || index >= parameters.Count()) {
    result.SetError(kMissingParameter);
    return nullptr;
  }
  const NumericDto* number = parameters.Get(index)->AsNumericDto();
  if (number == nullptr) result.SetError(kDataTypeError);
  return number;
}

template <class Value>
bool ReadNumberAt(const DtoList& parameters, int32_t index, Value& value, EeInfo& result) {
  const NumericDto* number = NumberAt(parameters, index, result);
  // The short circuit keeps the -109 or -104 that NumberAt has set when there is no object to ask.
  return number != nullptr && number->ReadNumber(value, result);
}

}  // namespace

bool ReadNumberParameter(const DtoList& parameters, int32_t index, double& value, EeInfo& result) {
  return ReadNumberAt(parameters, index, value, result);
}

bool ReadNumberParameter(const DtoList& parameters, int32_t index, int32_t& value, EeInfo& result) {
  return ReadNumberAt(parameters, index, value, result);
}

void NumericDto::SetKind(int32_t kind) {
  VOND_ASSERT(kind >= kMinimum && kind <= kNumber);
  kind_ = kind;
  switch (kind) {
    case kNan:
      SetRawValue(kNanValue);
      break;
    case kInfinity:
      SetRawValue(kLargestNumber);
      break;
    case kNegInfinity:
      SetRawValue(-kLargestNumber);
      break;
    // The value is left alone, so whoever sets this kind must store the number as well.
    case kNumber:
      break;
    default:
      // Keyword kinds get 0, the value CheckInvariants demands, so no earlier number lingers
      // behind them.
      SetRawValue(0.0);
      break;
  }
}

}  // namespace vond
