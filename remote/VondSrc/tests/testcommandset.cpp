/*
 * Builds one static table of commands and registers it in a parse tree. Each entry joins a header
 * pattern with the grammars and handlers it uses, and flags that say which of these are present.
 * Setting handlers append a line to the shared session log, while query handlers add newly
 * allocated values to the response list. The status, error and self-test commands go to the
 * handlers in vond, partly through small templates that supply a variant number.
 */
#include "testcommandset.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "arbasciidto.h"
#include "blockdto.h"
#include "booldto.h"
#include "canonicalhead.h"
#include "chardto.h"
#include "commandcontext.h"
#include "commandrecord.h"
#include "driver.h"
#include "dtolist.h"
#include "enumdto.h"
#include "enumtable.h"
#include "keywordstext.h"
#include "localcommands.h"
#include "nondecimaldto.h"
#include "numericdto.h"
#include "paramgrammar.h"
#include "parsetree.h"
#include "pterror.h"
#include "stringdto.h"
#include "suffixdto.h"
#include "testcommandtable.h"

namespace vondtest {
namespace {

using vond::BaseDto;
using vond::CanonicalHead;
using vond::CommandContext;
using vond::Driver;
using vond::DtoList;
using vond::EeInfo;
using vond::ParamGrammar;
using vond::ParamSlot;

// The enum values hold a pointer to this table, so it is a function static that lives until the
// program ends and is built on first use.
vond::EnumTable& Sources() {
  static vond::EnumTable table{{"INTernal", 0}, {"EXTernal", 1}, {"LINE2", 2}};
  return table;
}

// Factories for the parameter slots below. Each call allocates a new object and passes its
// ownership to the caller.
BaseDto* MakeNumber() { return new vond::NumericDto(); }
BaseDto* MakeHertz() { return new vond::SuffixDto("HZ", "S"); }
BaseDto* MakeSource() { return new vond::EnumDto(&Sources()); }
BaseDto* MakeString() { return new vond::StringDto(255); }
BaseDto* MakeBool() { return new vond::BoolOnceDto(); }
BaseDto* MakeBlock() { return new vond::BlockDto(nullptr, 64, true, true); }
BaseDto* MakeChar() { return new vond::CharDto(); }
BaseDto* MakeNonDecimal() { return new vond::NonDecimalDto(); }

constexpr ParamSlot kNumberSlot[] = {{&MakeNumber, nullptr}};
// One numeric value: a new object per use, and one the pool keeps.
constexpr ParamGrammar kNumber{"d", kNumberSlot};
// Shares its slot with kNumber and differs only in the letter: s in place of d selects the kept
// object. Both ways are in use, by "*ESE" and "*SRE" for example.
constexpr ParamGrammar kPooledNumber{"s", kNumberSlot};

// The grammars of the ":TEST" commands, one per node and data type.
constexpr ParamSlot kThreeNumbers[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
// In these grammar strings every d or s takes the next entry of the slot array, from left to
// right, while the capitals and digits describe structure. "Q2dSdd" has three such letters and so
// needs three slots. String and array must be changed together.
constexpr ParamGrammar kList{"Q3ddd", kThreeNumbers};
constexpr ParamSlot kTwoNumbers[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kPair{"Q2dOd", kTwoNumbers};
constexpr ParamSlot kNumberAndUnit[] = {{&MakeNumber, nullptr}, {&MakeHertz, nullptr}};
constexpr ParamGrammar kWithUnit{"Sdd", kNumberAndUnit};
constexpr ParamSlot kNumberThenUnit[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}, {&MakeHertz, nullptr}};
constexpr ParamGrammar kPairWithUnit{"Q2dSdd", kNumberThenUnit};
constexpr ParamSlot kSourceSlot[] = {{&MakeSource, nullptr}};
constexpr ParamGrammar kSource{"d", kSourceSlot};
constexpr ParamSlot kStringSlot[] = {{&MakeString, nullptr}};
constexpr ParamGrammar kString{"s", kStringSlot};
constexpr ParamSlot kBoolSlot[] = {{&MakeBool, nullptr}};
constexpr ParamGrammar kBool{"d", kBoolSlot};
constexpr ParamSlot kBlockSlot[] = {{&MakeBlock, nullptr}};
constexpr ParamGrammar kBlock{"d", kBlockSlot};
constexpr ParamSlot kCharSlot[] = {{&MakeChar, nullptr}};
constexpr ParamGrammar kChar{"Od", kCharSlot};
constexpr ParamSlot kSourceOrNumber[] = {{&MakeSource, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kAlternatives{"A2dd", kSourceOrNumber};
constexpr ParamGrammar kRepeated{"Rs", kNumberSlot};
constexpr ParamSlot kNonDecimalSlot[] = {{&MakeNonDecimal, nullptr}};
constexpr ParamGrammar kNonDecimal{"d", kNonDecimalSlot};

// The stubs that pass the variant number, as the command table has them.
template <int V>
void SetRegister(CommandContext& c, DtoList& p, Driver& d, CanonicalHead& h, EeInfo& r) {
  // A table slot holds a plain function pointer, so the variant is fixed at compile time. The
  // table uses 0 for "*SRE", 1 and 2 for the enables of OPERation and QUEStionable, 3 and 4 for
  // their positive filters, and 5 and 6 for the negative ones.
  vond::SetStatusRegister(c, p, d, h, r, V);
}
// Variant 0 answers "*ESE?" and variant 1 "*ESR?".
template <int V>
void QueryEvent(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryStandardEventRegister(c, p, o, d, h, r, V);
}
// Variant 0 is the status byte, 1 the OPERation condition and 2 the QUEStionable condition.
template <int V>
void QueryCondition(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryConditionRegister(c, p, o, d, h, r, V);
}
// Numbers 0 to 6 match those of SetRegister; 7 and 8 add the event registers of OPERation and
// QUEStionable, which can only be queried.
template <int V>
void QueryRegister(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryStatusRegister(c, p, o, d, h, r, V);
}

void Log(std::string line) { SessionLog().push_back(std::move(line)); }

// The %g format keeps six significant digits, so 1234567 is logged as 1.23457e+06. Expected log
// lines have to be written in that form.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Appends a value made for this response; a refused value is deleted.
void Answer(DtoList& responses, BaseDto* value, EeInfo& result) {
  // The value is marked before it is handed over. After this function the caller must not touch
  // it: it either belongs to the response list or has been deleted.
  value->MarkTransient();
  responses.Add(value, result);
  if (!result.IsOk()) delete value;
}

// A logging setting that refuses values above 1E12 with -222.
void LogSetting(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result) {
  double value = 0;
  // On failure the accessor has already put the error into the result, so it is returned as it
  // stands and nothing is logged.
  if (!vond::ReadNumberParameter(parameters, 0, value, result)) return;
  // The limit itself is accepted: 1E12 is logged, and only a larger value gives -222.
  if (value > 1e12) {
    result.SetError(-222);
    return;
  }
  Log("set " + Keywords(header) + " " + Number(value));
  result.Reset();
}

void LogCommand(CommandContext&, DtoList&, Driver&, CanonicalHead& header, EeInfo& result) {
  Log("set " + Keywords(header));
  result.Reset();
}

// The ":TEST" settings: every number is read through the checked accessor,
// the other values by their type.
void LogValues(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result) {
  std::string line = "set " + Keywords(header);
  // Builds the whole line before logging it, so a number that fails to read leaves no partial
  // entry behind. Values are separated by one space: two numbers 1 and 2 end the line with " 1 2".
  for (int32_t i = 0; i < parameters.Count(); ++i) {
    BaseDto* value = parameters.Get(i);
    line += ' ';
    if (value->AsNumericDto() != nullptr) {
      double number = 0;
      if (!vond::ReadNumberParameter(parameters, i, number, result)) return;
      line += Number(number);
    } else if (vond::EnumDto* source = value->AsEnumDto()) {
      line += std::to_string(source->GetValue());
    } else if (vond::StringDto* text = value->AsStringDto()) {
      const char* data = nullptr;
      int32_t length = 0;
      // The text is appended by its length and not up to a terminator, so a zero byte inside it
      // would not cut the line short.
      text->GetText(data, length);
      line.append(data, static_cast<std::size_t>(length));
    } else if (vond::BoolDto* flag = value->AsBoolDto()) {
      line += std::to_string(flag->GetValue());
    } else if (vond::BlockDto* block = value->AsBlockDto()) {
      // Only the length of a block is logged, for example #3, which keeps binary data out of the
      // log.
      line += "#" + std::to_string(block->GetLength());
    } else if (vond::CharDto* word = value->AsCharDto()) {
      line += word->GetText();
    } else if (vond::NonDecimalDto* bits = value->AsNonDecimalDto()) {
      int32_t number = 0;
      bits->GetValue(number);
      line += std::to_string(number);
    }
  }
  Log(line);
  result.Reset();
}

void AnswerIdentity(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  Answer(responses, new vond::ArbAsciiDto("TAVIK,MZR400A,0,1.0"), result);
}
void AnswerOptions(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  Answer(responses, new vond::StringDto("B1", 2, true, true), result);
}

// The ":TEST" queries: one value of each response type.
void AnswerSource(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  auto* value = new vond::EnumDto(&Sources());
  value->SetResponseForm(vond::BaseDto::kShortForm);
  value->SetValue(2, result);
  // The value has not reached Answer yet, so this function still owns it and has to delete it when
  // the table refuses the number.
  if (!result.IsOk()) {
    delete value;
    return;
  }
  Answer(responses, value, result);
}
void AnswerText(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  // The length 8 counts the two inner quotes but no terminator. The quotes make the response
  // writer deal with its own delimiter inside the text.
  Answer(responses, new vond::StringDto("say \"hi\"", 8, true, true), result);
}
void AnswerBool(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  Answer(responses, new vond::BoolOnceDto(1, 0), result);
}
void AnswerBlock(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  // The newline and the semicolon are data here, although both separate things in a message; only
  // the length 3 says where the block ends.
  Answer(responses, new vond::BlockDto("\n\x01;", 3, true, true), result);
}
void AnswerReals(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  Answer(responses, new vond::NumericDto(1.5e9, vond::NrfDto::kExponentialFormat), result);
  // Stops after a refused first value, so that its error stays in the result and is not replaced
  // by the outcome of the second.
  if (!result.IsOk()) return;
  Answer(responses, new vond::NumericDto(-0.25, vond::NrfDto::kFixedFormat), result);
}
void AnswerHex(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  Answer(responses, new vond::NonDecimalDto(16, 0x1f), result);
}

// Each N gives a function with its own address, so the couplings count as different ones. The log
// line shows which ran and with what run number, for example "couple 3/0".
template <int N>
void Couple(EeInfo& result, int run) {
  Log("couple " + std::to_string(N) + "/" + std::to_string(run));
  result.Reset();
}

// Apart from the sync point flag, each flag in an entry stands for one pointer in its slot list.
// The pointers come in a fixed order: grammars, set handler, query handler, coupling function. A
// flag without its pointer, or the reverse, would shift the meaning of the slots after it.
constexpr uint32_t kSetGrammar = vond::kFlagSetGrammar;
constexpr uint32_t kSet = vond::kFlagSetHandler;
constexpr uint32_t kQuery = vond::kFlagQueryHandler;

using Command = TableCommand;

// The two letters are the quotient and remainder by 26: index 0 gives AA, index 27 gives BB. Names
// stay distinct up to index 675. The comma fold runs from left to right, so the commands enter the
// table in index order.
template <std::size_t... I>
void AddCouplings(std::deque<Command>& table, std::index_sequence<I...>) {
  // ":CPLAA" .. one command per coupling function.
  (table.push_back({std::string(":CPL") + static_cast<char>('A' + I / 26) + static_cast<char>('A' + I % 26),
                    {&LogCommand, &Couple<static_cast<int>(I)>},
                    {kSet | vond::kFlagCoupling, {}}}),
   ...);
}

const std::deque<Command>& Commands() {
  // Filled once, on first use, and constant from then on. A deque keeps its elements in place when
  // it grows at the end or is moved, so the address of an entry remains valid.
  static const std::deque<Command> table = [] {
    std::deque<Command> t = {
        {"*CLS", {&vond::ClearStatus}, {kSet, {}}},
        {"*ESE", {&kPooledNumber, &vond::SetEventStatusEnable, &QueryEvent<0>}, {kSetGrammar | kSet | kQuery, {}}},
        {"*ESR", {&QueryEvent<1>}, {kQuery, {}}},
        {"*SRE", {&kNumber, &SetRegister<0>, &QueryRegister<0>}, {kSetGrammar | kSet | kQuery, {}}},
        {"*STB", {&QueryCondition<0>}, {kQuery, {}}},
        {"*TST", {&vond::QuerySelfTest}, {kQuery, {}}},
        {":STATus:OPERation:CONDition", {&QueryCondition<1>}, {kQuery, {}}},
        {":STATus:OPERation:ENABle", {&kNumber, &SetRegister<1>, &QueryRegister<1>}, {kSetGrammar | kSet | kQuery, {}}},
        {":STATus:OPERation[:EVENt]", {&QueryRegister<7>}, {kQuery, {}}},
        {":STATus:OPERation:PTRansition", {&kNumber, &SetRegister<3>, &QueryRegister<3>}, {kSetGrammar | kSet | kQuery, {}}},
        {":STATus:OPERation:NTRansition", {&kNumber, &SetRegister<5>, &QueryRegister<5>}, {kSetGrammar | kSet | kQuery, {}}},
        {":STATus:PRESet", {&vond::PresetStatus}, {kSet, {}}},
        {":STATus:QUEStionable:CONDition", {&QueryCondition<2>}, {kQuery, {}}},
        {":STATus:QUEStionable:ENABle", {&kNumber, &SetRegister<2>, &QueryRegister<2>}, {kSetGrammar | kSet | kQuery, {}}},
        {":STATus:QUEStionable[:EVENt]", {&QueryRegister<8>}, {kQuery, {}}},
        {":STATus:QUEStionable:PTRansition", {&kNumber, &SetRegister<4>, &QueryRegister<4>}, {kSetGrammar | kSet | kQuery, {}}},
        {":STATus:QUEStionable:NTRansition", {&kNumber, &SetRegister<6>, &QueryRegister<6>}, {kSetGrammar | kSet | kQuery, {}}},
        {":SYSTem:ERRor[:NEXT]", {&vond::QueryNextError}, {kQuery, {}}},
        {":SYSTem:ERRor:ALL", {&vond::QueryAllErrors}, {kQuery, {}}},
        {":SYSTem:ERRor:CODE[:NEXT]", {&vond::QueryNextErrorCode}, {kQuery, {}}},
        {":SYSTem:ERRor:CODE:ALL", {&vond::QueryAllErrorCodes}, {kQuery, {}}},
        {":SYSTem:ERRor:COUNt", {&vond::QueryErrorCount}, {kQuery, {}}},
        {":SYSTem:VERSion", {&vond::QuerySystemVersion}, {kQuery, {}}},
        // Commands of the tests.
        {"*IDN", {&AnswerIdentity}, {kQuery, {}}},
        {"*OPT", {&AnswerOptions}, {kQuery, {}}},
        {"[:SENSe]:FREQuency:CENTer", {&kNumber, &LogSetting}, {kSetGrammar | kSet, {}}},
        {"[:SENSe]:FREQuency:SPAN", {&kNumber, &LogSetting}, {kSetGrammar | kSet, {}}},
        {":SYNC", {&LogCommand}, {kSet | vond::kFlagSyncPoint, {}}},
        {":TEST:LIST", {&kList, &LogValues, &AnswerReals}, {kSetGrammar | kSet | kQuery, {}}},
        {":TEST:PAIR", {&kPair, &LogValues}, {kSetGrammar | kSet, {}}},
        {":TEST:UNIT", {&kWithUnit, &kPairWithUnit, &LogValues, &AnswerReals},
         {kSetGrammar | vond::kFlagQueryGrammar | kSet | kQuery, {}}},
        {":TEST:SOURce2", {&kSource, &LogValues, &AnswerSource}, {kSetGrammar | kSet | kQuery, {}}},
        {":TEST:STRing", {&kString, &LogValues, &AnswerText}, {kSetGrammar | kSet | kQuery, {}}},
        {":TEST:BOOLean", {&kBool, &LogValues, &AnswerBool}, {kSetGrammar | kSet | kQuery, {}}},
        {":TEST:BLOCk", {&kBlock, &LogValues, &AnswerBlock}, {kSetGrammar | kSet | kQuery, {}}},
        {":TEST:CHARacter", {&kChar, &LogValues}, {kSetGrammar | kSet, {}}},
        {":TEST:ALTernative", {&kAlternatives, &LogValues}, {kSetGrammar | kSet, {}}},
        {":TEST:REPeat", {&kRepeated, &LogValues}, {kSetGrammar | kSet, {}}},
        {":TEST:HEX", {&kNonDecimal, &LogValues, &AnswerHex}, {kSetGrammar | kSet | kQuery, {}}},
    };
    // Makes one command more than kMaxCoupledCommands, so that a single message can go past that
    // number of different couplings.
    AddCouplings(t, std::make_index_sequence<CommandContext::kMaxCoupledCommands + 1>());
    // Linking comes last, after the coupling commands are added, so that it covers every entry.
    LinkSlots(t);
    return t;
  }();
  return table;
}

}  // namespace

// One log for the whole process, without a lock. Nothing here empties it, so a test that compares
// lines has to clear it through this reference first.
std::vector<std::string>& SessionLog() {
  static std::vector<std::string> log;
  return log;
}

// Every tree is given the same static table, which outlives it, so several trees can be filled one
// after another without building the commands again.
void RegisterTestCommands(vond::ParseTree& tree) { RegisterTable(tree, Commands(), "test command set"); }

}  // namespace vondtest
