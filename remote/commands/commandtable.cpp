#include "commandtable.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "assertfailed.h"
#include "commandentry.h"
#include "commandrows.h"
#include "commandstubs.h"
#include "localcommands.h"
#include "paramcodes.h"
#include "parsetree.h"
#include "pterror.h"

namespace vond {
namespace {

constexpr int32_t kByteOrderTable = 124;
constexpr int32_t kDataFormatTable = 130;
constexpr std::string_view kLocal = "L";

// Settings with both directions whose learn attribute follows the default
// rule; so do the settings under :TRACe2 and :DATA2 that take no boolean.
constexpr std::string_view kDefaultLearnSettings[] = {
    ":DISPlay[:VIEW]:BRIGhtness",
    ":DISPlay[:VIEW]:FORMat",
    ":DISPlay:OVIew:FORMat",
    ":FORMat[:DATA]",
    ":INSTrument[:SELect]",
    "[:SENSe]:FREQuency:CTABle[:SELect]",
    "[:SENSe]:CORRection:DATA",
    "[:SENSe]:FLCDma2k:MACCuracy:RCONfig",
    "[:SENSe]:FLCDma2k:CDPower:RCONfig",
    "[:SENSe]:FLCDma2k:PCCHannel:RCONfig",
    "[:SENSe]:RLCDma2k:MACCuracy:RCONfig",
    "[:SENSe]:RLCDma2k:CDPower:RCONfig",
    "[:SENSe]:RLCDma2k:PCCHannel:RCONfig",
    "[:SENSe]:RFID:MODulation:STANdard",
    "[:SENSe]:RFID:MODulation:FORMat",
    "[:SENSe]:RFID:MODulation:DECode",
    ":PROGram[:SELected]:NAME",
    ":PROGram[:SELected]:NUMBer",
    ":PROGram[:SELected]:STRing",
};

bool LearnFollowsDefault(const CommandRow& row) {
  const std::string_view pattern = row.pattern;
  if ((pattern.starts_with(":TRACe2") || pattern.starts_with(":DATA2")) && std::string_view(row.set) != "B") {
    return true;
  }
  return std::ranges::find(kDefaultLearnSettings, pattern) != std::end(kDefaultLearnSettings);
}

// The handlers of the commands answered in the server, by pattern.
struct LocalSetHandler {
  std::string_view pattern;
  CommandSetFn handler;
};
constexpr LocalSetHandler kLocalSetHandlers[] = {
    {"*CLS", &ClearStatus},
    {"*ESE", &SetEventStatusEnable},
    {":STATus:PRESet", &PresetStatus},
};

struct LocalQueryHandler {
  std::string_view pattern;
  CommandQueryFn handler;
};
constexpr LocalQueryHandler kLocalQueryHandlers[] = {
    {"*TST", &QuerySelfTest},
    {":SYSTem:ERRor:ALL", &QueryAllErrors},
    {":SYSTem:ERRor:CODE:ALL", &QueryAllErrorCodes},
    {":SYSTem:ERRor:CODE[:NEXT]", &QueryNextErrorCode},
    {":SYSTem:ERRor:COUNt", &QueryErrorCount},
    {":SYSTem:ERRor[:NEXT]", &QueryNextError},
    {":SYSTem:VERSion", &QuerySystemVersion},
};

// The register selectors of the status-register stubs.
struct RegisterSetting {
  std::string_view pattern;
  int32_t selector;
};
constexpr RegisterSetting kRegisterSettings[] = {
    {"*SRE", 0},
    {":STATus:OPERation:ENABle", 1},
    {":STATus:QUEStionable:ENABle", 2},
    {":STATus:OPERation:PTRansition", 3},
    {":STATus:QUEStionable:PTRansition", 4},
    {":STATus:OPERation:NTRansition", 5},
    {":STATus:QUEStionable:NTRansition", 6},
};

struct RegisterQuery {
  std::string_view pattern;
  QueryStubKind kind;
  int32_t selector;
};
constexpr RegisterQuery kRegisterQueries[] = {
    {"*ESE", QueryStubKind::kStandardEventRegister, 0},
    {"*ESR", QueryStubKind::kStandardEventRegister, 1},
    {"*STB", QueryStubKind::kConditionRegister, 0},
    {":STATus:OPERation:CONDition", QueryStubKind::kConditionRegister, 1},
    {":STATus:QUEStionable:CONDition", QueryStubKind::kConditionRegister, 2},
    {"*SRE", QueryStubKind::kStatusRegister, 0},
    {":STATus:OPERation:ENABle", QueryStubKind::kStatusRegister, 1},
    {":STATus:QUEStionable:ENABle", QueryStubKind::kStatusRegister, 2},
    {":STATus:OPERation:PTRansition", QueryStubKind::kStatusRegister, 3},
    {":STATus:QUEStionable:PTRansition", QueryStubKind::kStatusRegister, 4},
    {":STATus:OPERation:NTRansition", QueryStubKind::kStatusRegister, 5},
    {":STATus:QUEStionable:NTRansition", QueryStubKind::kStatusRegister, 6},
    {":STATus:OPERation[:EVENt]", QueryStubKind::kStatusRegister, 7},
    {":STATus:QUEStionable[:EVENt]", QueryStubKind::kStatusRegister, 8},
};

// The forwarded handler kinds by listing code; value is the answer count or
// the FETCh/READ flag where the kind takes one.
struct SetCode {
  std::string_view code;
  SetStubKind kind;
};
constexpr SetCode kSetCodes[] = {
    {"I", SetStubKind::kInteger},        {"R", SetStubKind::kReal},
    {"B", SetStubKind::kBoolean},        {"T", SetStubKind::kString},
    {"TT", SetStubKind::kStringPair},    {"TR", SetStubKind::kStringAndReal},
    {"IR", SetStubKind::kIntegerRealPair}, {"RK", SetStubKind::kRealBlock},
    {"BORD", SetStubKind::kByteOrder},   {"DFMT", SetStubKind::kDataFormat},
};

struct QueryCode {
  std::string_view code;
  QueryStubKind kind;
  int32_t value;
};
constexpr QueryCode kQueryCodes[] = {
    {"I", QueryStubKind::kIntegers, 1},
    {"I3", QueryStubKind::kIntegers, 3},
    {"IP", QueryStubKind::kIntegersWithParams, 1},
    {"H3", QueryStubKind::kHexIntegers, 3},
    {"R", QueryStubKind::kReal, 0},
    {"B", QueryStubKind::kBoolean, 0},
    {"T", QueryStubKind::kString, 0},
    {"A", QueryStubKind::kArbitraryAscii, 0},
    {"TL", QueryStubKind::kStringList, 0},
    {"R(T)", QueryStubKind::kRealWithString, 0},
    {"T(T)", QueryStubKind::kStringWithString, 0},
    {"R(N)", QueryStubKind::kRealWithInteger, 0},
    {"RK", QueryStubKind::kRealBlock, 0},
    {"IK", QueryStubKind::kIntegerBlock, 0},
    {"F0", QueryStubKind::kFetch, 0},
    {"F1", QueryStubKind::kFetch, 1},
    {"FE0", QueryStubKind::kFetchWithEnum, 0},
    {"FE1", QueryStubKind::kFetchWithEnum, 1},
    {"FS", QueryStubKind::kFetchWithSuffix, 0},
    {"BORD", QueryStubKind::kByteOrder, 0},
    {"DFMT", QueryStubKind::kDataFormat, 0},
};

// The entry of table whose code or pattern is key; a row naming none is an
// internal fault of the committed rows.
template <typename Entry, std::size_t N, typename Key>
const Entry& Lookup(const Entry (&table)[N], Key Entry::*field, std::string_view key) {
  const Entry* found = std::ranges::find(table, key, field);
  VOND_ASSERT(found != std::end(table));
  return *found;
}

// The table a stub passes: the enumeration of the code, or the one its kind
// always uses.
int32_t SetTable(SetStubKind kind, std::string_view code) {
  if (kind == SetStubKind::kByteOrder) return kByteOrderTable;
  if (kind == SetStubKind::kDataFormat) return kDataFormatTable;
  return EnumCodeLabel(code);
}

int32_t QueryTable(QueryStubKind kind, const CommandRow& row) {
  if (kind == QueryStubKind::kByteOrder) return kByteOrderTable;
  if (kind == QueryStubKind::kDataFormat) return kDataFormatTable;
  if (kind == QueryStubKind::kFetchWithEnum) return EnumCodeLabel(row.queryParams);
  return EnumCodeLabel(row.query);
}

// The records, slots and stubs of every row. Sized before the first element
// is made, so the pointers handed to slots and records stay valid.
class SystemCommandTable {
 public:
  SystemCommandTable() {
    const std::span<const CommandRow> rows = CommandRows();
    setStubs_.reserve(rows.size());
    queryStubs_.reserve(rows.size());
    slots_.reserve(rows.size() * 4);
    records_.reserve(rows.size());
    commands_.reserve(rows.size());
    for (const CommandRow& row : rows) Add(row);
  }

  std::span<const SystemCommand> Commands() const { return commands_; }

 private:
  void Add(const CommandRow& row) {
    const std::size_t first = slots_.size();
    if (row.setParams[0] != '\0') slots_.emplace_back(std::in_place_type<const ParamGrammar*>, Grammar(row.setParams));
    if (row.queryParams[0] != '\0') {
      slots_.emplace_back(std::in_place_type<const ParamGrammar*>, Grammar(row.queryParams));
    }
    if (row.set[0] != '\0') slots_.push_back(SetHandler(row));
    if (row.query[0] != '\0') slots_.push_back(QueryHandler(row));
    records_.push_back({CommandFlags(row), std::span<const RecordSlot>(slots_.data() + first, slots_.size() - first)});
    commands_.push_back({row.pattern, &records_.back()});
  }

  static const ParamGrammar* Grammar(const char* code) {
    const ParamGrammar* grammar = FindParamGrammar(code);
    VOND_ASSERT(grammar != nullptr);
    return grammar;
  }

  RecordSlot SetHandler(const CommandRow& row) {
    if (row.set == kLocal) {
      const auto* local = std::ranges::find(kLocalSetHandlers, row.pattern, &LocalSetHandler::pattern);
      if (local != std::end(kLocalSetHandlers)) return RecordSlot(std::in_place_type<CommandSetFn>, local->handler);
      const RegisterSetting& setting = Lookup(kRegisterSettings, &RegisterSetting::pattern, row.pattern);
      return AddSetStub(SetStubKind::kStatusRegister, {.value = setting.selector});
    }
    const SetStubKind kind = EnumCodeLabel(row.set) != 0 ? SetStubKind::kEnum
                                                          : Lookup(kSetCodes, &SetCode::code, row.set).kind;
    return AddSetStub(kind, {row.id, row.suffixCount, SetTable(kind, row.set), 0});
  }

  RecordSlot QueryHandler(const CommandRow& row) {
    if (row.query == kLocal) {
      const auto* local = std::ranges::find(kLocalQueryHandlers, row.pattern, &LocalQueryHandler::pattern);
      if (local != std::end(kLocalQueryHandlers)) {
        return RecordSlot(std::in_place_type<CommandQueryFn>, local->handler);
      }
      const RegisterQuery& query = Lookup(kRegisterQueries, &RegisterQuery::pattern, row.pattern);
      return AddQueryStub(query.kind, {.value = query.selector});
    }
    if (EnumCodeLabel(row.query) != 0) {
      return AddQueryStub(QueryStubKind::kEnum, {row.id, row.suffixCount, EnumCodeLabel(row.query), 0});
    }
    const QueryCode& code = Lookup(kQueryCodes, &QueryCode::code, row.query);
    return AddQueryStub(code.kind, {row.id, row.suffixCount, QueryTable(code.kind, row), code.value});
  }

  RecordSlot AddSetStub(SetStubKind kind, StubConstants constants) {
    VOND_ASSERT(setStubs_.size() < setStubs_.capacity());
    setStubs_.push_back(MakeSetStub(kind, constants));
    return RecordSlot(std::in_place_type<const BoundSetHandler*>, &setStubs_.back().binding);
  }

  RecordSlot AddQueryStub(QueryStubKind kind, StubConstants constants) {
    VOND_ASSERT(queryStubs_.size() < queryStubs_.capacity());
    queryStubs_.push_back(MakeQueryStub(kind, constants));
    return RecordSlot(std::in_place_type<const BoundQueryHandler*>, &queryStubs_.back().binding);
  }

  std::vector<SetStub> setStubs_;
  std::vector<QueryStub> queryStubs_;
  std::vector<RecordSlot> slots_;
  std::vector<CommandRecord> records_;
  std::vector<SystemCommand> commands_;
};

}  // namespace

uint32_t CommandFlags(const CommandRow& row) {
  const bool set = row.set[0] != '\0';
  const bool query = row.query[0] != '\0';
  uint32_t flags = kFlagBranchValue;
  if (row.setParams[0] != '\0') flags |= kFlagSetGrammar;
  if (row.queryParams[0] != '\0') flags |= kFlagQueryGrammar;
  if (set) flags |= kFlagSetHandler;
  if (query) flags |= kFlagQueryHandler;
  flags |= set && query && !LearnFollowsDefault(row) ? kFlagLearnFixed : kFlagLearnValue;
  return flags;
}

std::span<const SystemCommand> SystemCommands() {
  static const SystemCommandTable table;
  return table.Commands();
}

void RegisterSystemCommands(ParseTree& tree, int packageId, PtError& error) {
  for (const SystemCommand& command : SystemCommands()) {
    tree.AddCommand(command.pattern, command.record, ConflictRule::INHERIT, packageId, error);
    if (error.IsError()) return;
  }
}

}  // namespace vond
