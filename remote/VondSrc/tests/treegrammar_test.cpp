// The parse tree hands every command's parameter grammars to the data-type
// pool, as the command processor does when it starts.
#include <gtest/gtest.h>

#include "dtopool.h"
#include "paramgrammar.h"
#include "testdto.h"
#include "treetesthelpers.h"

namespace {

using vond::ConflictRule;
using vond::ParamGrammar;
using vond::ParamSlot;

vond::BaseDto* MakeTestDto() { return new vondtest::TestDto(); }

const ParamSlot kSetSlots[] = {{&MakeTestDto, nullptr}};
const ParamSlot kQuerySlots[] = {{&MakeTestDto, nullptr}, {&MakeTestDto, nullptr}};
const ParamSlot kOtherSlots[] = {{&MakeTestDto, nullptr}};
const ParamGrammar kSetGrammar{"s", kSetSlots};
const ParamGrammar kQueryGrammar{"Q2ds", kQuerySlots};  // the second slot is pooled
const ParamGrammar kOtherGrammar{"Os", kOtherSlots};

TEST(ParseTreeGrammars, PooledSlotsOfEveryCommandAndMemberAreRegistered) {
  vondtest::TestTree tree;
  ASSERT_EQ(tree.Add(":A", ConflictRule::INHERIT, 1, 0x3002e), 0);
  tree.LastRecord().SetSlot(1, &kSetGrammar);
  tree.LastRecord().SetSlot(2, &kQueryGrammar);
  ASSERT_EQ(tree.Add(":A:B", ConflictRule::INHERIT, 1, 0x50020), 0);  // no grammar
  ASSERT_EQ(tree.Add(":A:B", ConflictRule::SELECT, 2, 0x5000a), 0);
  tree.LastRecord().SetSlot(1, &kOtherGrammar);
  tree.tree.CheckInvariants();

  vond::DtoPool pool;
  tree.tree.RegisterFactories([&pool](const ParamGrammar& grammar) { vond::RegisterPooledValues(grammar, pool); });
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_NE(pool.Get(&kSetSlots[0].factory), nullptr);
  EXPECT_NE(pool.Get(&kQuerySlots[1].factory), nullptr);
  EXPECT_NE(pool.Get(&kOtherSlots[0].factory), nullptr);
  pool.CheckInvariants();
}

}  // namespace
