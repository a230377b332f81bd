// The enumeration tables of the command set: totals of the committed rows,
// the tables whose values are not their positions, the tables that hold the
// same pairs, and every mnemonic typed by a controller.
#include "enumtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtable.h"
#include "enumtablerows.h"
#include "paramfactories.h"

namespace {

using Pairs = std::vector<std::pair<std::string, int32_t>>;

// The committed rows by label.
std::map<int32_t, Pairs> RowsByTable() {
  std::map<int32_t, Pairs> tables;
  for (const vond::EnumPairRow& row : vond::EnumPairRows()) tables[row.table].emplace_back(row.mnemonic, row.value);
  return tables;
}

std::vector<int32_t> ValuesOf(const Pairs& pairs) {
  std::vector<int32_t> values;
  for (const auto& pair : pairs) values.push_back(pair.second);
  return values;
}

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> values;
  for (int32_t v = from; v <= to; ++v) values.push_back(v);
  return values;
}

TEST(EnumTableRows, Totals) {
  const auto tables = RowsByTable();
  ASSERT_EQ(tables.size(), 174u);
  EXPECT_EQ(tables.begin()->first, 1);
  EXPECT_EQ(tables.rbegin()->first, 174);
  std::size_t fewest = 100, most = 0;
  std::set<std::string> mnemonics;
  for (const auto& [label, pairs] : tables) {
    fewest = std::min(fewest, pairs.size());
    most = std::max(most, pairs.size());
    for (const auto& pair : pairs) mnemonics.insert(pair.first);
  }
  EXPECT_EQ(fewest, 2u);
  EXPECT_EQ(most, 36u);
  EXPECT_EQ(vond::EnumPairRows().size(), 1244u);
  EXPECT_EQ(mnemonics.size(), 476u);
  std::size_t longest = 0;
  for (const std::string& mnemonic : mnemonics) longest = std::max(longest, mnemonic.size());
  EXPECT_EQ(longest, 12u);
  EXPECT_EQ(mnemonics.count("BTEMperature"), 1u);
  // Rows of one table stay together, in ascending label order.
  int32_t previous = 0;
  for (const vond::EnumPairRow& row : vond::EnumPairRows()) {
    EXPECT_TRUE(row.table == previous || row.table == previous + 1) << row.mnemonic;
    previous = row.table;
  }
}

TEST(EnumTableRows, ValuesAreTheirPositionsButInSixTables) {
  const auto tables = RowsByTable();
  std::vector<int32_t> e23 = Range(0, 23);
  e23.insert(e23.end(), {25, 26});
  std::vector<int32_t> e83 = Range(0, 24);
  e83.push_back(26);
  std::vector<int32_t> e62 = {0, 1};
  const auto rest = Range(1, 14);
  e62.insert(e62.end(), rest.begin(), rest.end());
  e62.push_back(16);
  const std::map<int32_t, std::vector<int32_t>> written = {
      {23, e23}, {27, {0, 1, 2, 4, 3}}, {62, e62}, {83, e83}, {99, {1, 2, 0}}, {111, {0, 1, 2, 3, 5, 4}},
  };
  for (const auto& [label, pairs] : tables) {
    const auto found = written.find(label);
    const auto expected = found != written.end() ? found->second : Range(0, static_cast<int32_t>(pairs.size()) - 1);
    EXPECT_EQ(ValuesOf(pairs), expected) << "E" << label;
  }
  EXPECT_EQ(tables.at(62)[1], (std::pair<std::string, int32_t>{"CPCNumber", 1}));
  EXPECT_EQ(tables.at(62)[2], (std::pair<std::string, int32_t>{"CPSHortcode", 1}));
  EXPECT_EQ(tables.at(27)[4], (std::pair<std::string, int32_t>{"OFF", 3}));
  EXPECT_EQ(tables.at(99)[2], (std::pair<std::string, int32_t>{"OFF", 0}));
  EXPECT_EQ(tables.at(111)[4], (std::pair<std::string, int32_t>{"PSPectrum", 5}));
}

TEST(EnumTableRows, SixPairsOfTablesHoldTheSamePairsAsSeparateObjects) {
  const auto tables = RowsByTable();
  std::vector<std::pair<int32_t, int32_t>> same;
  for (auto a = tables.begin(); a != tables.end(); ++a) {
    for (auto b = std::next(a); b != tables.end(); ++b) {
      if (a->second == b->second) same.emplace_back(a->first, b->first);
    }
  }
  const std::vector<std::pair<int32_t, int32_t>> expected = {{8, 147},   {11, 143},  {92, 104},
                                                             {102, 121}, {106, 122}, {148, 163}};
  EXPECT_EQ(same, expected);
  for (const auto& [a, b] : expected) EXPECT_NE(&vond::EnumTableAt(a), &vond::EnumTableAt(b));
}

TEST(EnumTables, BuiltFromTheRows) {
  const auto tables = RowsByTable();
  for (const auto& [label, pairs] : tables) {
    const vond::EnumTable& table = vond::EnumTableAt(label);
    ASSERT_EQ(table.Count(), static_cast<int32_t>(pairs.size())) << "E" << label;
    for (int32_t i = 0; i < table.Count(); ++i) EXPECT_EQ(table.Value(i), pairs[i].second) << "E" << label;
  }
}

// A mnemonic as a controller types it: the part before a trailing suffix in
// capitals (long form) or its leading capitals and digits (short form),
// then the suffix digits.
struct TypedForms {
  std::string longForm;
  std::string shortForm;
};
TypedForms Typed(const std::string& mnemonic) {
  std::size_t digits = mnemonic.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(mnemonic[digits - 1])) != 0) --digits;
  const std::string base = mnemonic.substr(0, digits);
  const std::string suffix = mnemonic.substr(digits);
  TypedForms forms;
  for (char c : base) forms.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char c : base) {
    if (std::islower(static_cast<unsigned char>(c)) != 0) break;
    forms.shortForm += c;
  }
  forms.longForm += suffix;
  forms.shortForm += suffix;
  return forms;
}

// The value an enumeration over the table's factory takes from text; -1
// when the text is refused.
int32_t ParsedValue(int32_t label, const std::string& text) {
  std::unique_ptr<vond::BaseDto> value(vond::EnumFactory(label)());
  vond::EnumDto* enumeration = value->AsEnumDto();
  EXPECT_EQ(&enumeration->GetTable(), &vond::EnumTableAt(label));
  const vondtest::ParseOutcome outcome = vondtest::ParseText(*value, text);
  if (!outcome.info.IsOk()) {
    EXPECT_EQ(outcome.info.GetCode(), -141) << text;
    return -1;
  }
  return enumeration->GetValue();
}

TEST(EnumTables, EveryMnemonicTypedLongAndShortFindsItsOwnValue) {
  int32_t tablesWithFactory = 0;
  for (const auto& [label, pairs] : RowsByTable()) {
    const bool answerOnly = label == 26 || label == 73 || label == 79 || label == 143;
    ASSERT_EQ(vond::EnumFactory(label) == nullptr, answerOnly) << "E" << label;
    if (answerOnly) continue;
    ++tablesWithFactory;
    for (const auto& [mnemonic, value] : pairs) {
      const TypedForms forms = Typed(mnemonic);
      EXPECT_EQ(ParsedValue(label, forms.longForm), value) << "E" << label << " " << forms.longForm;
      EXPECT_EQ(ParsedValue(label, forms.shortForm), value) << "E" << label << " " << forms.shortForm;
    }
  }
  EXPECT_EQ(tablesWithFactory, 170);
}

TEST(EnumTables, MnemonicsEndingInDigitsDeclareSuffixLimits) {
  struct Case {
    int32_t label;
    std::string typed;
    int32_t value;  // -1: refused
  };
  const Case cases[] = {
      {138, "GSM850", 0}, {138, "GSM900", 1},  {138, "DCS1800", 2}, {138, "PCS1900", 3}, {138, "gsm900", 1},
      {138, "GSM800", 0}, {138, "GSM", 0},     {138, "GSM901", -1}, {138, "DCS1801", -1}, {138, "GSM850xyz", -1},
      {78, "S14", 1},     {78, "HWAY", 0},     {78, "S", 1},        {78, "S15", -1},      {62, "CPSH", 1},
      {62, "CPCNumber", 1}, {23, "MOOF", 25}, {83, "MOOFfset", 26}, {27, "PHVT", 4},      {99, "OFF", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsedValue(c.label, c.typed), c.value) << "E" << c.label << " " << c.typed;
}

}  // namespace
