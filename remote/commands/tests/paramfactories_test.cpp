// The value factories: fresh objects with their settings, one enumeration
// factory per table that parses, one unit factory per unit list.
#include "paramfactories.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "blockdto.h"
#include "booldto.h"
#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtablerows.h"
#include "enumtables.h"
#include "numericdto.h"
#include "stringdto.h"
#include "suffixdto.h"
#include "unitlistrows.h"

namespace {

using Made = std::unique_ptr<vond::BaseDto>;

TEST(ParamFactories, NumbersStartAtZeroOrAsNan) {
  Made first(vond::MakeNumberParameter());
  Made second(vond::MakeNumberParameter());
  ASSERT_NE(first.get(), second.get());
  vond::NumericDto* number = first->AsNumericDto();
  ASSERT_NE(number, nullptr);
  EXPECT_TRUE(number->IsNumber());
  EXPECT_EQ(number->GetFormat(), vond::NrfDto::kExponentialFormat);
  double value = -1;
  number->GetDouble(value);
  EXPECT_EQ(value, 0.0);
  number->SetDouble(5);
  second->AsNumericDto()->GetDouble(value);
  EXPECT_EQ(value, 0.0);  // each call makes its own object

  Made empty(vond::MakeEmptyNumberParameter());
  ASSERT_NE(empty->AsNumericDto(), nullptr);
  EXPECT_TRUE(empty->AsNumericDto()->IsNan());
  EXPECT_EQ(empty->AsNumericDto()->GetFormat(), vond::NrfDto::kExponentialFormat);
}

TEST(ParamFactories, BooleanStringAndBlock) {
  Made flag(vond::MakeBoolParameter());
  ASSERT_NE(flag->AsBoolDto(), nullptr);
  EXPECT_EQ(flag->AsBoolOnceDto(), nullptr);  // ONCE is not accepted
  EXPECT_EQ(flag->AsBoolDto()->GetValue(), 0);

  Made text(vond::MakeStringParameter());
  ASSERT_NE(text->AsStringDto(), nullptr);
  EXPECT_EQ(text->AsStringDto()->GetCapacity(), 255);
  EXPECT_EQ(text->AsStringDto()->GetLength(), 0);
  Made other(vond::MakeStringParameter());
  const char* first = nullptr;
  const char* second = nullptr;
  int32_t length = 0;
  text->AsStringDto()->GetText(first, length);
  other->AsStringDto()->GetText(second, length);
  EXPECT_NE(first, second);  // a buffer of its own

  Made block(vond::MakeBlockParameter());
  ASSERT_NE(block->AsBlockDto(), nullptr);
  EXPECT_EQ(block->AsBlockDto()->GetCapacity(), 98304);
}

TEST(ParamFactories, OneEnumerationFactoryPerTableThatParses) {
  std::set<vond::ParamFactory> factories;
  for (int32_t label = 1; label <= vond::kEnumTableCount; ++label) {
    const vond::ParamFactory factory = vond::EnumFactory(label);
    if (factory == nullptr) continue;
    factories.insert(factory);
    Made value(factory());
    ASSERT_NE(value->AsEnumDto(), nullptr) << "E" << label;
    EXPECT_EQ(&value->AsEnumDto()->GetTable(), &vond::EnumTableAt(label));
    EXPECT_EQ(value->AsEnumDto()->GetKeyword().Mnemonic(), std::string()) << "no initial mnemonic";
  }
  EXPECT_EQ(factories.size(), 170u);
  for (int32_t label : {26, 73, 79, 143, 0, 175, -1}) EXPECT_EQ(vond::EnumFactory(label), nullptr) << label;
}

TEST(ParamFactories, OneUnitFactoryPerUnitList) {
  const std::vector<std::vector<std::string>> lists = {
      {"HZ"}, {"DB"}, {"S"}, {"DBM"}, {"DB", "DBM", "V", "PCT", "HZ", "DEG"}, {"S", "HZ"}, {"PCT"}, {"DB", "DBM"},
      {"W"},  {"SPS"}, {"V"},
  };
  ASSERT_EQ(vond::UnitListRows().size(), lists.size());
  std::set<vond::ParamFactory> factories;
  for (int32_t index = 0; index < vond::kUnitListCount; ++index) {
    ASSERT_NE(vond::UnitFactory(index), nullptr);
    factories.insert(vond::UnitFactory(index));
    Made value(vond::UnitFactory(index)());
    vond::SuffixDto* unit = value->AsSuffixDto();
    ASSERT_NE(unit, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < unit->UnitCount(); ++i) names.emplace_back(unit->UnitName(i));
    EXPECT_EQ(names, lists[static_cast<std::size_t>(index)]) << index;
    EXPECT_EQ(unit->SelectedUnit(), -1);
  }
  EXPECT_EQ(factories.size(), 11u);
  EXPECT_EQ(vond::UnitFactory(11), nullptr);
  EXPECT_EQ(vond::UnitFactory(-1), nullptr);
}

// Every value a unit factory makes reads its units as one built from the
// list's names: the first name with a kilo prefix, and for a list with Hz
// "MHZ" as megahertz; a value made after one that read a unit has none.
TEST(ParamFactories, UnitValuesReadTheirListsUnits) {
  for (int32_t index = 0; index < vond::kUnitListCount; ++index) {
    const vond::UnitListRow& row = vond::UnitListRows()[static_cast<std::size_t>(index)];
    vond::SuffixDto built(row.names[0], row.names[1], row.names[2], row.names[3], row.names[4], row.names[5]);
    std::vector<std::string> texts = {std::string("K") + row.names[0], "MHZ", "XYZ"};
    for (const std::string& text : texts) {
      Made value(vond::UnitFactory(index)());
      vond::SuffixDto* unit = value->AsSuffixDto();
      ASSERT_NE(unit, nullptr);
      EXPECT_EQ(unit->SelectedUnit(), -1);
      EXPECT_EQ(unit->GetMultiplier(), 1.0);
      const auto made = vondtest::ParseText(*unit, text);
      const auto want = vondtest::ParseText(built, text);
      EXPECT_EQ(vondtest::Outcome(made.info), vondtest::Outcome(want.info)) << index << " " << text;
      EXPECT_EQ(unit->SelectedUnit(), built.SelectedUnit()) << index << " " << text;
      EXPECT_EQ(unit->GetMultiplier(), built.GetMultiplier()) << index << " " << text;
    }
  }
  vond::SuffixDto hz("HZ");
  ASSERT_EQ(vondtest::Outcome(vondtest::ParseText(hz, "MHZ").info), "ok");
  EXPECT_EQ(hz.GetMultiplier(), 1e6);
}

}  // namespace
