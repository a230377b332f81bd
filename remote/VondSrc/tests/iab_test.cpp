#include "iab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandtesthelpers.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "iotesthelpers.h"
#include "pterror.h"

namespace {

using vond::CanonicalHead;
using vond::CommandAttributes;
using vond::ConflictRule;
using vond::EeInfo;
using vondtest::CallLog;
using vondtest::TestContext;
using vondtest::TestGrammar;
using vondtest::TestRecord;

// A driver the handlers receive; nothing reads from it here.
struct TestDriver {
  vondtest::ScriptedDevice device;
  vond::BufferDriver driver{&device, "", -1, false, true};
};

CanonicalHead Header(const char* text) { return vondtest::Scan(text); }

TEST(CommandRecord, SizeCountsSlotBitsAndTheHighBits) {
  struct Row {
    uint32_t flags;
    int size;
  };
  // Bits 1 to 13 and 19 to 31 count; 0 and 14 to 18 do not.
  const Row rows[] = {{0x3002e, 5}, {0x3002a, 4}, {0x30028, 3}, {0x5002e, 5}, {0x5002a, 4},
                      {0x5000a, 3}, {0x50008, 2}, {0x50024, 3}, {0x50020, 2}, {0x7C001, 1},
                      {0x3FFE, 14}, {0x80000, 2}, {0xFFF80000u, 14}};
  for (const Row& row : rows) EXPECT_EQ(vond::RecordSize(row.flags), row.size) << std::hex << row.flags;
}

// The nine flag words of the command table and what a command answers for
// each.
TEST(CommandAttributes, AnswersOfTheTableFlagWords) {
  struct Row {
    uint32_t flags;
    bool set, query, setGrammar, queryGrammar;
    bool learnDefault, learnable, branchDefault, inBranch;
  };
  const Row rows[] = {
      {0x3002e, true, true, true, true, false, false, true, true},
      {0x3002a, true, true, true, false, false, false, true, true},
      {0x30028, true, true, false, false, false, false, true, true},
      {0x5002e, true, true, true, true, true, true, true, true},
      {0x5002a, true, true, true, false, true, true, true, true},
      {0x5000a, true, false, true, false, true, true, true, true},
      {0x50008, true, false, false, false, true, true, true, true},
      {0x50024, false, true, false, true, true, true, true, true},
      {0x50020, false, true, false, false, true, true, true, true},
  };
  CanonicalHead header = Header("A");
  for (const Row& row : rows) {
    TestRecord record(row.flags, 0, 1);
    CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
    EXPECT_EQ(command.SetAllowed(header), row.set) << std::hex << row.flags;
    EXPECT_EQ(command.QueryAllowed(header), row.query) << std::hex << row.flags;
    EXPECT_EQ(command.SetGrammar(header), row.setGrammar ? TestGrammar(2) : nullptr) << std::hex << row.flags;
    EXPECT_EQ(command.QueryGrammar(header), row.queryGrammar ? TestGrammar(3) : nullptr) << std::hex << row.flags;
    EXPECT_EQ(command.LearnRuleIsDefault(header), row.learnDefault) << std::hex << row.flags;
    EXPECT_EQ(command.Learnable(header, TestContext()), row.learnable) << std::hex << row.flags;
    EXPECT_EQ(command.BranchRuleIsDefault(header), row.branchDefault) << std::hex << row.flags;
    EXPECT_EQ(command.InBranchQuery(header, TestContext()), row.inBranch) << std::hex << row.flags;
    EXPECT_FALSE(command.IsCoupled(header));
    EXPECT_FALSE(command.IsSyncPoint(header));
    EXPECT_FALSE(command.HasInstanceFunction(header));
    EXPECT_FALSE(command.HasHelpFunction(header));
    EXPECT_EQ(command.UserPointer(header), nullptr);
    EXPECT_EQ(command.CouplingFunction(header), nullptr);
    EXPECT_EQ(command.AsCommand(), &command);
    EXPECT_EQ(command.Path().Node(), nullptr);
  }
}

TEST(CommandAttributes, AttributeBitsWithoutSlots) {
  struct Row {
    uint32_t flags;
    bool set, query, sync;
    bool branchDefault, inBranch, learnDefault, learnable;
  };
  const Row rows[] = {
      {0x10 | 0x40, true, true, false, true, true, true, true},  // bits 4 and 6 alone allow both forms
      {0x8 | 0x4000, true, false, true, true, true, true, true},
      {0x8 | 0x8000, true, false, false, false, false, true, true},
      {0x8 | 0x18000, true, false, false, false, true, true, true},
      {0x8 | 0x20000, true, false, false, true, true, false, false},
      {0x8 | 0x60000, true, false, false, true, true, false, true},
  };
  CanonicalHead header = Header("A");
  for (const Row& row : rows) {
    TestRecord record(row.flags, 0);
    CommandAttributes command(record.Get(), ConflictRule::FIXED, 1);
    EXPECT_EQ(command.SetAllowed(header), row.set) << std::hex << row.flags;
    EXPECT_EQ(command.QueryAllowed(header), row.query) << std::hex << row.flags;
    EXPECT_EQ(command.IsSyncPoint(header), row.sync) << std::hex << row.flags;
    EXPECT_EQ(command.BranchRuleIsDefault(header), row.branchDefault) << std::hex << row.flags;
    EXPECT_EQ(command.InBranchQuery(header, TestContext()), row.inBranch) << std::hex << row.flags;
    EXPECT_EQ(command.LearnRuleIsDefault(header), row.learnDefault) << std::hex << row.flags;
    EXPECT_EQ(command.Learnable(header, TestContext()), row.learnable) << std::hex << row.flags;
  }
}

TEST(CommandAttributes, DecisionFunctionsOverrideTheFixedBits) {
  // Bits 11 and 12 with bits 15 and 17 (values clear): the functions decide.
  TestRecord record(0x8 | 0x800 | 0x1000 | 0x8000 | 0x20000, 1);
  CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
  CanonicalHead header = Header("A3");
  CallLog().clear();
  EXPECT_FALSE(command.BranchRuleIsDefault(header));
  EXPECT_FALSE(command.LearnRuleIsDefault(header));
  EXPECT_TRUE(command.InBranchQuery(header, TestContext()));   // Decide<1>
  EXPECT_TRUE(command.Learnable(header, TestContext()));       // Decide<11>
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"decide:1/3", "decide:11/3"}));
}

TEST(CommandAttributes, SlotsFollowTheFlagBitsInOrder) {
  // Every slot bit but 4 and 6, so each pointer sits at a different place.
  const uint32_t flags = 0x3FFE & ~0x50u;
  TestRecord record(flags, 2, 3);
  CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
  TestDriver io;
  CanonicalHead header = Header("A4");
  vond::DtoList parameters;
  vond::DtoList responses;
  EeInfo result;
  CallLog().clear();

  EXPECT_EQ(command.SetGrammar(header), TestGrammar(6));
  EXPECT_EQ(command.QueryGrammar(header), TestGrammar(7));
  EXPECT_TRUE(command.IsCoupled(header));
  EXPECT_TRUE(command.HasInstanceFunction(header));
  EXPECT_TRUE(command.HasHelpFunction(header));
  result.SetError(-1);
  command.CouplingFunction(header)(result, 1);
  EXPECT_TRUE(result.IsOk());
  command.ExecuteSet(TestContext(), parameters, io.driver, header, result);
  command.ExecuteQuery(TestContext(), parameters, responses, io.driver, header, result);
  command.ParameterErrorHook(TestContext(), header, parameters);
  int instance = 0;
  command.SuffixInstances(TestContext(), header, instance, 1, result);
  EXPECT_EQ(instance, 21);
  command.CheckParameters(TestContext(), header, result);
  EXPECT_FALSE(command.InBranchQuery(header, TestContext()));  // Decide<2>
  EXPECT_FALSE(command.Learnable(header, TestContext()));      // Decide<12>
  char text[255];
  command.WriteHelp(TestContext(), header, 3, 4, text, sizeof text);
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"couple:2/1", "set:2/4", "query:2/4", "hook:2/4", "instances:2/1",
                                                 "check:2/4", "decide:2/4", "decide:12/4", "help:2/262"}));
}

// Records the arguments a handler got, to see they are passed unchanged.
struct SeenArguments {
  const void* context = nullptr;
  const void* parameters = nullptr;
  const void* responses = nullptr;
  const void* driver = nullptr;
  const void* header = nullptr;
  const void* result = nullptr;
};
SeenArguments seen;

void RecordingSet(vond::CommandContext& context, vond::DtoList& parameters, vond::Driver& driver,
                  CanonicalHead& header, EeInfo& result) {
  seen = {&context, &parameters, nullptr, &driver, &header, &result};
  result.SetError(-222, "Data out of range");
}
void RecordingQuery(vond::CommandContext& context, vond::DtoList& parameters, vond::DtoList& responses,
                    vond::Driver& driver, CanonicalHead& header, EeInfo& result) {
  seen = {&context, &parameters, &responses, &driver, &header, &result};
}
void RecordingHook(vond::CommandContext& context, vond::DtoList& parameters, CanonicalHead& header) {
  seen = {&context, &parameters, nullptr, nullptr, &header, nullptr};
}

// The arguments of one handler call.
struct HandlerArguments {
  TestDriver io;
  CanonicalHead header = Header("A");
  vond::DtoList parameters;
  vond::DtoList responses;
  EeInfo result;
};

TEST(CommandAttributes, HandlersGetExactlyTheArguments) {
  TestRecord record(0x8 | 0x20 | 0x100, 0);
  record.SetSlot(3, &RecordingSet);
  record.SetSlot(5, &RecordingQuery);
  record.SetSlot(8, &RecordingHook);
  CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
  HandlerArguments call;
  auto& [io, header, parameters, responses, result] = call;

  command.ExecuteSet(TestContext(), parameters, io.driver, header, result);
  EXPECT_EQ(seen.context, &TestContext());
  EXPECT_EQ(seen.parameters, &parameters);
  EXPECT_EQ(seen.driver, &io.driver);
  EXPECT_EQ(seen.header, &header);
  EXPECT_EQ(seen.result, &result);
  EXPECT_EQ(result.GetCode(), -222);

  command.ExecuteQuery(TestContext(), parameters, responses, io.driver, header, result);
  EXPECT_EQ(seen.responses, &responses);
  EXPECT_EQ(seen.parameters, &parameters);
  seen = {};
  command.ParameterErrorHook(TestContext(), header, parameters);
  EXPECT_EQ(seen.parameters, &parameters);
  EXPECT_EQ(seen.header, &header);
}

// A shared handler bound to a constant: the binding is the head of the
// record that carries the constant.
struct NumberedSet {
  vond::BoundSetHandler binding;
  int number;
};
struct NumberedQuery {
  vond::BoundQueryHandler binding;
  int number;
};
int boundNumber = 0;

void InvokeNumberedSet(const vond::BoundSetHandler& binding, vond::CommandContext& context,
                       vond::DtoList& parameters, vond::Driver& driver, CanonicalHead& header, EeInfo& result) {
  RecordingSet(context, parameters, driver, header, result);
  boundNumber = reinterpret_cast<const NumberedSet&>(binding).number;
}
void InvokeNumberedQuery(const vond::BoundQueryHandler& binding, vond::CommandContext& context,
                         vond::DtoList& parameters, vond::DtoList& responses, vond::Driver& driver,
                         CanonicalHead& header, EeInfo& result) {
  RecordingQuery(context, parameters, responses, driver, header, result);
  boundNumber = reinterpret_cast<const NumberedQuery&>(binding).number;
}

TEST(CommandAttributes, BoundHandlersGetTheArgumentsAndTheirBinding) {
  static const NumberedSet set{{&InvokeNumberedSet}, 17};
  static const NumberedQuery query{{&InvokeNumberedQuery}, 23};
  TestRecord record(0x8 | 0x20, 0);
  record.SetSlot(3, &set.binding);
  record.SetSlot(5, &query.binding);
  CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
  HandlerArguments call;
  auto& [io, header, parameters, responses, result] = call;

  command.ExecuteSet(TestContext(), parameters, io.driver, header, result);
  EXPECT_EQ(boundNumber, 17);
  EXPECT_EQ(seen.parameters, &parameters);
  EXPECT_EQ(seen.header, &header);
  EXPECT_EQ(result.GetCode(), -222);
  command.ExecuteQuery(TestContext(), parameters, responses, io.driver, header, result);
  EXPECT_EQ(boundNumber, 23);
  EXPECT_EQ(seen.responses, &responses);
  EXPECT_EQ(seen.driver, &io.driver);
}

TEST(CommandAttributes, BindingsOnlyInTheirOwnHandlerSlotAndWithAFunction) {
  static const NumberedSet set{{&InvokeNumberedSet}, 1};
  static const NumberedSet empty{{nullptr}, 2};
  static const NumberedQuery query{{&InvokeNumberedQuery}, 3};
  struct Case {
    vond::RecordSlot setSlot;
    vond::RecordSlot querySlot;
    bool wellFormed;
  };
  const Case cases[] = {
      {&set.binding, &query.binding, true},
      {&RecordingSet, &query.binding, true},
      {&empty.binding, &query.binding, false},
      {&set.binding, &set.binding, false},  // a set binding where the query handler belongs
  };
  for (const Case& c : cases) {
    TestRecord record(0x8 | 0x20, 0);
    record.SetSlot(3, c.setSlot);
    record.SetSlot(5, c.querySlot);
    EXPECT_EQ(CommandAttributes::IsWellFormed(*record.Get()), c.wellFormed);
  }
}

TEST(CommandAttributes, MissingFunctionsClearTheResultAndCallNothing) {
  // Bits 4 and 6 allow both forms without handlers.
  TestRecord record(0x10 | 0x40, 0);
  CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
  TestDriver io;
  CanonicalHead header = Header("A");
  vond::DtoList parameters;
  vond::DtoList responses;
  CallLog().clear();

  using Operation = void (*)(CommandAttributes&, vond::Driver&, CanonicalHead&, vond::DtoList&, vond::DtoList&,
                             EeInfo&);
  const Operation operations[] = {
      [](CommandAttributes& c, vond::Driver& d, CanonicalHead& h, vond::DtoList& p, vond::DtoList&, EeInfo& r) {
        c.ExecuteSet(TestContext(), p, d, h, r);
      },
      [](CommandAttributes& c, vond::Driver& d, CanonicalHead& h, vond::DtoList& p, vond::DtoList& q, EeInfo& r) {
        c.ExecuteQuery(TestContext(), p, q, d, h, r);
      },
      [](CommandAttributes& c, vond::Driver&, CanonicalHead& h, vond::DtoList&, vond::DtoList&, EeInfo& r) {
        int instance = 5;
        c.SuffixInstances(TestContext(), h, instance, 1, r);
      },
      [](CommandAttributes& c, vond::Driver&, CanonicalHead& h, vond::DtoList&, vond::DtoList&, EeInfo& r) {
        c.CheckParameters(TestContext(), h, r);
      },
  };
  for (const Operation operation : operations) {
    EeInfo result;
    result.SetError(-100, "Command error");
    operation(command, io.driver, header, parameters, responses, result);
    EXPECT_TRUE(result.IsOk());
  }
  command.ParameterErrorHook(TestContext(), header, parameters);
  char text[255];
  command.WriteHelp(TestContext(), header, 0, 0, text, sizeof text);
  EXPECT_TRUE(CallLog().empty());
}

// The processor side of coupling: records what it was given.
class TestHooks final : public vond::ProcessorHooks {
 public:
  void AddCoupledCommand(vond::CommandEntry& entry, CanonicalHead& header, EeInfo& result) override {
    coupled.push_back(&entry);
    lastHeader = &header;
    result.Reset();
  }
  bool LearnStep(vond::Driver&, vond::CommandEntry&, CanonicalHead&, EeInfo&, vond::WalkMode) override {
    return false;
  }
  std::vector<vond::CommandEntry*> coupled;
  const CanonicalHead* lastHeader = nullptr;
};

TEST(CommandAttributes, CouplingCallsBackTheProcessor) {
  TestRecord coupled(0x8 | 0x80, 0);
  TestRecord plain(0x8, 0);
  CommandAttributes a(coupled.Get(), ConflictRule::INHERIT, 1);
  CommandAttributes b(plain.Get(), ConflictRule::INHERIT, 1);
  TestHooks hooks;
  CanonicalHead header = Header("A");
  EeInfo result;
  result.SetError(-1);
  b.CoupleCommand(hooks, header, result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_TRUE(hooks.coupled.empty());
  a.CoupleCommand(hooks, header, result);
  ASSERT_EQ(hooks.coupled.size(), 1u);
  EXPECT_EQ(hooks.coupled[0], &a);
  EXPECT_EQ(hooks.lastHeader, &header);
}

TEST(CommandAttributes, RegistersSetThenQueryGrammar) {
  struct Row {
    uint32_t flags;
    std::vector<const vond::ParamGrammar*> grammars;
  };
  const Row rows[] = {{0x3002e, {TestGrammar(0), TestGrammar(1)}},
                      {0x5000a, {TestGrammar(0)}},
                      {0x50024, {TestGrammar(1)}},
                      {0x50020, {}}};
  for (const Row& row : rows) {
    TestRecord record(row.flags, 0, 0);
    CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
    std::vector<const vond::ParamGrammar*> registered;
    command.RegisterFactories([&](const vond::ParamGrammar& grammar) { registered.push_back(&grammar); });
    EXPECT_EQ(registered, row.grammars) << std::hex << row.flags;
  }
}

TEST(CommandAttributesDeathTest, BrokenRecordsAreProgrammingErrors) {
  EXPECT_EXIT(
      {
        TestRecord record(0, 0);
        CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestRecord record(0x28, 0);
        record.SetSlot(5, static_cast<vond::CommandQueryFn>(nullptr));
        CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestRecord record(0x28, 0);
        record.DropLastSlot();
        CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestRecord record(0x28, 0);
        record.SetSlot(3, TestGrammar(0));  // a grammar where the set handler belongs
        CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestRecord record(0x8, 0);
        CommandAttributes command(record.Get(), ConflictRule::INHERIT, 1);
        command.RemovePackage(1);
      },
      testing::ExitedWithCode(1), "assert failed");
}

TEST(CommandAttributes, CombiningTwoSingleCommands) {
  struct Row {
    ConflictRule existing;
    int existingPackage;
    ConflictRule joining;
    int code;
    ConflictRule groupRule;
  };
  const Row rows[] = {
      {ConflictRule::INHERIT, 1, ConflictRule::OVERRIDE, 0, ConflictRule::OVERRIDE},
      {ConflictRule::INHERIT, 1, ConflictRule::BROADCAST, 0, ConflictRule::BROADCAST},
      {ConflictRule::INHERIT, 1, ConflictRule::SELECT, 0, ConflictRule::SELECT},
      {ConflictRule::SELECT, 1, ConflictRule::SELECT, 0, ConflictRule::SELECT},
      {ConflictRule::INHERIT, 2, ConflictRule::OVERRIDE, vond::PtError::kPackageIdConflict, {}},
      {ConflictRule::FIXED, 1, ConflictRule::OVERRIDE, vond::PtError::kFixedRule, {}},
      {ConflictRule::INHERIT, 1, ConflictRule::FIXED, vond::PtError::kFixedRule, {}},
      {ConflictRule::INHERIT, 1, ConflictRule::INHERIT, vond::PtError::kBothInherit, {}},
      {ConflictRule::OVERRIDE, 1, ConflictRule::INHERIT, vond::PtError::kBothInherit, {}},
      {ConflictRule::OVERRIDE, 1, ConflictRule::BROADCAST, vond::PtError::kIncompatibleRules, {}},
  };
  TestRecord record(0x8, 0);
  for (const Row& row : rows) {
    auto existing = std::make_unique<CommandAttributes>(record.Get(), row.existing, row.existingPackage);
    auto joining = std::make_unique<CommandAttributes>(record.Get(), row.joining, 2);
    vond::PtError error(99);
    vond::CommandEntry* combined = existing->Combine(joining, error);
    EXPECT_EQ(error.GetCode(), row.code);
    if (row.code != 0) {
      EXPECT_EQ(combined, nullptr);
      EXPECT_NE(joining, nullptr);
      continue;
    }
    ASSERT_NE(combined, nullptr);
    static_cast<void>(existing.release());  // the group owns it now
    std::unique_ptr<vond::CommandEntry> group(combined);
    EXPECT_EQ(joining, nullptr);
    EXPECT_EQ(group->Rule(), row.groupRule);
    EXPECT_EQ(group->AsCommand(), nullptr);
    EXPECT_TRUE(group->BelongsTo(1));
    EXPECT_TRUE(group->BelongsTo(2));
    EXPECT_FALSE(group->BelongsTo(3));
    group->CheckInvariants();
  }
}

}  // namespace
