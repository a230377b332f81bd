#include "localcommands.h"

#include <cstdint>
#include <string>

#include "arbasciidto.h"
#include "assertfailed.h"
#include "commandcontext.h"
#include "driver.h"
#include "dtolist.h"
#include "numericdto.h"
#include "statushand.h"
#include "stringdto.h"

namespace vond {
namespace {

constexpr int32_t kDataOutOfRange = -222;
constexpr char kScpiVersion[] = "1999.0";

using Reg = StatusHandler::Register;

// What a register variant reads or writes.
enum class Part { kEnable, kPtr, kNtr, kEvent, kCondition };

// One row per variant of SetStatusRegister: the register, the part written
// and the largest value; the :STATus filters drop bit 15.
struct SettingRow {
  Reg reg;
  Part part;
  int32_t maximum;
  uint16_t mask;
};
constexpr SettingRow kSettings[] = {
    {StatusHandler::kStatusByte, Part::kEnable, 255, 0xff},        // *SRE
    {StatusHandler::kOperation, Part::kEnable, 65535, 0x7fff},     // :STAT:OPER:ENAB
    {StatusHandler::kQuestionable, Part::kEnable, 65535, 0x7fff},  // :STAT:QUES:ENAB
    {StatusHandler::kOperation, Part::kPtr, 65535, 0x7fff},        // :STAT:OPER:PTR
    {StatusHandler::kQuestionable, Part::kPtr, 65535, 0x7fff},     // :STAT:QUES:PTR
    {StatusHandler::kOperation, Part::kNtr, 65535, 0x7fff},        // :STAT:OPER:NTR
    {StatusHandler::kQuestionable, Part::kNtr, 65535, 0x7fff},     // :STAT:QUES:NTR
};

// One row per variant of a register query: the register, the part read and
// the bits answered.
struct QueryRow {
  Reg reg;
  Part part;
  uint16_t mask;
};
constexpr QueryRow kStandardEventQueries[] = {
    {StatusHandler::kStandardEvent, Part::kEnable, 0xff},     // *ESE?
    {StatusHandler::kStandardEvent, Part::kCondition, 0xff},  // *ESR? (reading clears it)
};
constexpr QueryRow kConditionQueries[] = {
    {StatusHandler::kStatusByte, Part::kCondition, 0xff},       // *STB?
    {StatusHandler::kOperation, Part::kCondition, 0x7fff},      // :STAT:OPER:COND?
    {StatusHandler::kQuestionable, Part::kCondition, 0x7fff},   // :STAT:QUES:COND?
};
constexpr QueryRow kRegisterQueries[] = {
    {StatusHandler::kStatusByte, Part::kEnable, 0xff},      // *SRE? (an NR1 0..255)
    {StatusHandler::kOperation, Part::kEnable, 0xffff},     // :STAT:OPER:ENAB?
    {StatusHandler::kQuestionable, Part::kEnable, 0xffff},  // :STAT:QUES:ENAB?
    {StatusHandler::kOperation, Part::kPtr, 0xffff},        // :STAT:OPER:PTR?
    {StatusHandler::kQuestionable, Part::kPtr, 0xffff},     // :STAT:QUES:PTR?
    {StatusHandler::kOperation, Part::kNtr, 0xffff},        // :STAT:OPER:NTR?
    {StatusHandler::kQuestionable, Part::kNtr, 0xffff},     // :STAT:QUES:NTR?
    {StatusHandler::kOperation, Part::kEvent, 0xffff},      // :STAT:OPER?
    {StatusHandler::kQuestionable, Part::kEvent, 0xffff},   // :STAT:QUES?
};

template <class Row, std::size_t N>
const Row& Variant(const Row (&rows)[N], int variant) {
  VOND_ASSERT(variant >= 0 && static_cast<std::size_t>(variant) < N);
  return rows[variant];
}

bool AppendInteger(DtoList& responses, int32_t value, EeInfo& result) {
  return AppendResponse(responses, new NumericDto(static_cast<double>(value), NrfDto::kIntegerFormat), result);
}

bool AppendText(DtoList& responses, const std::string& text, EeInfo& result) {
  return AppendResponse(responses, new StringDto(text.data(), static_cast<int32_t>(text.size()), true, true), result);
}

// The value of the one numeric parameter, checked against 0..maximum; false
// with the error in result.
bool ReadSetting(const DtoList& parameters, int32_t maximum, int32_t& value, EeInfo& result) {
  if (!ReadNumberParameter(parameters, 0, value, result)) return false;
  if (value < 0 || value > maximum) {
    result.SetError(kDataOutOfRange);
    return false;
  }
  return true;
}

void Store(StatusHandler& status, const SettingRow& row, uint16_t value, Driver& driver) {
  switch (row.part) {
    case Part::kEnable:
      status.SetEnable(row.reg, value, driver);
      break;
    case Part::kPtr:
      status.SetPtr(row.reg, value);
      break;
    case Part::kNtr:
      status.SetNtr(row.reg, value);
      break;
    default:
      AssertFailed(__FILE__, __LINE__, "not a setting");
  }
}

uint16_t Read(StatusHandler& status, const QueryRow& row, Driver& driver) {
  switch (row.part) {
    case Part::kEnable:
      return status.GetEnable(row.reg);
    case Part::kPtr:
      return status.GetPtr(row.reg);
    case Part::kNtr:
      return status.GetNtr(row.reg);
    case Part::kEvent:
      return status.ReadEvent(row.reg, driver);
    case Part::kCondition:
      return status.ReadCondition(row.reg, driver);
  }
  AssertFailed(__FILE__, __LINE__, "unknown register part");
}

void AnswerRegister(CommandContext& context, const QueryRow& row, DtoList& responses, Driver& driver,
                    EeInfo& result) {
  const uint16_t value = Read(context.GetStatusHandler(), row, driver) & row.mask;
  AppendInteger(responses, value, result);
}

// Pops the oldest entry and answers its code, and with withText its text;
// an empty queue answers code 0 and the empty-queue text.
bool AnswerNextEntry(StatusHandler& status, bool queued, DtoList& responses, Driver& driver, bool withText,
                     EeInfo& result) {
  EeRecord record;
  status.PopError(record, driver);
  if (!AppendInteger(responses, record.GetCode(), result)) return false;
  if (!withText) return true;
  return AppendText(responses, queued ? record.EntryText() : EeRecord::EmptyQueueText(), result);
}

void AnswerEntries(CommandContext& context, DtoList& responses, Driver& driver, bool all, bool withText,
                   EeInfo& result) {
  StatusHandler& status = context.GetStatusHandler();
  const int32_t count = status.ErrorCount();
  if (count <= 0) {
    AnswerNextEntry(status, false, responses, driver, withText, result);
    return;
  }
  const int32_t answered = all ? count : 1;
  for (int32_t i = 0; i < answered; ++i) {
    if (!AnswerNextEntry(status, true, responses, driver, withText, result)) return;
  }
}

}  // namespace

void ClearStatus(CommandContext& context, DtoList&, Driver& driver, CanonicalHead&, EeInfo& result) {
  context.GetStatusHandler().Clear(driver);
  result.Reset();
}

void SetEventStatusEnable(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead&,
                          EeInfo& result) {
  int32_t value = 0;
  if (!ReadSetting(parameters, 255, value, result)) return;
  context.GetStatusHandler().SetEnable(StatusHandler::kStandardEvent, static_cast<uint16_t>(value), driver);
  result.Reset();
}

void SetStatusRegister(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead&,
                       EeInfo& result, int variant) {
  const SettingRow& row = Variant(kSettings, variant);
  int32_t value = 0;
  if (!ReadSetting(parameters, row.maximum, value, result)) return;
  Store(context.GetStatusHandler(), row, static_cast<uint16_t>(value & row.mask), driver);
  result.Reset();
}

void PresetStatus(CommandContext& context, DtoList&, Driver& driver, CanonicalHead&, EeInfo& result) {
  context.GetStatusHandler().Preset(driver);
  result.Reset();
}

void QueryStandardEventRegister(CommandContext& context, DtoList&, DtoList& responses, Driver& driver,
                                CanonicalHead&, EeInfo& result, int variant) {
  AnswerRegister(context, Variant(kStandardEventQueries, variant), responses, driver, result);
}

void QueryConditionRegister(CommandContext& context, DtoList&, DtoList& responses, Driver& driver,
                            CanonicalHead&, EeInfo& result, int variant) {
  AnswerRegister(context, Variant(kConditionQueries, variant), responses, driver, result);
}

void QueryStatusRegister(CommandContext& context, DtoList&, DtoList& responses, Driver& driver, CanonicalHead&,
                         EeInfo& result, int variant) {
  AnswerRegister(context, Variant(kRegisterQueries, variant), responses, driver, result);
}

void QuerySelfTest(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  AppendInteger(responses, 0, result);
}

void QueryNextError(CommandContext& context, DtoList&, DtoList& responses, Driver& driver, CanonicalHead&,
                    EeInfo& result) {
  AnswerEntries(context, responses, driver, false, true, result);
}

void QueryAllErrors(CommandContext& context, DtoList&, DtoList& responses, Driver& driver, CanonicalHead&,
                    EeInfo& result) {
  AnswerEntries(context, responses, driver, true, true, result);
}

void QueryNextErrorCode(CommandContext& context, DtoList&, DtoList& responses, Driver& driver, CanonicalHead&,
                        EeInfo& result) {
  AnswerEntries(context, responses, driver, false, false, result);
}

void QueryAllErrorCodes(CommandContext& context, DtoList&, DtoList& responses, Driver& driver, CanonicalHead&,
                        EeInfo& result) {
  AnswerEntries(context, responses, driver, true, false, result);
}

void QueryErrorCount(CommandContext& context, DtoList&, DtoList& responses, Driver&, CanonicalHead&,
                     EeInfo& result) {
  AppendInteger(responses, context.GetStatusHandler().ErrorCount(), result);
}

void QuerySystemVersion(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&,
                        EeInfo& result) {
  AppendResponse(responses, new ArbAsciiDto(kScpiVersion), result);
}

}  // namespace vond
