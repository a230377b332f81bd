// The parameter grammar: the command table's grammar strings, the comma
// rules, optional, repeated and alternative parts, and the syntax text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blockdto.h"
#include "booldto.h"
#include "bufferdriver.h"
#include "chardto.h"
#include "dtolist.h"
#include "dtopool.h"
#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtable.h"
#include "helpbuffer.h"
#include "numericdto.h"
#include "paramgrammar.h"
#include "stringdto.h"
#include "suffixdto.h"

namespace {

using vond::BaseDto;
using vond::DtoList;
using vond::EeInfo;
using vond::ParamGrammar;
using vond::ParamParseState;
using vond::ParamSlot;
using vondtest::Outcome;
using vondtest::ScriptedDevice;

vond::EnumTable& FormatTable() {
  static vond::EnumTable table{{"ASCii", 0}, {"REAL", 1}};
  return table;
}

// Factories as the command table has them.
BaseDto* MakeNumber() { return new vond::NumericDto(0.0, vond::NrfDto::kExponentialFormat); }
BaseDto* MakeHertz() { return new vond::SuffixDto("HZ"); }
BaseDto* MakeDecibel() { return new vond::SuffixDto("DB"); }
BaseDto* MakeString() { return new vond::StringDto(255); }
BaseDto* MakeBool() { return new vond::BoolDto(0); }
BaseDto* MakeFormat() { return new vond::EnumDto(&FormatTable()); }
BaseDto* MakeChar() { return new vond::CharDto(); }

// A value as text: numbers with "%g" (keywords by kind), strings quoted,
// booleans 0/1, enumerations and character data by their text.
std::string Describe(BaseDto* value) {
  if (vond::NumericDto* number = value->AsNumericDto()) {
    if (!number->IsNumber()) {
      std::string kind = "kind";
      kind += std::to_string(number->GetKind());
      return kind;
    }
    double v = 0;
    number->GetDouble(v);
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  if (vond::StringDto* string = value->AsStringDto()) {
    const char* data = nullptr;
    int32_t length = 0;
    string->GetText(data, length);
    std::string quoted = "'";
    quoted.append(data, static_cast<std::size_t>(length));
    quoted += '\'';
    return quoted;
  }
  if (vond::BoolDto* boolean = value->AsBoolDto()) return boolean->GetValue() != 0 ? "1" : "0";
  if (vond::EnumDto* enumeration = value->AsEnumDto()) return enumeration->GetKeyword().Mnemonic();
  if (vond::CharDto* word = value->AsCharDto()) return word->GetText();
  return "?";
}

struct GrammarRun {
  std::string outcome;
  std::string values;  // joined by " "
  int32_t separator;
  std::string rest;
};

GrammarRun Parse(const ParamGrammar& grammar, const std::string& text, vond::DtoPool* pool = nullptr,
          int32_t event = 0) {
  ScriptedDevice driver;
  if (event != 0) driver.FeedEvent(event);
  driver.FeedText(text);
  driver.FeedEvent(vond::DriverMsg::kEnd);
  DtoList bound;
  DtoList params;
  ParamParseState state;
  state.bound = &bound;
  state.pool = pool;
  driver.SkipWhite();
  EeInfo info;
  vond::ParseParameters(grammar, state, driver, params, info);
  GrammarRun run{Outcome(info), "", state.separator, vondtest::Rest(driver)};
  for (int32_t i = 0; i < params.Count(); ++i) {
    if (i > 0) run.values += ' ';
    run.values += Describe(params.Get(i));
  }
  params.Clear();
  bound.ReleaseAll();
  return run;
}

constexpr ParamSlot kNumber[] = {{MakeNumber}};
constexpr ParamSlot kNumberHertz[] = {{MakeNumber}, {MakeHertz}};
constexpr ParamSlot kThreeNumbers[] = {{MakeNumber}, {MakeNumber}, {MakeNumber}};
constexpr ParamSlot kTwoStrings[] = {{MakeString}, {MakeString}};
constexpr ParamSlot kFormatNumber[] = {{MakeFormat}, {MakeNumber}};
constexpr ParamSlot kNumberNumberDecibel[] = {{MakeNumber}, {MakeNumber}, {MakeDecibel}};
constexpr ParamSlot kBoolString[] = {{MakeBool}, {MakeString}};
constexpr ParamSlot kNumberChar[] = {{MakeNumber}, {MakeChar}};
constexpr ParamSlot kTwoNumbers[] = {{MakeNumber}, {MakeNumber}};

TEST(ParseParameters, GrammarsOfTheCommandTable) {
  struct Case {
    ParamGrammar grammar;
    std::string text;
    std::string outcome;
    std::string values;
    std::string rest;
  };
  const Case cases[] = {
      {{"d", kNumber}, "5", "ok", "5", "<2>"},
      {{"d", kNumber}, "5;*CLS", "ok", "5", ";*CLS<2>"},
      {{"d", kNumber}, "5,6", "ok", "5", ",6<2>"},
      {{"d", kNumber}, "5x", "error -121 Unexpected input following numeric data", "", "x<2>"},
      {{"d", kNumber}, "", "mismatch -109 Unexpected termination detected", "", "<2>"},
      {{"d", kNumber}, "@", "error -101 Unexpected character found", "", "@<2>"},
      {{"d", kNumber}, "MAX", "ok", "kind1", "<2>"},
      {{"Od", kNumber}, "", "ok", "", "<2>"},
      {{"Od", kNumber}, "MIN", "ok", "kind0", "<2>"},
      {{"Sdd", kNumberHertz}, "10MHZ", "ok", "1e+07", "<2>"},
      {{"Sdd", kNumberHertz}, "10 khz", "ok", "10000", "<2>"},
      {{"Sdd", kNumberHertz}, "10", "ok", "10", "<2>"},
      {{"Sdd", kNumberHertz}, "DEF", "ok", "kind2", "<2>"},
      {{"Sdd", kNumberHertz}, "10Q", "error -130 Unrecognized suffix", "", "<2>"},
      {{"Sdd", kNumberHertz}, "10HZ X", "error -121 Unexpected input following numeric data", "", "X<2>"},
      {{"Q3ddd", kThreeNumbers}, "1,2,3", "ok", "1 2 3", "<2>"},
      {{"Q3ddd", kThreeNumbers}, "1 , 2 ,\t3", "ok", "1 2 3", "<2>"},
      {{"Q3ddd", kThreeNumbers}, "1,2", "error -109 Comma not found", "1 2", "<2>"},
      {{"Q3ddd", kThreeNumbers}, "1,2,", "error -109 Unexpected termination detected", "1 2", "<2>"},
      {{"Q3ddd", kThreeNumbers}, "", "mismatch -109 Unexpected termination detected", "", "<2>"},
      {{"Q2dd", kTwoStrings}, "'a',\"b\"", "ok", "'a' 'b'", "<2>"},
      {{"Q2dd", kTwoStrings}, "'a' 'b'", "error -151 Unexpected input following string data", "", "'b'<2>"},
      {{"Q2dOd", kFormatNumber}, "ASC", "ok", "ASC", "<2>"},
      {{"Q2dOd", kFormatNumber}, "real,32", "ok", "REAL 32", "<2>"},
      {{"Q2dOd", kFormatNumber}, "REAL,", "ok", "REAL", "<2>"},
      {{"Q2dSdd", kNumberNumberDecibel}, "1,-3DB", "ok", "1 -3", "<2>"},
      {{"Q2dSdd", kNumberNumberDecibel}, "1", "error -109 Comma not found", "1", "<2>"},
  };
  for (const Case& c : cases) {
    const GrammarRun run = Parse(c.grammar, c.text);
    const std::string name = std::string(c.grammar.text) + " with " + c.text;
    EXPECT_EQ(run.outcome, c.outcome) << name;
    EXPECT_EQ(run.values, c.values) << name;
    EXPECT_EQ(run.rest, c.rest) << name;
  }
}

TEST(ParseParameters, TheLastCommaIsLeftToTheProcessor) {
  // An optional value that is absent after a comma: the comma stays taken,
  // which the command processor reports.
  const GrammarRun run = Parse({"Q2dOd", kFormatNumber}, "REAL,");
  EXPECT_EQ(run.outcome, "ok");
  EXPECT_EQ(run.separator, ParamParseState::kCommaTaken);
  EXPECT_EQ(Parse({"Q2dOd", kFormatNumber}, "REAL").separator, ParamParseState::kValueStored);
}

TEST(ParseParameters, AlternativesRepetitionsAndEvents) {
  struct Case {
    ParamGrammar grammar;
    std::string text;
    std::string outcome;
    std::string values;
  };
  const Case cases[] = {
      {{"A2dd", kBoolString}, "ON", "ok", "1"},
      {{"A2dd", kBoolString}, "'on'", "ok", "'on'"},
      {{"A2dd", kBoolString}, "#", "mismatch -104 No Alternate Data Types Succeeded", ""},
      // An error of the first alternative ends the node: MAXI is no number
      // keyword, and the character data that would take it is not tried.
      {{"A2dd", kNumberChar}, "MAXI", "error -120 Unrecognized numeric character data", ""},
      {{"A2dd", kNumberChar}, "'x'", "mismatch -104 No Alternate Data Types Succeeded", ""},
      {{"Rd", kNumber}, "1,2,3", "ok", "1 2 3"},
      {{"Rd", kNumber}, "", "ok", ""},
      {{"Rd", kNumber}, "1,2,", "ok", "1 2"},
      {{"Q2dRd", kTwoNumbers}, "1,2,3,4", "ok", "1 2 3 4"},
      {{"Q2dRd", kTwoNumbers}, "1", "ok", "1"},
  };
  for (const Case& c : cases) {
    const GrammarRun run = Parse(c.grammar, c.text);
    const std::string name = std::string(c.grammar.text) + " with " + c.text;
    EXPECT_EQ(run.outcome, c.outcome) << name;
    EXPECT_EQ(run.values, c.values) << name;
  }
  EXPECT_EQ(Parse({"Q2dd", kTwoNumbers}, "1,2", nullptr, vond::DriverMsg::kDeviceClear).outcome, "event 4");
}

// A shared value that counts how it is bound.
class CountingNumber : public vond::NumericDto {
 public:
  CountingNumber() : NumericDto(0.0, kExponentialFormat) {}
  void BeginRepeat() override { ++begins; }
  void EndRepeat() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

TEST(ParseParameters, ASharedValueIsBoundOnceForARepetition) {
  CountingNumber shared;
  const ParamSlot slots[] = {{nullptr, &shared}};
  ScriptedDevice driver;
  driver.FeedText("1,2,3");
  driver.FeedEvent(vond::DriverMsg::kEnd);
  DtoList bound;
  DtoList params;
  ParamParseState state;
  state.bound = &bound;
  EeInfo info;
  vond::ParseParameters({"Rp", slots}, state, driver, params, info);
  EXPECT_TRUE(info.IsOk());
  ASSERT_EQ(params.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(params.Get(i), &shared);
  EXPECT_EQ(bound.Count(), 1);
  EXPECT_EQ(shared.LockCount(), 1);
  EXPECT_EQ(shared.begins, 1);
  EXPECT_EQ(shared.ends, 1);
  double last = 0;
  shared.GetDouble(last);
  EXPECT_EQ(last, 3);
  params.Clear();
  bound.ReleaseAll();
  EXPECT_EQ(shared.LockCount(), 0);
  EXPECT_FALSE(shared.IsBusy());
}

TEST(ParseParameters, PooledValuesAreReused) {
  const ParamSlot slots[] = {{MakeNumber}, {MakeString}};
  const ParamGrammar grammar{"Q2sd", slots};
  vond::DtoPool pool;
  vond::RegisterPooledValues(grammar, pool);
  ASSERT_EQ(pool.Count(), 1);
  BaseDto* pooled = pool.Get(&slots[0].factory);
  EXPECT_EQ(pooled->GetOwnership(), BaseDto::kPooled);
  for (const char* text : {"1,'a'", "2,'b'"}) {
    const GrammarRun run = Parse(grammar, text, &pool);
    EXPECT_EQ(run.outcome, "ok") << text;
    EXPECT_FALSE(pooled->IsBusy());
  }
  double value = 0;
  pooled->AsNumericDto()->GetDouble(value);
  EXPECT_EQ(value, 2);
  pool.CheckInvariants();
}

BaseDto* MakeBlock() { return new vond::BlockDto(nullptr, 64, true, true); }

// Text held in memory, read through the layered memory driver.
TEST(ParseParameters, FromTextHeldInMemory) {
  const ParamSlot slots[] = {{MakeNumber}, {MakeHertz}, {MakeString}, {MakeBlock}};
  const char text[] = "1.5E3 KHZ , 'it''s',#15hello\n";
  ScriptedDevice primary;
  vond::BufferDriver driver(&primary, text, -1, true, true);
  DtoList bound;
  DtoList params;
  ParamParseState state;
  state.bound = &bound;
  EeInfo info;
  vond::ParseParameters({"Q3Sdddd", slots}, state, driver, params, info);
  EXPECT_EQ(Outcome(info), "ok");
  ASSERT_EQ(params.Count(), 3);
  EXPECT_EQ(Describe(params.Get(0)), "1.5e+06");
  EXPECT_EQ(Describe(params.Get(1)), "'it's'");
  vond::BlockDto* block = params.Get(2)->AsBlockDto();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->GetData()), 5), "hello");
  EXPECT_TRUE(driver.Current().IsTerminator());
  params.Clear();
  bound.ReleaseAll();
}

TEST(WriteParameterSyntax, Table) {
  struct Case {
    ParamGrammar grammar;
    const char* syntax;
  };
  const Case cases[] = {
      {{"d", kNumber}, "<numeric_value>"},
      {{"Od", kNumber}, "[<numeric_value>]"},
      {{"Sdd", kNumberHertz}, "<numeric_value>"},
      {{"Q3ddd", kThreeNumbers}, "<numeric_value>,<numeric_value>,<numeric_value>"},
      {{"Q2dd", kTwoStrings}, "<string>,<string>"},
      {{"Q2dOd", kFormatNumber}, "ASCii|REAL[,<numeric_value>]"},
      {{"Q2dSdd", kNumberNumberDecibel}, "<numeric_value>,<numeric_value>"},
      {{"A2dd", kBoolString}, "<Boolean>|<string>"},
      {{"Rd", kNumber}, "{<numeric_value>}"},
      {{"Q2dRd", kTwoNumbers}, "<numeric_value>{,<numeric_value>}"},
  };
  for (const Case& c : cases) {
    vond::HelpBuffer help;
    ParamParseState state;
    EeInfo info;
    vond::WriteParameterSyntax(c.grammar, state, help, info);
    EXPECT_STREQ(help.Text(), c.syntax) << c.grammar.text;
  }
  const ParamSlot nested[] = {{MakeNumber}, {MakeBool}, {MakeString}};
  vond::HelpBuffer help;
  ParamParseState state;
  EeInfo info;
  vond::WriteParameterSyntax({"Q2dA2dd", nested}, state, help, info);
  EXPECT_STREQ(help.Text(), "<numeric_value>,(<Boolean>|<string>)");
}

}  // namespace
