// Registration refuses what would fault at the first message that uses it:
// records whose slots do not match their flag word, and parameter grammars
// that are malformed or whose slots do not match their letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arbasciidto.h"
#include "commandtesthelpers.h"
#include "numericdto.h"
#include "paramgrammar.h"
#include "parsetree.h"
#include "pterror.h"
#include "stringdto.h"
#include "suffixdto.h"
#include "treetesthelpers.h"

namespace {

using vond::BaseDto;
using vond::CommandRecord;
using vond::ParamGrammar;
using vond::ParamSlot;
using vond::PtError;
using vondtest::TestRecord;

// The factories hand out a new object on each call and keep no pointer to it, so it belongs to the
// caller.
BaseDto* MakeNumber() { return new vond::NumericDto(); }
BaseDto* MakeUnit() { return new vond::SuffixDto("HZ"); }
BaseDto* MakeString() { return new vond::StringDto(255); }
// A type that letter d must refuse, although the factory itself works.
BaseDto* MakeAnswerOnly() { return new vond::ArbAsciiDto("x"); }
// A factory that is present but yields no object; registration has to call it to notice.
BaseDto* MakeNothing() { return nullptr; }

// Serves only as the address of a set handler: the tests here register commands but run none.
void SetNothing(vond::CommandContext&, vond::DtoList&, vond::Driver&, vond::CanonicalHead&, vond::EeInfo& result) {
  result.Reset();
}

// Registers one set command with that grammar; answers the code and text.
std::pair<int, std::string> Register(const ParamGrammar& grammar) {
  // The slots stand in the order that the two flags of the record call for, the grammar before its
  // handler.
  const vond::RecordSlot slots[] = {&grammar, &SetNothing};
  const CommandRecord record{vond::kFlagSetGrammar | vond::kFlagSetHandler, slots};
  // The tree is declared after the slots and the record, so it is destroyed before them and cannot
  // outlive what it was given.
  vond::ParseTree tree;
  PtError error;
  tree.AddCommand(":TEST:X", &record, vond::ConflictRule::INHERIT, 1, error);
  char text[PtError::kTextBufferSize];
  const int code = error.GetCode();
  const std::string message = error.IsError() ? error.GetText(text, sizeof text) : "";
  if (error.IsError()) {
    // A refused command must leave nothing behind in the tree, or a later message could still
    // reach it.
    EXPECT_EQ(tree.Find(vondtest::Scan(":TEST:X")), nullptr) << grammar.text << ": nothing is registered";
  }
  return {code, message};
}

TEST(Registration, RefusesMalformedParameterGrammars) {
  // Shared objects go into the second member of a slot in place of a factory. They are static and
  // so outlive every tree that is given them.
  static vond::NumericDto sharedNumber;
  static vond::StringDto sharedString(8);
  const ParamSlot one[] = {{&MakeNumber, nullptr}};
  const ParamSlot two[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
  const ParamSlot three[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
  const ParamSlot withUnit[] = {{&MakeNumber, nullptr}, {&MakeUnit, nullptr}};
  const ParamSlot numberThenUnit[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}, {&MakeUnit, nullptr}};
  const ParamSlot stringWithUnit[] = {{&MakeString, nullptr}, {&MakeUnit, nullptr}};
  const ParamSlot numberNoUnit[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
  const ParamSlot noFactory[] = {{nullptr, nullptr}};
  const ParamSlot noProduct[] = {{&MakeNothing, nullptr}};
  const ParamSlot answerOnly[] = {{&MakeAnswerOnly, nullptr}};
  const ParamSlot shared[] = {{nullptr, &sharedNumber}};
  const ParamSlot sharedStringWithUnit[] = {{nullptr, &sharedString}, {&MakeUnit, nullptr}};
  struct Row {
    ParamGrammar grammar;
    int code;
  };
  // The number after Q counts parameters, not slots: Q2dSdd has two parameters, d and Sdd, but
  // needs three slots, because S covers a number and its unit. The letter p takes a shared object
  // and refuses a factory. The second half of the rows breaks either the string or the match
  // between letters and slots, with the other part mostly left valid.
  const Row rows[] = {
      // The grammars of the command table are accepted.
      {{"d", one}, 0},
      {{"Od", one}, 0},
      {{"Sdd", withUnit}, 0},
      {{"Q3ddd", three}, 0},
      {{"Q2dd", two}, 0},
      {{"Q2dOd", two}, 0},
      {{"Q2dSdd", numberThenUnit}, 0},
      {{"p", shared}, 0},
      {{"A2dRs", two}, 0},
      // Malformed strings.
      {{"Q2dX", two}, PtError::kIllegalParameterGrammar},
      {{"", {}}, PtError::kIllegalParameterGrammar},
      {{"dd", two}, PtError::kIllegalParameterGrammar},
      {{"Q0", {}}, PtError::kIllegalParameterGrammar},
      {{"Q", {}}, PtError::kIllegalParameterGrammar},
      {{"Q3dd", two}, PtError::kIllegalParameterGrammar},
      {{"O", {}}, PtError::kIllegalParameterGrammar},
      {{"SOdd", withUnit}, PtError::kIllegalParameterGrammar},
      {{nullptr, one}, PtError::kIllegalParameterGrammar},
      // Slots that do not match the letters.
      {{"d", {}}, PtError::kIllegalParameterGrammar},
      {{"d", two}, PtError::kIllegalParameterGrammar},
      {{"Q2dd", one}, PtError::kIllegalParameterGrammar},
      {{"d", noFactory}, PtError::kIllegalParameterGrammar},
      {{"s", noFactory}, PtError::kIllegalParameterGrammar},
      {{"d", noProduct}, PtError::kIllegalParameterGrammar},
      {{"p", one}, PtError::kIllegalParameterGrammar},
      {{"d", answerOnly}, PtError::kIllegalParameterGrammar},
      {{"Sdd", numberNoUnit}, PtError::kIllegalParameterGrammar},
      {{"Sdd", stringWithUnit}, PtError::kIllegalParameterGrammar},
      {{"Spd", sharedStringWithUnit}, PtError::kIllegalParameterGrammar},
  };
  for (const Row& row : rows) {
    // Register builds a new tree for each row, so no row can conflict with the command of another.
    const auto [code, text] = Register(row.grammar);
    // One row has a null text, which must not be streamed as a C string.
    const char* shown = row.grammar.text != nullptr ? row.grammar.text : "(null)";
    EXPECT_EQ(code, row.code) << shown;
    if (row.code != 0) {
      // The detail names the package number and the header given to AddCommand, and the comparison
      // covers its blanks too.
      EXPECT_EQ(text, "Illegal parameter grammar - In Package 1,  at  :TEST:X\n") << shown;
    }
  }
}

TEST(Registration, RefusesRecordsThatDoNotMatchTheirFlags) {
  struct Row {
    const char* name;
    uint32_t flags;
    void (*change)(TestRecord&);
  };
  // SetSlot is given the bit number of a flag, not a position: 0x28 is bits 3 and 5, and 0x2a adds
  // bit 1. Rows with a change damage one slot of a matching record, while rows without one are
  // refused for the flag word alone.
  const Row rows[] = {
      {"no flags", 0, nullptr},
      {"missing slot", 0x28, [](TestRecord& r) { r.DropLastSlot(); }},
      {"null handler", 0x28, [](TestRecord& r) { r.SetSlot(5, static_cast<vond::CommandQueryFn>(nullptr)); }},
      {"grammar for a handler", 0x28, [](TestRecord& r) { r.SetSlot(3, vondtest::TestGrammar(0)); }},
      {"handler for a grammar", 0x2a,
       [](TestRecord& r) { r.SetSlot(1, static_cast<vond::CommandSetFn>(&SetNothing)); }},
      {"bit 0", 0x29, nullptr},
      {"bit 20", 0x28 | (1u << 20), nullptr},
      {"coupled sync point", 0x4088, nullptr},
  };
  for (const Row& row : rows) {
    // The record starts out with slots built for the row's flags, so that the change applied next
    // is the only mismatch.
    TestRecord record(row.flags, 0);
    if (row.change != nullptr) row.change(record);
    vond::ParseTree tree;
    PtError error;
    tree.AddCommand(":TEST:X", record.Get(), vond::ConflictRule::INHERIT, 1, error);
    EXPECT_EQ(error.GetCode(), PtError::kIllegalCommandRecord) << row.name;
    char text[PtError::kTextBufferSize];
    EXPECT_STREQ(error.GetText(text, sizeof text), "Illegal command record - In Package 1,  at  :TEST:X\n")
        << row.name;
  }
  vond::ParseTree tree;
  PtError error;
  // A null record pointer is answered with the same code as a bad record.
  tree.AddCommand(":TEST:X", nullptr, vond::ConflictRule::INHERIT, 1, error);
  EXPECT_EQ(error.GetCode(), PtError::kIllegalCommandRecord) << "no record";
}

}  // namespace
