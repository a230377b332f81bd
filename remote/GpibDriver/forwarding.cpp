/*
 * Turns parsed remote commands into requests on the SharedBridge and its answers into response
 * objects. A set gathers the integers from the header suffixes, puts its parameters behind them,
 * sends them under the command's id and leaves the outcome in the EeInfo slot through FinishSet. A
 * query checks its parameters first, asks the bridge, stops at a non-zero status through Failed
 * and appends its answers to the response list. Byte order and data format are not sent as
 * requests: they are kept in the one bridge instance that all these functions share.
 */
#include "forwarding.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "arbasciidto.h"
#include "blockdto.h"
#include "booldto.h"
#include "canonicalhead.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "enumdto.h"
#include "nondecimaldto.h"
#include "numericdto.h"
#include "sharedbridge.h"
#include "stringdto.h"
#include "tavik/shared_message.h"

namespace vond {
namespace {

constexpr int32_t kMissingParameter = -109;
constexpr int32_t kNumericDataError = -120;
constexpr int32_t kNumericNotAllowed = -128;
constexpr int32_t kInvalidCharacterData = NumericDto::kNotANumberCode;
constexpr int32_t kExecutionError = -200;
// Includes the closing NUL, so a string parameter keeps at most 1023 bytes.
constexpr int32_t kStringBufferSize = 1024;

SharedBridge& Bridge() { return SharedBridge::Instance(); }

// The integers of one request: header suffixes first, then parameters.
struct Integers {
  int32_t values[kMaxRequestIntegers] = {};
  int32_t count = 0;
  // False when a seventeenth value would be needed.
  bool Add(int32_t value) {
    // Tested before the write, so a refused value leaves both the array and the count as they
    // were.
    if (count >= kMaxRequestIntegers) return false;
    values[count++] = value;
    return true;
  }
};

// Suffixes take slots from the same sixteen as the parameters: with two suffixes there is room for
// fourteen parameters.
Integers Suffixes(const CanonicalHead& header, int32_t suffixCount) {
  Integers integers;
  integers.count = CollectHeaderSuffixes(header, suffixCount, integers.values);
  return integers;
}

// A set ends with the status in the slot, or the slot cleared.
void FinishSet(EeInfo& result, int32_t status) {
  if (status != 0) {
    result.SetError(status);
  } else {
    result.Reset();
  }
}

// A query's error; false so that a caller can stop at once.
bool Failed(EeInfo& result, int32_t status) {
  // Leaves the slot untouched on success; clearing it is up to the caller.
  if (status == 0) return false;
  result.SetError(status);
  return true;
}

// Null has two meanings here: the index is past the end, or the parameter is not numeric. A caller
// that must tell them apart has to check the count itself, as QueryKeyword does. The index must
// not be negative.
const NumericDto* NumberAt(const DtoList& parameters, int32_t index) {
  if (index >= parameters.Count()) return nullptr;
  BaseDto* value = parameters.Get(index);
  return value != nullptr ? value->AsNumericDto() : nullptr;
}

// The keyword a set sends for MINimum and MAXimum (and UP and DOWN where
// allowed); -1 for a number; 0 with the error -141 for any other keyword.
int32_t SetKeyword(const NumericDto& number, bool upDown, int32_t& status) {
  status = 0;
  switch (number.GetKind()) {
    case NumericDto::kNumber:
      return tavik::kKeywordNone;
    case NumericDto::kMinimum:
      return tavik::kKeywordMinimum;
    case NumericDto::kMaximum:
      return tavik::kKeywordMaximum;
    case NumericDto::kUp:
      // Where steps are not allowed, the break leads to the same error as an unknown keyword.
      if (upDown) return tavik::kKeywordUp;
      break;
    case NumericDto::kDown:
      if (upDown) return tavik::kKeywordDown;
      break;
    default:
      break;
  }
  status = kInvalidCharacterData;
  return tavik::kKeywordNone;
}

// MINimum or MAXimum given as the only parameter of an integer command:
// its keyword; else NONE, and every parameter is read as a number (a
// keyword among several numbers is -141).
int32_t LoneKeyword(const DtoList& parameters) {
  // The count is checked first, so MINimum followed by a number is not taken for a lone keyword.
  const NumericDto* number = parameters.Count() == 1 ? NumberAt(parameters, 0) : nullptr;
  if (number == nullptr) return tavik::kKeywordNone;
  if (number->GetKind() == NumericDto::kMinimum) return tavik::kKeywordMinimum;
  if (number->GetKind() == NumericDto::kMaximum) return tavik::kKeywordMaximum;
  return tavik::kKeywordNone;
}

// The keyword of a query's optional parameter: NONE without one, MINimum 1,
// MAXimum 2; a number -128, anything else -141.
int32_t QueryKeyword(const DtoList& parameters, int32_t index, int32_t& status) {
  status = 0;
  if (index >= parameters.Count()) return tavik::kKeywordNone;
  const NumericDto* number = NumberAt(parameters, index);
  // The index is known to be in range here, so null means a parameter of another type, not a
  // missing one.
  if (number == nullptr) {
    status = kInvalidCharacterData;
  } else if (number->GetKind() == NumericDto::kMinimum) {
    return tavik::kKeywordMinimum;
  } else if (number->GetKind() == NumericDto::kMaximum) {
    return tavik::kKeywordMaximum;
  } else {
    status = number->IsNumber() ? kNumericNotAllowed : kInvalidCharacterData;
  }
  return tavik::kKeywordNone;
}

// The integer a parameter stands for: a number (kind-checked before its
// value is read), a non-decimal number, a boolean or a mnemonic's value.
bool IntegerOf(const DtoList& parameters, int32_t index, int32_t& value, EeInfo& result) {
  BaseDto* dto = index < parameters.Count() ? parameters.Get(index) : nullptr;
  if (dto == nullptr) {
    result.SetError(kMissingParameter);
    return false;
  }
  // ReadNumberParameter sets the error for numeric parameters itself, so its result is passed on
  // unchanged. The types below hold a ready integer and cannot fail.
  if (dto->AsNumericDto() != nullptr) return ReadNumberParameter(parameters, index, value, result);
  if (const NonDecimalDto* bits = dto->AsNonDecimalDto()) {
    bits->GetValue(value);
  } else if (const BoolDto* flag = dto->AsBoolDto()) {
    value = flag->GetValue();
  } else if (const EnumDto* word = dto->AsEnumDto()) {
    value = word->GetValue();
  } else {
    result.SetError(kInvalidCharacterData);
    return false;
  }
  // Clears the slot so that an error from earlier does not outlive a good parameter.
  result.Reset();
  return true;
}

// A string parameter copied NUL-terminated into a 1024-byte buffer.
bool TextOf(const DtoList& parameters, int32_t index, char (&buffer)[kStringBufferSize], EeInfo& result) {
  // A missing parameter and one that is not a string both end in -109, as either way there is no
  // text to copy.
  BaseDto* dto = index < parameters.Count() ? parameters.Get(index) : nullptr;
  const StringDto* text = dto != nullptr ? dto->AsStringDto() : nullptr;
  if (text == nullptr) {
    result.SetError(kMissingParameter);
    return false;
  }
  const char* data = nullptr;
  int32_t length = 0;
  text->GetText(data, length);
  // Longer text is cut without an error: of 2000 bytes the first 1023 are copied and the NUL goes
  // to index 1023. The copy goes by the length, so the source needs no terminator.
  const auto n = static_cast<std::size_t>(std::min<int32_t>(length, kStringBufferSize - 1));
  std::memcpy(buffer, data, n);
  buffer[n] = 0;
  return true;
}

// The append helpers return false when nothing could be added and leave the reason in result, so
// that loops over several answers can stop there.
bool AppendInteger(DtoList& responses, int32_t value, EeInfo& result) {
  return AppendResponse(responses, new NumericDto(value, NrfDto::kIntegerFormat), result);
}

// Reals are always answered in exponential form, also when the value is whole.
bool AppendReal(DtoList& responses, double value, EeInfo& result) {
  return AppendResponse(responses, new NumericDto(value, NrfDto::kExponentialFormat), result);
}

bool AppendEnum(DtoList& responses, const EnumTable* table, int32_t value, EeInfo& result) {
  // The constructor takes a pointer to a non-const table, while the tables are passed around here
  // as const.
  auto* dto = new EnumDto(const_cast<EnumTable*>(table));
  dto->SetResponseForm(BaseDto::kShortForm);
  dto->SetValue(value, result);
  if (!result.IsOk()) {
    // The object has not been handed to the list yet, so it must be freed here. After the
    // AppendResponse call below this function no longer touches it.
    delete dto;
    return false;
  }
  return AppendResponse(responses, dto, result);
}

bool AppendQuoted(DtoList& responses, const char* text, EeInfo& result) {
  // The length comes from strlen, so text must be NUL-terminated and ends at its first NUL.
  return AppendResponse(responses, new StringDto(text, static_cast<int32_t>(std::strlen(text)), true, true), result);
}

// n integers with an optional MIN/MAX parameter; each answer made by make.
template <class Make>
void AskIntegerValues(DtoList& parameters, CanonicalHead& header, EeInfo& result, int32_t id,
                      int32_t suffixCount, int32_t n, Make make) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  int32_t status = 0;
  // A bad parameter must be refused before the bridge is asked, so that no request goes out for
  // it.
  const int32_t keyword = QueryKeyword(parameters, 0, status);
  if (Failed(result, status)) return;
  // A count outside 0 to 16 becomes 16, the size of the answers array; without this the bridge
  // could be told to fill more than there is.
  if (n < 0 || n > kMaxRequestIntegers) n = kMaxRequestIntegers;
  int32_t answers[kMaxRequestIntegers] = {};
  if (Failed(result, Bridge().AskIntegersWithKeyword(id, integers.count, integers.values, keyword, n, answers))) {
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Stops at the first answer that cannot be added; those added before it stay in the list.
    if (!make(answers[i])) return;
  }
}

void FetchWith(const Integers& integers, DtoList& responses, EeInfo& result, int32_t id) {
  // Cleared before the call, because the bridge gets the slot too and may write to it; clearing
  // afterwards would wipe that out.
  result.Reset();
  const int32_t status = Bridge().QueryResponseData(id, integers.count, integers.values, responses, result);
  if (status != 0) result.SetError(status);
}

// A block query: every result item's value, 4 bytes each, little-endian.
template <class Element>
void AskBlock(DtoList& responses, CanonicalHead& header, EeInfo& result, int32_t id, Element element) {
  TraceCommand(id, header, true);
  int32_t n = 0;
  // Sends the query and learns the number of items. CopyResultValues below names no command, so it
  // relies on this call having come directly before it.
  if (Failed(result, Bridge().AskItemCount(id, 0, nullptr, n))) return;
  // Eight bytes per item, whatever its type; the element function decides how to make four output
  // bytes from them.
  std::vector<std::array<uint8_t, 8>> values(static_cast<std::size_t>(n));
  if (Failed(result, Bridge().CopyResultValues(0, values.data(), n))) return;
  std::vector<uint8_t> bytes(4 * static_cast<std::size_t>(n));
  // Item i lands at byte 4 * i: three items fill bytes 0 to 11.
  for (int32_t i = 0; i < n; ++i) element(values[static_cast<std::size_t>(i)].data(), bytes.data() + 4 * i);
  // The nothrow form turns a lack of memory for the object into -200 instead of an exception.
  auto* block = new (std::nothrow) BlockDto(bytes.data(), static_cast<int32_t>(bytes.size()), true, true);
  if (block == nullptr) {
    result.SetError(kExecutionError);
    return;
  }
  result.Reset();
  if (AppendResponse(responses, block, result)) result.Reset();
}

}  // namespace

// Does nothing at present, so calls have no effect. Callers pass the command's id, its header and
// true for a query or false for a set.
void TraceCommand(int32_t, const CanonicalHead&, bool) {}

// Writes the header's numeric suffixes to values and returns how many it wrote. With a count of 1
// it takes the last keyword that has a typed suffix; with 2 it takes the first two keywords by
// position. A suffix that was not typed counts as 1, so for a count of 2 a header with 3 on its
// first keyword and none on its second gives 3 and 1. The array must have room for suffixCount
// values.
int32_t CollectHeaderSuffixes(const CanonicalHead& header, int32_t suffixCount, int32_t* values) {
  if (suffixCount == 1) {
    values[0] = 1;
    // Runs from the back so that the suffix nearest the end wins: with 2 on the first keyword and
    // 4 on the third the value is 4.
    for (int i = header.Count() - 1; i >= 0; --i) {
      if (header.GetKeyword(i).IsSuffixTyped()) {
        values[0] = header.GetKeyword(i).Suffix();
        break;
      }
    }
    return 1;
  }
  if (suffixCount == 2) {
    for (int i = 0; i < 2; ++i) {
      // The position is tested first, so a header with a single keyword gives 1 for the second
      // value instead of reading past its end.
      const bool typed = i < header.Count() && header.GetKeyword(i).IsSuffixTyped();
      values[i] = typed ? header.GetKeyword(i).Suffix() : 1;
    }
    return 2;
  }
  // For any other count nothing is written, and the request starts with its parameters.
  return 0;
}

// Sends the suffixes and then the parameters as one list of integers: suffix 2 with the parameters
// 5 and 7 goes out as 2, 5, 7. A lone MINimum or MAXimum goes out as a keyword behind the suffixes
// instead. Without parameters the request holds just the suffixes and is still sent.
void SendIntegerCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                        int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, false);
  Integers integers = Suffixes(header, suffixCount);
  if (const int32_t keyword = LoneKeyword(parameters); keyword != tavik::kKeywordNone) {
    return FinishSet(result, Bridge().SendIntegerItemsAndKeyword(id, integers.count, integers.values, keyword));
  }
  for (int32_t i = 0; i < parameters.Count(); ++i) {
    int32_t value = 0;
    // IntegerOf has already put the error in the slot. As nothing is sent before the loop is done,
    // a bad parameter anywhere stops the whole command.
    if (!IntegerOf(parameters, i, value, result)) return;
    if (!integers.Add(value)) return FinishSet(result, tavik::kTooMuchData);
  }
  FinishSet(result, Bridge().SendIntegers(id, integers.count, integers.values));
}

void SendBooleanCommand(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                        EeInfo& result, int32_t id, int32_t suffixCount) {
  // IntegerOf already turns a boolean into its integer, so the integer path serves here unchanged.
  SendIntegerCommand(context, parameters, driver, header, result, id, suffixCount);
}

// Sends one real, or the keyword given in its place. The bridge gets both a keyword and a count of
// doubles: a number goes out as no keyword and one double, MINimum as its keyword and no doubles.
void SendRealCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                     int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, false);
  Integers integers = Suffixes(header, suffixCount);
  const NumericDto* number = NumberAt(parameters, 0);
  if (number == nullptr) return FinishSet(result, kMissingParameter);
  int32_t status = 0;
  // UP and DOWN are accepted for the centre frequency command alone; other ids answer them with
  // -141.
  const int32_t keyword = SetKeyword(*number, id == kCenterFrequencyId, status);
  if (status != 0) return FinishSet(result, status);
  double value = 0;
  int32_t doubles = 0;
  // A keyword has no value to read, so doubles stays 0 and the zero in value is not counted as
  // data.
  if (number->IsNumber()) {
    if (!ReadNumberParameter(parameters, 0, value, result)) return;
    doubles = 1;
  }
  FinishSet(result,
            Bridge().SendIntegersKeywordAndDoubles(id, integers.count, integers.values, keyword, doubles, &value));
}

void SendEnumCommand(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                     EeInfo& result, int32_t id, int32_t suffixCount, const EnumTable*) {
  // The table is not needed for a set, because the parsed mnemonic already carries its value.
  // Other parameter types that IntegerOf accepts pass as well.
  SendIntegerCommand(context, parameters, driver, header, result, id, suffixCount);
}

void SendStringCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                       int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, false);
  Integers integers = Suffixes(header, suffixCount);
  char text[kStringBufferSize];
  // Returns without FinishSet, since TextOf has set the error and a reset would lose it.
  if (!TextOf(parameters, 0, text, result)) return;
  const char* texts[] = {text};
  FinishSet(result, Bridge().SendIntegerItemsAndStrings(id, integers.count, integers.values, 1, texts));
}

void SendStringPairCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                           EeInfo& result, int32_t id) {
  TraceCommand(id, header, false);
  char first[kStringBufferSize];
  char second[kStringBufferSize];
  // The second text is read only if the first one was good, so the slot shows the error of the
  // first bad parameter.
  if (!TextOf(parameters, 0, first, result) || !TextOf(parameters, 1, second, result)) return;
  const char* texts[] = {first, second};
  FinishSet(result, Bridge().SendIntegerItemsAndStrings(id, 0, nullptr, 2, texts));
}

void SendStringAndRealCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                              EeInfo& result, int32_t id) {
  TraceCommand(id, header, false);
  char text[kStringBufferSize];
  double value = 0;
  // The string must come first and the number second; the number's error is set by
  // ReadNumberParameter.
  if (!TextOf(parameters, 0, text, result) || !ReadNumberParameter(parameters, 1, value, result)) return;
  FinishSet(result, Bridge().SendIntegersStringAndDouble(id, 0, nullptr, text, value));
}

// Reads the block as 4-byte floats in the byte order of the machine and sends them as doubles. An
// empty block gives an empty list, which is sent too.
void SendRealBlockCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                          int32_t id) {
  TraceCommand(id, header, false);
  BaseDto* dto = parameters.Count() > 0 ? parameters.Get(0) : nullptr;
  const BlockDto* block = dto != nullptr ? dto->AsBlockDto() : nullptr;
  if (block == nullptr) return FinishSet(result, kMissingParameter);
  // Rounds down, so a block of 10 bytes gives two values and its last two bytes are ignored.
  const auto n = static_cast<std::size_t>(block->GetLength()) / 4;
  // Checked before the vector is made, so that an oversized block costs no memory for its values.
  if (n > static_cast<std::size_t>(tavik::kMaxRequestItems)) return FinishSet(result, tavik::kTooMuchData);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    float value;
    // Copied with memcpy because the block's bytes need not be aligned for a float.
    std::memcpy(&value, block->GetData() + 4 * i, sizeof value);
    values[i] = value;
  }
  FinishSet(result, Bridge().SendDoubles(id, static_cast<int32_t>(n), values.data()));
}

void SendIntegerRealPairCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                                EeInfo& result, int32_t id) {
  TraceCommand(id, header, false);
  int32_t integer = 0;
  double value = 0;
  // Both parameters must be numbers; unlike IntegerOf, this does not take booleans or mnemonics
  // for the first one.
  if (!ReadNumberParameter(parameters, 0, integer, result) || !ReadNumberParameter(parameters, 1, value, result)) {
    return;
  }
  FinishSet(result, Bridge().SendIntegerDoublePair(id, 0, nullptr, integer, value));
}

void QueryIntegers(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                   EeInfo& result, int32_t id, int32_t suffixCount, int32_t n) {
  // The parameter can only be MINimum or MAXimum here; QueryIntegersWithParams is the one that
  // takes numbers.
  AskIntegerValues(parameters, header, result, id, suffixCount, n,
                   [&](int32_t value) { return AppendInteger(responses, value, result); });
}

void QueryHexIntegers(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                      EeInfo& result, int32_t id, int32_t suffixCount, int32_t n) {
  AskIntegerValues(parameters, header, result, id, suffixCount, n, [&](int32_t value) {
    // The cast keeps the bit pattern, so -1 is answered as FFFFFFFF in base 16.
    return AppendResponse(responses, new NonDecimalDto(16, static_cast<uint32_t>(value)), result);
  });
}

// Sends its parameters along with the query, unlike QueryIntegers, which answers a number with
// -128. A lone MINimum or MAXimum goes as the keyword; otherwise each parameter joins the suffixes
// in the list.
void QueryIntegersWithParams(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                             CanonicalHead& header, EeInfo& result, int32_t id, int32_t suffixCount, int32_t n) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  const int32_t keyword = LoneKeyword(parameters);
  // With a keyword the loop does not run at all, so MINimum is not also read as a number.
  for (int32_t i = 0; keyword == tavik::kKeywordNone && i < parameters.Count(); ++i) {
    int32_t value = 0;
    if (!IntegerOf(parameters, i, value, result)) return;
    if (!integers.Add(value)) return void(Failed(result, tavik::kTooMuchData));
  }
  // Same bound as in AskIntegerValues: the answers array holds sixteen values.
  if (n < 0 || n > kMaxRequestIntegers) n = kMaxRequestIntegers;
  int32_t answers[kMaxRequestIntegers] = {};
  if (Failed(result, Bridge().AskIntegersWithKeyword(id, integers.count, integers.values, keyword, n, answers))) {
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!AppendInteger(responses, answers[i], result)) return;
  }
}

void QueryBoolean(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header, EeInfo& result,
                  int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  int32_t answer = 0;
  if (Failed(result, Bridge().AskIntegers(id, integers.count, integers.values, 1, &answer))) return;
  // Any non-zero answer becomes 1, so the response is 0 or 1 whatever the bridge returned.
  AppendResponse(responses, new BoolDto(answer != 0 ? 1 : 0), result);
}

void QueryReal(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
               EeInfo& result, int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  int32_t status = 0;
  const int32_t keyword = QueryKeyword(parameters, 0, status);
  // Ends here on a bad parameter, before anything is asked.
  if (Failed(result, status)) return;
  double answer = 0;
  if (Failed(result, Bridge().AskDoubleWithKeyword(id, integers.count, integers.values, keyword, answer))) return;
  AppendReal(responses, answer, result);
}

void QueryEnum(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header, EeInfo& result,
               int32_t id, int32_t suffixCount, const EnumTable* table) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  int32_t answer = 0;
  if (Failed(result, Bridge().AskIntegers(id, integers.count, integers.values, 1, &answer))) return;
  // A value that the table's object refuses leaves its error in result and adds no response.
  AppendEnum(responses, table, answer, result);
}

void QueryString(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header, EeInfo& result,
                 int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  // The size is set by the bridge, which fills the buffer; it is not the 1024 bytes used for
  // string parameters.
  char text[SharedBridge::kTextBufferSize];
  if (Failed(result, Bridge().AskString(id, integers.count, integers.values, text))) return;
  AppendQuoted(responses, text, result);
}

void QueryArbitraryAscii(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                         EeInfo& result, int32_t id, int32_t suffixCount) {
  TraceCommand(id, header, true);
  Integers integers = Suffixes(header, suffixCount);
  char text[SharedBridge::kTextBufferSize];
  if (Failed(result, Bridge().AskString(id, integers.count, integers.values, text))) return;
  // Same request as in QueryString, but answered as arbitrary ASCII instead of a string object.
  AppendResponse(responses, new ArbAsciiDto(text, static_cast<int32_t>(std::strlen(text)), true, true), result);
}

void QueryStringList(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                     EeInfo& result, int32_t id) {
  TraceCommand(id, header, true);
  std::vector<std::string> texts;
  // At most kMaxStringListTexts texts are asked for; an empty list is no error and adds no
  // response.
  if (Failed(result, Bridge().AskStringList(id, kMaxStringListTexts, texts))) return;
  for (const std::string& text : texts) {
    // Uses the size of the string, so a text with a NUL inside keeps its full length, unlike in
    // AppendQuoted.
    if (!AppendResponse(responses, new StringDto(text.data(), static_cast<int32_t>(text.size()), true, true), result)) {
      return;
    }
  }
}

void QueryRealWithString(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                         CanonicalHead& header, EeInfo& result, int32_t id) {
  TraceCommand(id, header, true);
  char text[kStringBufferSize];
  // The string selects what is asked for, so the query is not sent without it.
  if (!TextOf(parameters, 0, text, result)) return;
  double answer = 0;
  if (Failed(result, Bridge().AskDoubleWithString(id, 0, nullptr, text, answer))) return;
  AppendReal(responses, answer, result);
}

void QueryStringWithString(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                           CanonicalHead& header, EeInfo& result, int32_t id) {
  TraceCommand(id, header, true);
  char text[kStringBufferSize];
  if (!TextOf(parameters, 0, text, result)) return;
  // A buffer of its own for the answer, because the parameter in text is still needed during the
  // call.
  char answer[SharedBridge::kTextBufferSize];
  if (Failed(result, Bridge().AskStringWithString(id, 0, nullptr, text, answer))) return;
  AppendQuoted(responses, answer, result);
}

void QueryRealBlock(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                    EeInfo& result, int32_t id) {
  AskBlock(responses, header, result, id, [](const uint8_t* raw, uint8_t* out) {
    // Narrows each double to a float, so about seven significant digits are left in the block.
    const auto value = static_cast<float>(tavik::SharedMessageReader::DoubleAt(raw));
    std::memcpy(out, &value, sizeof value);
  });
}

void QueryIntegerBlock(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                       EeInfo& result, int32_t id) {
  // Takes the first four of the item's eight bytes as they stand, with no conversion.
  AskBlock(responses, header, result, id, [](const uint8_t* raw, uint8_t* out) { std::memcpy(out, raw, 4); });
}

void QueryRealWithInteger(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                          CanonicalHead& header, EeInfo& result, int32_t id) {
  TraceCommand(id, header, true);
  int32_t integer = 0;
  if (!ReadNumberParameter(parameters, 0, integer, result)) return;
  double answer = 0;
  // The integer is sent as the one item of the request; header suffixes play no part in this
  // query.
  if (Failed(result, Bridge().AskDouble(id, 1, &integer, answer))) return;
  AppendReal(responses, answer, result);
}

void FetchData(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header, EeInfo& result,
               int32_t id, int32_t flag) {
  TraceCommand(id, header, true);
  Integers integers;
  // The flag is the whole request. Add cannot fail here, as the list is still empty.
  integers.Add(flag);
  FetchWith(integers, responses, result, id);
}

void FetchDataWithEnum(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                       EeInfo& result, int32_t id, const EnumTable*, int32_t flag) {
  TraceCommand(id, header, true);
  Integers integers;
  int32_t value = 0;
  if (!IntegerOf(parameters, 0, value, result)) return;
  // The order is fixed: the parameter's value first, then the flag.
  integers.Add(value);
  integers.Add(flag);
  FetchWith(integers, responses, result, id);
}

void FetchDataWithSuffix(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                         EeInfo& result, int32_t id) {
  TraceCommand(id, header, true);
  // Always sends exactly one integer, the last suffix typed in the header or 1 if there is none.
  FetchWith(Suffixes(header, 1), responses, result, id);
}

void SetByteOrder(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                  int32_t id, const EnumTable*) {
  TraceCommand(id, header, false);
  int32_t value = 0;
  if (!IntegerOf(parameters, 0, value, result)) return;
  // Every non-zero value selects the swapped order. This changes the state of the bridge for all
  // later users and sends no request.
  Bridge().SetByteOrder(value != 0 ? SharedBridge::kSwapped : SharedBridge::kNormal);
  result.Reset();
}

void QueryByteOrder(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                    EeInfo& result, int32_t id, const EnumTable* table) {
  TraceCommand(id, header, true);
  // There is no bridge status to check here, so the slot is cleared first and then shows the
  // outcome of the append alone.
  result.Reset();
  AppendEnum(responses, table, Bridge().GetByteOrder(), result);
}

// Takes a type and a length, and changes the bridge's format only after both have passed. The
// checks run in a fixed order, so the error depends on the first thing found wrong: a type without
// a length, then a length given for ASCII, then a length other than 32 or 64.
void SetDataFormat(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                   int32_t id, const EnumTable*) {
  TraceCommand(id, header, false);
  constexpr int32_t kAscii = 0;
  int32_t type = 0;
  if (!IntegerOf(parameters, 0, type, result)) return;
  // ASCII on its own gives -141, while the other types on their own lack their length and give
  // -109.
  if (parameters.Count() < 2) return FinishSet(result, type == kAscii ? kInvalidCharacterData : kMissingParameter);
  if (type == kAscii) return FinishSet(result, kNumericNotAllowed);
  int32_t length = 0;
  if (!ReadNumberParameter(parameters, 1, length, result)) return;
  if (length == 32) {
    Bridge().SetDataFormat(SharedBridge::kReal32);
  } else if (length == 64) {
    Bridge().SetDataFormat(SharedBridge::kReal64);
  } else {
    // Leaves the format as it was, so for example a length of 16 gives -120 and changes nothing.
    return FinishSet(result, kNumericDataError);
  }
  result.Reset();
}

// Answers with two responses, the type and then the length. The type is the constant 1, as the
// format can only be one of the two real ones; the length is 64 for kReal64 and 32 otherwise.
void QueryDataFormat(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead& header,
                     EeInfo& result, int32_t id, const EnumTable* table) {
  TraceCommand(id, header, true);
  constexpr int32_t kReal = 1;
  result.Reset();
  // Without the type the length would stand alone and be misread, so a failure ends the answer
  // here.
  if (!AppendEnum(responses, table, kReal, result)) return;
  AppendInteger(responses, Bridge().GetDataFormat() == SharedBridge::kReal64 ? 64 : 32, result);
}

}  // namespace vond
