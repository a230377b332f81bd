// The system command set: the totals of the committed rows, the records
// built from them (flag words, slots, stubs, grammars), the lookup of every
// pattern in every spelling, and the registration's stop at a refusal.
#include "commandtable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commandrows.h"
#include "commandstubs.h"
#include "iab.h"
#include "iotesthelpers.h"
#include "paramcodes.h"
#include "parsetree.h"
#include "pterror.h"

namespace commandstest {
namespace {

using vond::CommandRow;
using vond::QueryStubKind;
using vond::SetStubKind;

bool Has(const char* code) { return code[0] != '\0'; }

TEST(CommandRows, TotalsOfTheCommandSet) {
  const auto rows = vond::CommandRows();
  ASSERT_EQ(rows.size(), 2317u);
  std::set<std::string_view> patterns;
  std::vector<int> rootStarts;
  std::string_view root;
  std::map<int32_t, int> idUses;
  int withId = 0, multiplesOf10 = 0, local = 0, oneSuffix = 0, twoSuffixes = 0, sets = 0, queries = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CommandRow& row = rows[i];
    patterns.insert(row.pattern);
    // Roots: the common commands count as one; others end before the second keyword.
    const std::string_view pattern = row.pattern;
    const std::string_view rowRoot =
        pattern[0] == '*' ? "*" : pattern.substr(0, pattern.find_first_of(":[", pattern[0] == '[' ? 2 : 1));
    if (rowRoot != root) rootStarts.push_back(static_cast<int>(i) + 1);
    root = rowRoot;
    const bool answeredLocally = std::string_view(row.set) == "L" || std::string_view(row.query) == "L";
    local += answeredLocally ? 1 : 0;
    if (row.id != vond::kNoCommandId) {
      EXPECT_FALSE(answeredLocally) << row.pattern;
      ++withId;
      ++idUses[row.id];
      multiplesOf10 += row.id % 10 == 0 ? 1 : 0;
    }
    oneSuffix += row.suffixCount == 1 ? 1 : 0;
    twoSuffixes += row.suffixCount == 2 ? 1 : 0;
    sets += Has(row.set) ? 1 : 0;
    queries += Has(row.query) ? 1 : 0;
  }
  EXPECT_EQ(patterns.size(), 2317u);
  EXPECT_EQ(rootStarts, (std::vector<int>{1, 14, 15, 46, 59, 170, 992, 1187, 1345, 1347, 1350, 1353, 1359, 1361,
                                          1398, 1399, 2245, 2256, 2267, 2280, 2286, 2301, 2317}));
  EXPECT_EQ(std::string_view(rows.front().pattern), "*CAL");
  EXPECT_EQ(std::string_view(rows.back().pattern), ":UNIT:ANGLe");
  EXPECT_EQ(withId, 2294);
  EXPECT_EQ(idUses.size(), 2221u);
  EXPECT_EQ(multiplesOf10, 2124);
  EXPECT_EQ(local, 23);
  EXPECT_EQ(2317 - withId, local);
  // The mark says exactly that another row carries the same identifier.
  int sharedRows = 0;
  std::set<int32_t> sharedIds;
  for (const CommandRow& row : rows) {
    const bool shared = row.id != vond::kNoCommandId && idUses[row.id] > 1;
    EXPECT_EQ(row.sharedId, shared) << row.pattern;
    if (shared) {
      ++sharedRows;
      sharedIds.insert(row.id);
    }
  }
  EXPECT_EQ(sharedIds.size(), 73u);
  EXPECT_EQ(sharedRows, 146);
  EXPECT_EQ(oneSuffix, 95);
  EXPECT_EQ(twoSuffixes, 31);
  EXPECT_EQ(sets, 1925);
  EXPECT_EQ(queries, 1956);
}

// The handler a slot leads to: the stub's kind, or "direct" for a local
// handler.
std::string SetHandlerOf(const vond::RecordSlot& slot) {
  if (std::holds_alternative<vond::CommandSetFn>(slot)) return "direct";
  const auto* binding = std::get<const vond::BoundSetHandler*>(slot);
  return std::to_string(static_cast<int>(reinterpret_cast<const vond::SetStub*>(binding)->kind));
}
std::string QueryHandlerOf(const vond::RecordSlot& slot) {
  if (std::holds_alternative<vond::CommandQueryFn>(slot)) return "direct";
  const auto* binding = std::get<const vond::BoundQueryHandler*>(slot);
  return std::to_string(static_cast<int>(reinterpret_cast<const vond::QueryStub*>(binding)->kind));
}
std::string Kind(SetStubKind kind) { return std::to_string(static_cast<int>(kind)); }
std::string Kind(QueryStubKind kind) { return std::to_string(static_cast<int>(kind)); }

TEST(SystemCommands, HandlerKindsOfEverySlot) {
  std::map<std::string, int> set;
  std::map<std::string, int> query;
  for (const vond::SystemCommand& command : vond::SystemCommands()) {
    const vond::CommandRecord& record = *command.record;
    const std::size_t handlers = record.slots.size();
    if ((record.flags & vond::kFlagQueryHandler) != 0) ++query[QueryHandlerOf(record.slots[handlers - 1])];
    if ((record.flags & vond::kFlagSetHandler) != 0) {
      const bool withQuery = (record.flags & vond::kFlagQueryHandler) != 0;
      ++set[SetHandlerOf(record.slots[handlers - (withQuery ? 2 : 1)])];
    }
  }
  EXPECT_EQ(set, (std::map<std::string, int>{
                     {"direct", 3},
                     {Kind(SetStubKind::kReal), 698},
                     {Kind(SetStubKind::kInteger), 577},
                     {Kind(SetStubKind::kEnum), 337},
                     {Kind(SetStubKind::kBoolean), 253},
                     {Kind(SetStubKind::kString), 43},
                     {Kind(SetStubKind::kStatusRegister), 7},
                     {Kind(SetStubKind::kStringPair), 2},
                     {Kind(SetStubKind::kByteOrder), 1},
                     {Kind(SetStubKind::kDataFormat), 1},
                     {Kind(SetStubKind::kRealBlock), 1},
                     {Kind(SetStubKind::kIntegerRealPair), 1},
                     {Kind(SetStubKind::kStringAndReal), 1},
                 }));
  EXPECT_EQ(query, (std::map<std::string, int>{
                       {"direct", 7},
                       {Kind(QueryStubKind::kReal), 704},
                       {Kind(QueryStubKind::kEnum), 344},
                       {Kind(QueryStubKind::kFetch), 322},
                       {Kind(QueryStubKind::kBoolean), 253},
                       {Kind(QueryStubKind::kIntegers), 245},
                       {Kind(QueryStubKind::kFetchWithEnum), 29},
                       {Kind(QueryStubKind::kString), 15},
                       {Kind(QueryStubKind::kStatusRegister), 9},
                       {Kind(QueryStubKind::kHexIntegers), 6},
                       {Kind(QueryStubKind::kConditionRegister), 3},
                       {Kind(QueryStubKind::kStringList), 3},
                       {Kind(QueryStubKind::kStandardEventRegister), 2},
                       {Kind(QueryStubKind::kArbitraryAscii), 2},
                       {Kind(QueryStubKind::kIntegerBlock), 2},
                       {Kind(QueryStubKind::kFetchWithSuffix), 2},
                       {Kind(QueryStubKind::kIntegersWithParams), 2},
                       {Kind(QueryStubKind::kByteOrder), 1},
                       {Kind(QueryStubKind::kDataFormat), 1},
                       {Kind(QueryStubKind::kRealBlock), 1},
                       {Kind(QueryStubKind::kRealWithInteger), 1},
                       {Kind(QueryStubKind::kRealWithString), 1},
                       {Kind(QueryStubKind::kStringWithString), 1},
                   }));
}

TEST(SystemCommands, FlagWordsFollowFromTheRows) {
  std::map<uint32_t, int> words;
  const auto rows = vond::CommandRows();
  const auto commands = vond::SystemCommands();
  ASSERT_EQ(commands.size(), rows.size());
  std::map<std::string_view, uint32_t> byPattern;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const vond::CommandRecord& record = *commands[i].record;
    EXPECT_EQ(std::string_view(commands[i].pattern), rows[i].pattern);
    EXPECT_EQ(record.flags, vond::CommandFlags(rows[i])) << rows[i].pattern;
    EXPECT_EQ(static_cast<int>(record.slots.size()), vond::RecordSize(record.flags) - 1) << rows[i].pattern;
    EXPECT_TRUE(vond::CommandAttributes::IsWellFormed(record)) << rows[i].pattern;
    // The grammar slots come first, set before query.
    int grammars = Has(rows[i].setParams) + Has(rows[i].queryParams);
    for (int slot = 0; slot < grammars; ++slot) {
      EXPECT_TRUE(std::holds_alternative<const vond::ParamGrammar*>(record.slots[static_cast<std::size_t>(slot)]));
    }
    if (Has(rows[i].setParams)) {
      EXPECT_EQ(std::get<const vond::ParamGrammar*>(record.slots[0]), vond::FindParamGrammar(rows[i].setParams));
    }
    ++words[record.flags];
    byPattern[rows[i].pattern] = record.flags;
  }
  EXPECT_EQ(words, (std::map<uint32_t, int>{{0x3002e, 918},
                                            {0x3002a, 598},
                                            {0x30028, 7},
                                            {0x5002e, 15},
                                            {0x5002a, 26},
                                            {0x5000a, 31},
                                            {0x50008, 330},
                                            {0x50024, 31},
                                            {0x50020, 361}}));
  const std::map<std::string_view, uint32_t> samples = {
      {"*IDN", 0x50020},
      {"*RST", 0x50008},
      {":MMEMory:DELete", 0x5000a},
      {"*OPC", 0x30028},
      {":CALibration:FLATness:IF", 0x30028},
      {"*ESE", 0x3002a},
      {":TRIGger[:SEQuence]:LEVel:IQFRequency", 0x3002e},
      {":TRIGger[:SEQuence]:OPOSition", 0x50024},
      {":DISPlay[:VIEW]:BRIGhtness", 0x5002e},
      {":PROGram[:SELected]:STRing", 0x5002e},
      {":TRACe2:AVERage:COUNt", 0x5002e},
      {":FORMat[:DATA]", 0x5002a},
      {":DATA2:MODE", 0x5002a},
      {":TRACe2:KELM:FREeze", 0x3002a},
      {":DATA2:KELM:DOT:PERSistent", 0x3002a},
      {":FORMat:BORDer", 0x3002a},
      {":UNIT:ANGLe", 0x3002a},
  };
  for (const auto& [pattern, flags] : samples) EXPECT_EQ(byPattern.at(pattern), flags) << pattern;
}

// The grammar records behind the slots: the single-parameter records are
// shared per code, every other record belongs to one command direction.
TEST(SystemCommands, GrammarRecordsAndUnitLists) {
  int setSlots = 0, querySlots = 0;
  std::set<std::string> sharedCodes;
  int ownRecords = 0;
  std::map<std::string, int> byText;
  std::map<std::string, int> unitCodes;
  for (const CommandRow& row : vond::CommandRows()) {
    for (const bool setForm : {true, false}) {
      const char* code = setForm ? row.setParams : row.queryParams;
      if (!Has(code)) continue;
      (setForm ? setSlots : querySlots) += 1;
      const vond::ParamGrammar* grammar = vond::FindParamGrammar(code);
      ASSERT_NE(grammar, nullptr) << row.pattern << " " << code;
      const std::string text = grammar->text;
      if (text == "d") {
        if (sharedCodes.insert(code).second) ++byText[text];
      } else {
        ++ownRecords;
        ++byText[text];
      }
      if (text == "Sdd") ++unitCodes[code];
    }
  }
  EXPECT_EQ(setSlots, 1588);
  EXPECT_EQ(querySlots, 964);
  EXPECT_EQ(static_cast<int>(sharedCodes.size()) + ownRecords, 1676);
  EXPECT_EQ(byText, (std::map<std::string, int>{
                        {"d", 174}, {"Od", 930}, {"Sdd", 559}, {"Q3ddd", 8}, {"Q2dd", 3}, {"Q2dOd", 1}, {"Q2dSdd", 1}}));
  EXPECT_EQ(unitCodes, (std::map<std::string, int>{{"N(HZ)", 180},
                                                   {"N(DB)", 98},
                                                   {"N(S)", 63},
                                                   {"N(DBM)", 61},
                                                   {"N(DB|DBM|V|PCT|HZ|DEG)", 54},
                                                   {"N(S|HZ)", 50},
                                                   {"N(PCT)", 36},
                                                   {"N(DB|DBM)", 13},
                                                   {"N(W)", 2},
                                                   {"N(SPS)", 1},
                                                   {"N(V)", 1}}));
}

// One keyword of a pattern as written, and whether it is optional.
struct PatternKeyword {
  std::string text;
  bool optional;
};

std::vector<PatternKeyword> KeywordsOf(std::string_view pattern) {
  std::vector<PatternKeyword> keywords;
  if (pattern[0] == '*') return {{std::string(pattern), false}};
  std::size_t at = 0;
  while (at < pattern.size()) {
    const bool optional = pattern[at] == '[';
    at += optional ? 2 : 1;
    const std::size_t end = pattern.find_first_of(":[]", at);
    keywords.push_back({std::string(pattern.substr(at, end - at)), optional});
    at = end == std::string_view::npos ? pattern.size() : end + (optional ? 1 : 0);
  }
  return keywords;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The capitals, digits and "_" before the first small letter, and the
// suffix digits that end a keyword with small letters: "DLR5_3gpp" gives
// "DLR5_3", "MARKer2" gives "MARK2".
std::string ShortForm(const std::string& keyword) {
  std::size_t small = 0;
  while (small < keyword.size() && !std::islower(static_cast<unsigned char>(keyword[small]))) ++small;
  if (small == keyword.size()) return keyword;
  std::size_t digits = keyword.size();
  while (digits > small && std::isdigit(static_cast<unsigned char>(keyword[digits - 1]))) --digits;
  return keyword.substr(0, small) + keyword.substr(digits);
}

// The keyword has small letters and its short form ends in a digit.
bool ShortFormEndsInDigit(const std::string& keyword) {
  std::size_t small = 0;
  while (small < keyword.size() && !std::islower(static_cast<unsigned char>(keyword[small]))) ++small;
  return small > 0 && small < keyword.size() && std::isdigit(static_cast<unsigned char>(keyword[small - 1]));
}

enum class Spelling { kLong, kShort, kWithoutOptional };

std::string Typed(std::string_view pattern, Spelling spelling) {
  std::string typed;
  for (const PatternKeyword& keyword : KeywordsOf(pattern)) {
    if (keyword.optional && spelling == Spelling::kWithoutOptional) continue;
    if (keyword.text[0] != '*') typed += ':';
    typed += spelling == Spelling::kShort ? ShortForm(keyword.text) : Upper(keyword.text);
  }
  return typed;
}

const vond::CommandRecord* Found(vond::ParseTree& tree, const std::string& typed) {
  vond::ParseNode* node = tree.Find(vondtest::Scan(typed.c_str()));
  if (node == nullptr || node->DefaultCommand() == nullptr) return nullptr;
  vond::CommandAttributes* command = node->DefaultCommand()->AsCommand();
  return command != nullptr ? &command->Record() : nullptr;
}

TEST(SystemCommands, EveryPatternFindsItsRecordInEverySpelling) {
  vond::ParseTree tree;
  vond::PtError error;
  vond::RegisterSystemCommands(tree, 1, error);
  ASSERT_FALSE(error.IsError());
  int digitShortForms = 0;
  for (const vond::SystemCommand& command : vond::SystemCommands()) {
    bool endsInDigit = false;
    for (const PatternKeyword& keyword : KeywordsOf(command.pattern)) endsInDigit |= ShortFormEndsInDigit(keyword.text);
    digitShortForms += endsInDigit ? 1 : 0;
    for (Spelling spelling : {Spelling::kLong, Spelling::kShort, Spelling::kWithoutOptional}) {
      const std::string typed = Typed(command.pattern, spelling);
      EXPECT_EQ(Found(tree, typed), command.record) << command.pattern << " typed " << typed;
    }
  }
  // Patterns with a keyword whose short form ends in a digit of the
  // mnemonic (not a suffix), such as "DLR5_3gpp".
  EXPECT_EQ(digitShortForms, 249);
}

TEST(SystemCommands, RegistrationStopsAtTheFirstRefusalAndKeepsWhatItAdded) {
  const auto commands = vond::SystemCommands();
  for (std::size_t refused : {std::size_t{0}, std::size_t{169}, commands.size() - 1}) {
    vond::ParseTree tree;
    // The refused entry's header is taken already by a command of package 1.
    vond::PtError seeded;
    tree.AddCommand(commands[refused].pattern, commands[(refused + 1) % commands.size()].record,
                    vond::ConflictRule::INHERIT, 1, seeded);
    ASSERT_FALSE(seeded.IsError());
    vond::PtError error;
    vond::RegisterSystemCommands(tree, 1, error);
    ASSERT_TRUE(error.IsError());
    char text[vond::PtError::kTextBufferSize];
    EXPECT_NE(std::string(error.GetText(text, sizeof text)).find(std::string(" - In Package 1,  at  ") +
                                                                  commands[refused].pattern),
              std::string::npos);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string typed = Typed(commands[i].pattern, Spelling::kLong);
      const bool added = Found(tree, typed) == commands[i].record;
      EXPECT_EQ(added, i < refused) << commands[i].pattern;
    }
  }
}

}  // namespace
}  // namespace commandstest
