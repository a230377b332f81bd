/*
 * Exercises what happens when several packages register a command under the same header and the
 * entries merge into a group. Each test fills a tree through Add, looks up the entry by its typed
 * header, and executes it through the run helpers or calls it directly. The conflict rule decides
 * which member answers: the newest one, the system package's, or several in turn for sets.
 * Executed commands write to one shared call log, which is cleared before a run so that its
 * content shows exactly which members ran. Unloading packages then checks how a group shrinks back
 * to a single command.
 */
#include "package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtolist.h"
#include "treetesthelpers.h"

namespace {

using vond::CanonicalHead;
using vond::CommandEntry;
using vond::ConflictRule;
using vond::EeInfo;
using vond::PtError;
using vondtest::CallLog;
using vondtest::Scan;
using vondtest::TestContext;
using vondtest::TestTree;

constexpr uint32_t kSetAndQuery = 0x5002a;
constexpr uint32_t kSetOnly = 0x50008;
constexpr uint32_t kQueryOnly = 0x50020;

// The device must stay declared before the driver: members are initialised in declaration order,
// and the driver takes the device's address.
struct TestDriver {
  vondtest::ScriptedDevice device;
  vond::BufferDriver driver{&device, "", -1, false, true};
};

// Runs the set form of the command under the typed header; returns the log.
std::vector<std::string> RunSet(TestTree& tree, const char* typed, EeInfo& result) {
  // The typed header has to resolve to an entry. EXPECT_NE only records a failure and the function
  // goes on to use the pointer; ASSERT_NE cannot be used in a function that returns a value.
  CommandEntry* entry = tree.EntryOf(typed);
  EXPECT_NE(entry, nullptr) << typed;
  TestDriver io;
  CanonicalHead header = Scan(typed);
  vond::DtoList parameters;
  CallLog().clear();
  entry->ExecuteSet(TestContext(), parameters, io.driver, header, result);
  // Returned by value, so the caller's copy survives the next clear of the shared log.
  return CallLog();
}

// Query counterpart of RunSet, with the same precondition and the same clearing of the log; it
// also needs a list to receive the responses.
std::vector<std::string> RunQuery(TestTree& tree, const char* typed, EeInfo& result) {
  CommandEntry* entry = tree.EntryOf(typed);
  EXPECT_NE(entry, nullptr) << typed;
  TestDriver io;
  CanonicalHead header = Scan(typed);
  vond::DtoList parameters;
  vond::DtoList responses;
  CallLog().clear();
  entry->ExecuteQuery(TestContext(), parameters, responses, io.driver, header, result);
  return CallLog();
}

using Log = std::vector<std::string>;

TEST(PackageGroups, OverrideAnswersWithTheLastPackageUntilItIsUnloaded) {
  TestTree tree;
  // The last argument of Add comes back as the first number in the log entry. Package 1 uses 0
  // here, so "set:0/1" means its command ran and "set:1/1" means package 2's did.
  ASSERT_EQ(tree.Add(":A:B", ConflictRule::INHERIT, 1, kSetAndQuery, 0), 0);
  ASSERT_EQ(tree.Add(":A:B", ConflictRule::OVERRIDE, 2, kSetAndQuery, 1), 0);
  EXPECT_EQ(tree.Lookup("A:B"), "group");
  tree.tree.CheckInvariants();
  EeInfo result;
  EXPECT_EQ(RunSet(tree, "A:B", result), Log{"set:1/1"});
  EXPECT_EQ(RunQuery(tree, "A:B", result), Log{"query:1/1"});

  ASSERT_EQ(tree.Add(":A:B", ConflictRule::OVERRIDE, 3, kSetAndQuery, 2), 0);
  EXPECT_EQ(RunSet(tree, "A:B", result), Log{"set:2/1"});
  // A joining command must have the group's rule and a new package.
  EXPECT_EQ(tree.Add(":A:B", ConflictRule::SELECT, 4), PtError::kIncompatibleRules);
  EXPECT_EQ(tree.lastText, "Package conflict rule are not compatible - In Package 4,  at  :A:B\n");
  // The rule matches the group's this time, but package 2 is already a member, and a package may
  // join a group only once.
  EXPECT_EQ(tree.Add(":A:B", ConflictRule::OVERRIDE, 2), PtError::kPackageIdConflict);

  const auto* group = dynamic_cast<const vond::PackageGroup*>(tree.EntryOf("A:B"));
  ASSERT_NE(group, nullptr);
  // Neither refused command was added: the three members are packages 1, 2 and 3. The group's rule
  // is OVERRIDE although package 1 came in with INHERIT.
  EXPECT_EQ(group->MemberCount(), 3);
  EXPECT_EQ(group->Rule(), ConflictRule::OVERRIDE);

  tree.tree.UnloadPackage(3);
  EXPECT_EQ(tree.Lookup("A:B"), "group");
  EXPECT_EQ(RunSet(tree, "A:B", result), Log{"set:1/1"});
  tree.tree.UnloadPackage(2);
  // With one member left the group is gone and the lookup finds package 1's own command.
  EXPECT_EQ(tree.Lookup("A:B"), ":A:B");
  EXPECT_EQ(RunSet(tree, "A:B", result), Log{"set:0/1"});
  tree.tree.CheckInvariants();
}

TEST(PackageGroups, TheMemberThatStaysKeepsItsPath) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":A[:B]", ConflictRule::INHERIT, 1), 0);
  ASSERT_EQ(tree.Add(":A[:B]", ConflictRule::OVERRIDE, 2), 0);
  vond::ParseNode* node = tree.tree.Find(Scan("A:B"));
  ASSERT_NE(node, nullptr);
  // The optional :B lets the command answer at both A and A:B. Its path ends at the deeper node,
  // and this must still hold for package 2's command after package 1, the first to define the
  // path, is unloaded.
  EXPECT_EQ(node->Entry()->Path().Node(), node);
  tree.tree.UnloadPackage(1);
  EXPECT_EQ(tree.Lookup("A"), ":A[:B]@2");
  EXPECT_EQ(node->Entry()->Path().Node(), node);
  EXPECT_EQ(node->Entry()->Path().Depth(), 2);
}

TEST(PackageGroups, SelectAnswersWithTheSystemPackageOnly) {
  TestTree tree;
  // Package 1 is added second of three, so an answer from it cannot come from picking the first or
  // the last member.
  ASSERT_EQ(tree.Add(":S", ConflictRule::INHERIT, 2, kSetAndQuery, 2), 0);
  ASSERT_EQ(tree.Add(":S", ConflictRule::SELECT, 1, kSetAndQuery, 1), 0);
  ASSERT_EQ(tree.Add(":S", ConflictRule::SELECT, 3, kSetAndQuery, 3), 0);
  tree.tree.CheckInvariants();
  EeInfo result;
  EXPECT_EQ(RunSet(tree, "S", result), Log{"set:1/1"});
  EXPECT_EQ(RunQuery(tree, "S", result), Log{"query:1/1"});

  // Without the system package's command no member is selected.
  tree.tree.UnloadPackage(1);
  // Packages 2 and 3 remain, so the entry is still a group, but one with no command to stand for
  // it.
  CommandEntry* group = tree.EntryOf("S");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->AsCommand(), nullptr);
  CanonicalHead header = Scan("S");
  EXPECT_FALSE(group->SetAllowed(header));
  EXPECT_FALSE(group->QueryAllowed(header));
  EXPECT_EQ(group->SetGrammar(header), nullptr);
  EXPECT_FALSE(group->Learnable(header, TestContext()));
  EXPECT_FALSE(group->LearnRuleIsDefault(header));
  EXPECT_EQ(RunSet(tree, "S", result), Log{});
  EXPECT_EQ(result.GetCode(), -130);
  EXPECT_STREQ(result.GetDetail(), "Invalid instance");
  // Clears the error left by the set, so that the next -130 can only come from the query.
  result.Reset();
  EXPECT_EQ(RunQuery(tree, "S", result), Log{});
  EXPECT_EQ(result.GetCode(), -130);
  vond::DtoList parameters;
  // The error hook and the help call must also reach no member, which the log shows by staying
  // empty.
  CallLog().clear();
  group->ParameterErrorHook(TestContext(), header, parameters);
  char text[255];
  group->WriteHelp(TestContext(), header, 0, 0, text, sizeof text);
  EXPECT_TRUE(CallLog().empty());
  // The definition path is the first member's.
  EXPECT_EQ(group->Path().Node(), tree.tree.Find(Scan("S")));
  EXPECT_EQ(vond::MapToSystemPackage(header), 1);
}

// Stands in for a command's set function: it logs that it ran, then reports an error through the
// result.
void FailingSet(vond::CommandContext&, vond::DtoList&, vond::Driver&, CanonicalHead&, EeInfo& result) {
  CallLog().push_back("fail");
  result.SetError(-222, "Data out of range");
}

// The processor side of coupling.
class CouplingHooks final : public vond::ProcessorHooks {
 public:
  void AddCoupledCommand(CommandEntry& entry, CanonicalHead&, EeInfo& result) override {
    // Keeps only a pointer; the entry must outlive its use through this list.
    coupled.push_back(&entry);
    result.Reset();
  }
  bool LearnStep(vond::Driver&, CommandEntry&, CanonicalHead&, EeInfo&, vond::WalkMode) override { return false; }
  std::vector<CommandEntry*> coupled;
};

TEST(PackageGroups, BroadcastSendsSetsToEveryMemberAndTheRestToTheSelectedOne) {
  TestTree tree;
  // The selected member, package 1, can only be queried, while the two others can only be set.
  // This tells apart the answers taken from any member and those taken from the selected one.
  ASSERT_EQ(tree.Add(":B", ConflictRule::INHERIT, 1, kQueryOnly, 1), 0);
  ASSERT_EQ(tree.Add(":B", ConflictRule::BROADCAST, 2, kSetOnly | 0x80, 2), 0);
  ASSERT_EQ(tree.Add(":B", ConflictRule::BROADCAST, 3, kSetOnly | 0x4000, 3), 0);
  tree.tree.CheckInvariants();
  CommandEntry* group = tree.EntryOf("B");
  CanonicalHead header = Scan("B");
  EXPECT_TRUE(group->SetAllowed(header));    // any member
  EXPECT_TRUE(group->QueryAllowed(header));  // the selected one
  EXPECT_TRUE(group->IsCoupled(header));
  EXPECT_TRUE(group->IsSyncPoint(header));
  EXPECT_EQ(group->CouplingFunction(header), nullptr);  // the selected member has none

  EeInfo result;
  // Package 1 is skipped because it has no set form; the others run in the order they were added.
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma between the braces.
  EXPECT_EQ(RunSet(tree, "B", result), (Log{"set:2/1", "set:3/1"}));
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(RunQuery(tree, "B", result), Log{"query:1/1"});

  CouplingHooks hooks;
  group->CoupleCommand(hooks, header, result);
  EXPECT_TRUE(result.IsOk());
  // Of the three members only package 2, the one added with 0x80, is handed to the hooks, and not
  // the group itself.
  ASSERT_EQ(hooks.coupled.size(), 1u);
  EXPECT_EQ(tree.Label(hooks.coupled[0]), ":B@2");

  // The first member that fails ends the broadcast.
  ASSERT_EQ(tree.Add(":C", ConflictRule::INHERIT, 1, kSetOnly, 1), 0);
  ASSERT_EQ(tree.Add(":C", ConflictRule::BROADCAST, 2, kSetOnly, 2), 0);
  // Must come before the next Add, since it changes the record added last, which is package 2's at
  // this point.
  tree.LastRecord().SetSlot(3, &FailingSet);
  ASSERT_EQ(tree.Add(":C", ConflictRule::BROADCAST, 3, kSetOnly, 3), 0);
  // Package 3 would have logged "set:3/1"; its absence shows that the loop stopped at the failure,
  // whose code stays in the result.
  EXPECT_EQ(RunSet(tree, "C", result), (Log{"set:1/1", "fail"}));
  EXPECT_EQ(result.GetCode(), -222);
}

TEST(PackageGroups, GroupsRegisterEveryMembersGrammars) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":G", ConflictRule::INHERIT, 1, 0x50024), 0);  // query grammar
  ASSERT_EQ(tree.Add(":G", ConflictRule::SELECT, 2, 0x5000a), 0);   // set grammar
  std::vector<const vond::ParamGrammar*> seen;
  tree.tree.RegisterFactories([&](const vond::ParamGrammar& grammar) { seen.push_back(&grammar); });
  // Grammars arrive in member order: package 1's query grammar, then package 2's set grammar.
  // Registration does not stop at the selected member.
  EXPECT_EQ(seen, (std::vector<const vond::ParamGrammar*>{vondtest::TestGrammar(1), vondtest::TestGrammar(0)}));
}

TEST(PackageGroups, UnloadingRemovesOnePackagesCommandsAndKeepsTheNodes) {
  TestTree tree;
  const char* const first[] = {"[:SENSe]:FREQuency:CENTer", ":INSTrument[:SELect]", "*IDN"};
  for (const char* pattern : first) ASSERT_EQ(tree.Add(pattern, ConflictRule::INHERIT, 1), 0);
  // Shares the INSTrument node with package 1's command, so unloading package 1 must leave that
  // node usable for the longer header.
  ASSERT_EQ(tree.Add(":INSTrument:CATalog", ConflictRule::INHERIT, 2), 0);
  ASSERT_EQ(tree.Add("*IDN", ConflictRule::SELECT, 2), 0);

  tree.tree.UnloadPackage(1);
  tree.tree.CheckInvariants();
  EXPECT_EQ(tree.Lookup("FREQ:CENT"), "-");
  EXPECT_EQ(tree.Lookup("INST"), "-");
  EXPECT_EQ(tree.Lookup("INST:CAT"), ":INSTrument:CATalog@2");
  EXPECT_EQ(tree.Lookup("*IDN"), "*IDN@2");

  // The package can be loaded again on the nodes left behind.
  for (const char* pattern : first) {
    // Two of the patterns are free again. "*IDN" is still held by package 2, and a second command
    // joining with INHERIT is refused; the same command is accepted below with SELECT. The
    // std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(tree.Add(pattern, ConflictRule::INHERIT, 1), pattern == std::string("*IDN") ? PtError::kBothInherit : 0)
        << pattern;
  }
  EXPECT_EQ(tree.Add("*IDN", ConflictRule::SELECT, 1), 0);
  EXPECT_EQ(tree.Lookup("FREQ:CENT"), "[:SENSe]:FREQuency:CENTer");
  EXPECT_EQ(tree.Lookup("INST"), ":INSTrument[:SELect]");
  tree.tree.UnloadPackage(9);  // no such package: nothing changes
  EXPECT_EQ(tree.Lookup("*IDN"), "group");
  tree.tree.CheckInvariants();
}

TEST(PackageGroups, JoiningAGroupDirectly) {
  vondtest::TestRecord record(kSetOnly, 0);
  auto first = std::make_unique<vond::CommandAttributes>(record.Get(), ConflictRule::INHERIT, 1);
  auto second = std::make_unique<vond::CommandAttributes>(record.Get(), ConflictRule::SELECT, 2);
  PtError error;
  std::unique_ptr<CommandEntry> group(first->Combine(second, error));
  ASSERT_NE(group, nullptr);
  // The group now owns the first command, so the old owner must let go or it would be deleted
  // twice. Releasing only after the assertion keeps the command owned if combining failed.
  static_cast<void>(first.release());
  struct Row {
    ConflictRule rule;
    int package;
    int code;
  };
  // The group holds packages 1 and 2 under SELECT. The first two rows fail on the rule, INHERIT
  // included, and the third on the package number. The accepted row comes last because it changes
  // the group.
  const Row rows[] = {{ConflictRule::OVERRIDE, 3, PtError::kIncompatibleRules},
                      {ConflictRule::INHERIT, 3, PtError::kIncompatibleRules},
                      {ConflictRule::SELECT, 1, PtError::kPackageIdConflict},
                      {ConflictRule::SELECT, 3, 0}};
  for (const Row& row : rows) {
    auto joining = std::make_unique<vond::CommandAttributes>(record.Get(), row.rule, row.package);
    CommandEntry* result = group->Combine(joining, error);
    EXPECT_EQ(error.GetCode(), row.code);
    EXPECT_EQ(result, row.code == 0 ? group.get() : nullptr);
    // Combine empties the pointer only on success; a refused command stays with the caller and is
    // freed at the end of the pass.
    EXPECT_EQ(joining == nullptr, row.code == 0);
  }
  group->CheckInvariants();
  // Removing the first member leaves a group of two.
  EXPECT_EQ(group->RemovePackage(1), group.get());
  EXPECT_FALSE(group->BelongsTo(1));
  group->CheckInvariants();
  // Removing a second leaves the last member alone, no longer the group's.
  std::unique_ptr<CommandEntry> last(group->RemovePackage(3));
  // The survivor is a separate object handed over to the caller, while the group object is still
  // held by its own pointer, so each is deleted once.
  ASSERT_NE(last.get(), group.get());
  ASSERT_NE(last->AsCommand(), nullptr);
  EXPECT_TRUE(last->BelongsTo(2));
}

}  // namespace
