// The parameter codes of the command listings and the grammar records they
// stand for; the grammars the table relies on, parsed as a controller types
// their parameters.
#include "paramcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "blockdto.h"
#include "dtolist.h"
#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtable.h"
#include "enumtables.h"
#include "numericdto.h"
#include "scripteddevice.h"
#include "stringdto.h"
#include "suffixdto.h"

namespace {

// What a factory makes, told by the object: "number", "nan", "bool",
// "string255", "block98304", "E<label>" or "unit <names joined by |>".
std::string Describe(vond::ParamFactory factory) {
  std::unique_ptr<vond::BaseDto> value(factory());
  if (vond::NumericDto* number = value->AsNumericDto()) return number->IsNan() ? "nan" : "number";
  if (value->AsBoolDto() != nullptr) return "bool";
  if (vond::StringDto* text = value->AsStringDto()) return "string" + std::to_string(text->GetCapacity());
  if (vond::BlockDto* block = value->AsBlockDto()) return "block" + std::to_string(block->GetCapacity());
  if (vond::EnumDto* word = value->AsEnumDto()) {
    for (int32_t label = 1; label <= 174; ++label) {
      if (&word->GetTable() == &vond::EnumTableAt(label)) return "E" + std::to_string(label);
    }
  }
  if (vond::SuffixDto* unit = value->AsSuffixDto()) {
    std::string names = "unit ";
    for (int32_t i = 0; i < unit->UnitCount(); ++i) names += (i > 0 ? "|" : "") + std::string(unit->UnitName(i));
    return names;
  }
  return "?";
}

// The grammar text and its factories, joined by " ".
std::string Describe(const vond::ParamGrammar& grammar) {
  std::string text = grammar.text;
  for (const vond::ParamSlot& slot : grammar.slots) text += " " + Describe(slot.factory);
  return text;
}

TEST(ParamCodes, EveryKindOfCodeFindsItsRecord) {
  struct Case {
    const char* code;
    const char* record;
  };
  const Case cases[] = {
      {"N", "d number"},
      {"N0", "d nan"},
      {"B", "d bool"},
      {"T", "d string255"},
      {"K", "d block98304"},
      {"E1", "d E1"},
      {"E100", "d E100"},
      {"E174", "d E174"},
      {"E130", "d E130"},
      {"[N]", "Od number"},
      {"N(HZ)", "Sdd number unit HZ"},
      {"N(S|HZ)", "Sdd number unit S|HZ"},
      {"N(DB|DBM|V|PCT|HZ|DEG)", "Sdd number unit DB|DBM|V|PCT|HZ|DEG"},
      {"N(V)", "Sdd number unit V"},
      {"N(SPS)", "Sdd number unit SPS"},
      {"N,N,N", "Q3ddd number number number"},
      {"T,T", "Q2dd string255 string255"},
      {"T,N", "Q2dd string255 number"},
      {"E130,[N]", "Q2dOd E130 number"},
      {"N,N(DB)", "Q2dSdd number number unit DB"},
  };
  for (const Case& c : cases) {
    const vond::ParamGrammar* grammar = vond::FindParamGrammar(c.code);
    ASSERT_NE(grammar, nullptr) << c.code;
    EXPECT_EQ(Describe(*grammar), c.record) << c.code;
    EXPECT_EQ(vond::FindParamGrammar(c.code), grammar) << "one record per code";
  }
}

TEST(ParamCodes, EveryTableWithAFactoryAndEveryUnitListHasARecord) {
  int32_t tables = 0;
  for (int32_t label = 1; label <= 174; ++label) {
    const vond::ParamGrammar* grammar = vond::FindParamGrammar("E" + std::to_string(label));
    if (grammar == nullptr) continue;
    ++tables;
    EXPECT_EQ(Describe(*grammar), "d E" + std::to_string(label));
  }
  EXPECT_EQ(tables, 170);
  for (const char* units : {"HZ", "DB", "S", "DBM", "PCT", "DB|DBM", "W"}) {
    const std::string code = std::string("N(") + units + ")";
    const vond::ParamGrammar* grammar = vond::FindParamGrammar(code);
    ASSERT_NE(grammar, nullptr) << code;
    EXPECT_EQ(Describe(*grammar), std::string("Sdd number unit ") + units);
  }
}

TEST(ParamCodes, OtherCodesFindNothing) {
  for (const char* code : {"", "n", "E", "E0", "E175", "E01", "E26", "E73", "E79", "E143", "E1x", "E-1", "N(KHZ)",
                           "N(HZ|S)", "N(DB,DBM)", "N(HZ", "[N", "N,N", "T,T,T", "E124,[N]", "N,N(DBM)", " N"}) {
    EXPECT_EQ(vond::FindParamGrammar(code), nullptr) << "'" << code << "'";
  }
}

// Parses text (the parameters after the header) by the code's record.
struct Parsed {
  std::string outcome;
  std::string values;
};
Parsed Parse(const char* code, const std::string& text) {
  vondtest::ScriptedDevice driver;
  driver.FeedText(text);
  driver.FeedEvent(vond::DriverMsg::kEnd);
  vond::DtoList bound;
  vond::DtoList params;
  vond::ParamParseState state;
  state.bound = &bound;
  driver.SkipWhite();
  vond::EeInfo info;
  vond::ParseParameters(*vond::FindParamGrammar(code), state, driver, params, info);
  Parsed parsed{vondtest::Outcome(info), ""};
  for (int32_t i = 0; i < params.Count(); ++i) {
    vond::BaseDto* value = params.Get(i);
    if (i > 0) parsed.values += ' ';
    if (vond::NumericDto* number = value->AsNumericDto()) {
      double v = 0;
      if (number->IsNumber()) number->GetDouble(v);
      char text[32];
      std::snprintf(text, sizeof text, "%g", v);
      parsed.values += number->IsNan() ? "nan" : text;
    } else if (vond::EnumDto* word = value->AsEnumDto()) {
      parsed.values += std::to_string(word->GetValue());
    } else if (vond::SuffixDto* unit = value->AsSuffixDto()) {
      parsed.values += unit->SelectedUnit() < 0 ? "-" : unit->UnitName(unit->SelectedUnit());
    }
  }
  params.Clear();
  bound.ReleaseAll();
  return parsed;
}

TEST(ParamCodes, TheTablesGrammarsAsTyped) {
  struct Case {
    const char* code;
    std::string text;
    std::string outcome;
    std::string values;
  };
  const Case cases[] = {
      // The query form of a numeric setting: no parameter or one number.
      {"[N]", "", "ok", ""},
      {"[N]", "5", "ok", "5"},
      // "*ESE" and "*SRE": exactly one number.
      {"N0", "5", "ok", "5"},
      // ":FORMat[:DATA]": a mnemonic of E130 alone or with a number.
      {"E130,[N]", "ASC", "ok", "0"},
      {"E130,[N]", "REAL,64", "ok", "1 64"},
      // A value with a unit of its list.
      {"N(S|HZ)", "2 MHZ", "ok", "2e+06"},
      {"N(S|HZ)", "2", "ok", "2"},
      {"N,N(DB)", "3,-10 DB", "ok", "3 -10"},
      {"E100", "DELTA", "ok", "1"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.code, c.text);
    EXPECT_EQ(parsed.outcome, c.outcome) << c.code << " " << c.text;
    EXPECT_EQ(parsed.values, c.values) << c.code << " " << c.text;
  }
  EXPECT_NE(Parse("N0", "").outcome, "ok");
  EXPECT_NE(Parse("N(HZ)", "2 DB").outcome, "ok");
  EXPECT_NE(Parse("E130,[N]", "BIN").outcome, "ok");
}

}  // namespace
