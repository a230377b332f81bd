#include "processortesthelpers.h"

#include <deque>
#include <utility>

#include "arbasciidto.h"
#include "canonicalhead.h"
#include "commandrecord.h"
#include "driver.h"
#include "dtolist.h"
#include "iotesthelpers.h"
#include "localcommands.h"
#include "numericdto.h"
#include "paramgrammar.h"
#include "stringdto.h"

namespace vondtest {
namespace {

using vond::CanonicalHead;
using vond::CommandContext;
using vond::Driver;
using vond::DtoList;
using vond::EeInfo;
using vond::RecordSlot;

vond::BaseDto* MakeNumber() { return new vond::NumericDto(); }
constexpr vond::ParamSlot kNumberSlot[] = {{&MakeNumber, nullptr}};
// One numeric value: a new object per use, and one the pool keeps.
constexpr vond::ParamGrammar kNumber{"d", kNumberSlot};
constexpr vond::ParamGrammar kPooledNumber{"s", kNumberSlot};

// The stubs that pass the variant number, as the command table has them.
template <int V>
void SetRegister(CommandContext& c, DtoList& p, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::SetStatusRegister(c, p, d, h, r, V);
}
template <int V>
void QueryEvent(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryStandardEventRegister(c, p, o, d, h, r, V);
}
template <int V>
void QueryCondition(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryConditionRegister(c, p, o, d, h, r, V);
}
template <int V>
void QueryRegister(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) {
  vond::QueryStatusRegister(c, p, o, d, h, r, V);
}

void Log(std::string line) { SessionLog().push_back(std::move(line)); }

std::string Number(const DtoList& parameters) {
  double value = 0;
  parameters.Get(0)->AsNumericDto()->GetDouble(value);
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A logging setting that refuses values above 1E12 with -222.
void LogSetting(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result) {
  const std::string value = Number(parameters);
  if (std::stod(value) > 1e12) {
    result.SetError(-222);
    return;
  }
  Log("set " + Keywords(header) + " " + value);
  result.Reset();
}
void LogCommand(CommandContext&, DtoList&, Driver&, CanonicalHead& header, EeInfo& result) {
  Log("set " + Keywords(header));
  result.Reset();
}
void AnswerIdentity(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  auto* value = new vond::ArbAsciiDto("TAVIK,MZR400A,0,1.0");
  value->MarkTransient();
  responses.Add(value, result);
}
void AnswerOptions(CommandContext&, DtoList&, DtoList& responses, Driver&, CanonicalHead&, EeInfo& result) {
  auto* value = new vond::StringDto("B1", 2, true, true);
  value->MarkTransient();
  responses.Add(value, result);
}

template <int N>
void Couple(EeInfo& result, int run) {
  Log("couple " + std::to_string(N) + "/" + std::to_string(run));
  result.Reset();
}

constexpr uint32_t kSetGrammar = vond::kFlagSetGrammar;
constexpr uint32_t kSet = vond::kFlagSetHandler;
constexpr uint32_t kQuery = vond::kFlagQueryHandler;

struct Command {
  std::string pattern;
  std::vector<RecordSlot> slots;
  vond::CommandRecord record;
};

template <std::size_t... I>
void AddCouplings(std::deque<Command>& table, std::index_sequence<I...>) {
  // ":CPLAA" .. one command per coupling function.
  (table.push_back({std::string(":CPL") + static_cast<char>('A' + I / 26) + static_cast<char>('A' + I % 26),
                    {&LogCommand, &Couple<static_cast<int>(I)>},
                    {kSet | vond::kFlagCoupling, {}}}),
   ...);
}

const std::deque<Command>& Commands() {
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
    };
    AddCouplings(t, std::make_index_sequence<CommandContext::kMaxCoupledCommands + 1>());
    for (Command& command : t) command.record.slots = command.slots;
    return t;
  }();
  return table;
}

}  // namespace

std::vector<std::string>& SessionLog() {
  static std::vector<std::string> log;
  return log;
}

ProcessorSession::ProcessorSession() {
  SessionLog().clear();
  for (const Command& command : Commands()) {
    vond::PtError error;
    tree.AddCommand(command.pattern.c_str(), &command.record, vond::ConflictRule::INHERIT, 1, error);
    EXPECT_FALSE(error.IsError()) << command.pattern;
  }
  context = std::make_unique<CommandContext>(tree, &status);
}

ProcessorSession::~ProcessorSession() = default;

std::string ProcessorSession::Send(const std::string& text) {
  primary.output.clear();
  TextDriver driver(&primary, text);
  context->Run(driver);
  // Markers still pending release the last responses' values.
  vond::DriverMsg pending;
  while (driver.WaitForControlOrMarker(pending)) {
  }
  const std::string& raw = primary.output;
  const std::string escapedEnd = "\\n\\&EOI\n";
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw.compare(i, escapedEnd.size(), escapedEnd) == 0) {
      out += '\n';
      i += escapedEnd.size();
    } else {
      out += raw[i++];
    }
  }
  return out;
}

std::vector<QueuedError> ProcessorSession::Errors() {
  std::vector<QueuedError> errors;
  while (status.ErrorCount() > 0) {
    vond::EeRecord record;
    status.PopError(record, primary);
    const char* detail = record.GetDetail();
    const char* extra = record.GetExtraText();
    errors.push_back({record.GetCode(), detail != nullptr ? detail : "",
                      extra != nullptr ? std::string(extra, static_cast<std::size_t>(record.GetExtraLength())) : ""});
  }
  return errors;
}

std::vector<int> ProcessorSession::ErrorCodes() {
  std::vector<int> codes;
  for (const QueuedError& error : Errors()) codes.push_back(error.code);
  return codes;
}

}  // namespace vondtest
