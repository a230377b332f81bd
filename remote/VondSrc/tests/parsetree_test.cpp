#include "parsetree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headerdef.h"
#include "iab.h"
#include "treetesthelpers.h"

namespace {

using vond::CanonicalHead;
using vond::ConflictRule;
using vond::EeInfo;
using vond::ParseNode;
using vond::PtError;
using vondtest::Scan;
using vondtest::TestTree;

// A small command set with one or more patterns for every rule of the tree:
// optional nodes at the root, in the middle and at the end, suffix limits,
// any suffix, digits inside mnemonics, aliases and common commands.
const char* const kCommandSet[] = {
    "*IDN",
    "*RST",
    "[:SENSe]:FREQuency:CENTer",
    "[:SENSe]:FREQuency:SPAN",
    "[:SENSe]:POWer[:LEVel]",
    ":INSTrument[:SELect]",
    ":INSTrument:CATalog",
    ":CALCulate4:MARKer2[:STATe]",
    ":CALCulate4:MARKer2:X",
    ":CALibration[:ALL]",
    ":CALibration:RF",
    ":CONFigure:DL3Gpp",
    ":CONFigure:DLR5_3gpp:BLOCk",
    ":SYSTem:ERRor[:NEXT]",
    ":SYSTem:ERRor:COUNt",
    ":DISPlay(:WINDow|:SCReen):TEXT",
    ":INPut?:COUPling",
    ":TRACe2:MODE",
};

class CommandSetTree : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* pattern : kCommandSet) ASSERT_EQ(tree_.Add(pattern), 0) << pattern << ": " << tree_.lastText;
  }
  TestTree tree_;
};

TEST_F(CommandSetTree, EveryPatternRegistersAndLeadsBackToItsKeywords) {
  tree_.tree.CheckInvariants();
  for (const char* pattern : kCommandSet) {
    vond::HeaderDef definition;
    PtError error;
    definition.Parse(pattern, error);
    ASSERT_FALSE(error.IsError());
    // Walk the definition's keywords down the tree by equality.
    const ParseNode* node = &tree_.tree.Root();
    for (int level = 0; level < definition.Count(); ++level) {
      const ParseNode* next = nullptr;
      for (int i = 0; i < node->ChildCount(); ++i) {
        if (node->Child(i).Definition()->Equals(definition.Keyword(level))) next = &node->Child(i);
      }
      ASSERT_NE(next, nullptr) << pattern << " level " << level;
      node = next;
    }
    ASSERT_NE(node->Entry(), nullptr) << pattern;
    EXPECT_EQ(tree_.Label(node->Entry()), pattern);
    const vond::HeaderPath& path = node->Entry()->Path();
    EXPECT_EQ(path.Node(), node) << pattern;
    ASSERT_EQ(path.Depth(), definition.Count()) << pattern;
    for (int level = 0; level < definition.Count(); ++level) {
      EXPECT_TRUE(path.Element(level).Equals(definition.Keyword(level))) << pattern << " level " << level;
    }
  }
}

TEST_F(CommandSetTree, LookupThroughDefaultNodesSuffixesAndAliases) {
  struct Row {
    const char* typed;
    const char* command;  // "none": no node; "-": a node without command
  };
  const Row rows[] = {
      {"*IDN", "*IDN"},
      {"*RST", "*RST"},
      {"FREQ:CENT", "[:SENSe]:FREQuency:CENTer"},
      {":SENSe:FREQuency:CENTer?", "[:SENSe]:FREQuency:CENTer"},
      {"SENS:FREQ:SPAN", "[:SENSe]:FREQuency:SPAN"},
      {"FREQU:CENT", "none"},
      {"FREQ:CENT:CENT", "none"},  // one keyword more than any pattern
      {"SENS", "-"},
      {"FREQ", "-"},
      {"POW", "[:SENSe]:POWer[:LEVel]"},
      {"SENS:POW:LEV", "[:SENSe]:POWer[:LEVel]"},
      {"INST", ":INSTrument[:SELect]"},
      {"INST:SEL", ":INSTrument[:SELect]"},
      {"INSTRUMENT:CAT?", ":INSTrument:CATalog"},
      {"CALC4:MARK2", ":CALCulate4:MARKer2[:STATe]"},
      {"CALCULATE:MARK", ":CALCulate4:MARKer2[:STATe]"},
      {"CALC1:MARK1:STAT", ":CALCulate4:MARKer2[:STATe]"},
      {"CALC5:MARK", "none"},
      {"CALC4:MARK3", "none"},
      {"CALC0:MARK", "none"},
      {"CALC2:MARK2:X", ":CALCulate4:MARKer2:X"},
      {"CALC:MARK:STAT2", "none"},
      {"CAL", ":CALibration[:ALL]"},
      {"CALIBRATION:ALL", ":CALibration[:ALL]"},
      {"CAL:RF", ":CALibration:RF"},
      {"CONF:DL3G", ":CONFigure:DL3Gpp"},
      {"CONF:DL3GPP", ":CONFigure:DL3Gpp"},
      {"CONF:DLR5_3GPP:BLOC", ":CONFigure:DLR5_3gpp:BLOCk"},
      {"CONF:DLR5_3:BLOC", ":CONFigure:DLR5_3gpp:BLOCk"},  // the digits belong to the short form
      {"SYST:ERR", ":SYSTem:ERRor[:NEXT]"},
      {"SYST:ERR:COUN?", ":SYSTem:ERRor:COUNt"},
      {"DISP:WIND:TEXT", ":DISPlay(:WINDow|:SCReen):TEXT"},
      {"DISP:SCREEN:TEXT", ":DISPlay(:WINDow|:SCReen):TEXT"},
      {"DISP:TEXT", "none"},
      {"INP:COUP", ":INPut?:COUPling"},
      {"INPUT17:COUP", ":INPut?:COUPling"},
      {"TRAC2:MODE", ":TRACe2:MODE"},
      {"TRAC3:MODE", "none"},
  };
  for (const Row& row : rows) EXPECT_EQ(tree_.Lookup(row.typed), row.command) << row.typed;
}

TEST_F(CommandSetTree, BranchNodeIsTheNextToLastKeywordsNode) {
  ParseNode* branch = nullptr;
  ParseNode* node = tree_.tree.Find(Scan("FREQ:CENT"), branch);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(branch, nullptr);
  EXPECT_STREQ(branch->Definition()->Text(), "FREQUENCY");
  EXPECT_EQ(node->Parent(), branch);

  // A relative header continues at the branch node, and only there.
  ParseNode* relativeBranch = branch;
  ParseNode* span = branch->Find(Scan("SPAN"), relativeBranch, 0);
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(tree_.Label(span->DefaultCommand()), "[:SENSe]:FREQuency:SPAN");
  EXPECT_EQ(relativeBranch, branch);  // a single keyword leaves it as it was
  EXPECT_EQ(branch->Find(Scan("POW"), relativeBranch, 0), nullptr);

  // From the root the branch starts as none.
  tree_.tree.Find(Scan("INST"), branch);
  EXPECT_EQ(branch, nullptr);
  tree_.tree.Find(Scan("CALC:MARK:STAT"), branch);
  ASSERT_NE(branch, nullptr);
  EXPECT_STREQ(branch->Definition()->Text(), "MARKER");
  // A left-out optional keyword is passed through: POW:LEV's branch is POWer.
  tree_.tree.Find(Scan("POW:LEV"), branch);
  ASSERT_NE(branch, nullptr);
  EXPECT_STREQ(branch->Definition()->Text(), "POWER");
  // Nothing found leaves no node.
  EXPECT_EQ(tree_.tree.Find(Scan("NOPE:X"), branch), nullptr);
}

// The handler's header: one long-form keyword per level of the found
// command's path, with the typed suffixes where they were typed.
TEST_F(CommandSetTree, FoundCommandsBuildTheirCanonicalHeaders) {
  struct Row {
    const char* typed;
    const char* canonical;
  };
  const Row rows[] = {
      {"FREQ:CENT", "SENSE FREQUENCY CENTER"},
      {"CALC3:MARK", "CALCULATE#3 MARKER STATE"},
      {"CALC:MARK2:STAT", "CALCULATE MARKER#2 STATE"},
      {"INST", "INSTRUMENT SELECT"},
      {"DISP:SCR:TEXT", "DISPLAY WINDOW TEXT"},
      {"INP12:COUP", "INPUT#12 COUPLING"},
      {"*IDN?", "*IDN"},
  };
  for (const Row& row : rows) {
    const CanonicalHead typed = Scan(row.typed);
    ParseNode* node = tree_.tree.Find(typed);
    ASSERT_NE(node, nullptr) << row.typed;
    vond::CommandEntry* entry = node->DefaultCommand();
    ASSERT_NE(entry, nullptr) << row.typed;
    CanonicalHead canonical;
    entry->Path().BuildCanonical(canonical, &typed, true);
    EXPECT_EQ(vondtest::Keywords(canonical), row.canonical) << row.typed;
  }
}

// Each row is registered alone on top of the command set.
TEST_F(CommandSetTree, RefusalsAndTheirTexts) {
  struct Row {
    const char* pattern;
    ConflictRule rule;
    int package;
    int code;
  };
  const Row rows[] = {
      {":INSTrument[:SELect]", ConflictRule::INHERIT, 1, PtError::kPackageIdConflict},
      {":INSTrument", ConflictRule::OVERRIDE, 2, PtError::kConflictingCommand},
      {":INSTrument", ConflictRule::INHERIT, 1, PtError::kPackageIdConflict},
      {":CALibration:RF[:NARRow]", ConflictRule::OVERRIDE, 2, PtError::kConflictingCommand},
      {":FREQuency:STARt", ConflictRule::INHERIT, 1, PtError::kPromotedKeyword},
      {":FREQ:STARt", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {":CENTer", ConflictRule::INHERIT, 1, 0},  // FREQuency is no default node
      {":POWer", ConflictRule::INHERIT, 1, PtError::kPromotedKeyword},
      {":POW", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {"[:SENSe]:CENTer", ConflictRule::INHERIT, 1, 0},
      {"[:SOURce]:FREQuency", ConflictRule::INHERIT, 1, PtError::kConflictingDefaultNodes},
      {":CALibration[:NARRow]:X", ConflictRule::INHERIT, 1, PtError::kConflictingDefaultNodes},
      {":CALCulate:X", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {":CALCulate4:X", ConflictRule::INHERIT, 1, 0},
      {":CAL:X", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {":SCReen", ConflictRule::INHERIT, 1, 0},
      {":DISPlay:SCReen", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {":DISPlay(:SCReen|:WINDow):X", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {":DISPlay(:WINDow|:SCReen):X", ConflictRule::INHERIT, 1, 0},
      {":TRACe:MODE", ConflictRule::INHERIT, 1, PtError::kConflictingKeyword},
      {"*IDN", ConflictRule::OVERRIDE, 2, 0},
      {"*IDN", ConflictRule::FIXED, 2, PtError::kFixedRule},
      {"*IDN", ConflictRule::INHERIT, 2, PtError::kBothInherit},
      {":SYSTem:ERRor:COUNt:X:Y:Z:A:B:C:D:E:F:G", ConflictRule::INHERIT, 1, 0},
      {":SYSTem:ERRor:COUNt:X:Y:Z:A:B:C:D:E:F:G:H", ConflictRule::INHERIT, 1, PtError::kTooManyKeywords},
      {":SYSTem:ERRor:ABCDEFGHIJKLM", ConflictRule::INHERIT, 1, PtError::kIllegalKeywordDefinition},
      {":SYSTem:eRRor", ConflictRule::INHERIT, 1, PtError::kIllegalKeywordDefinition},
  };
  for (const Row& row : rows) {
    TestTree tree;
    for (const char* pattern : kCommandSet) ASSERT_EQ(tree.Add(pattern), 0);
    EXPECT_EQ(tree.Add(row.pattern, row.rule, row.package), row.code) << row.pattern;
    if (row.code != 0) {
      const std::string expected = std::string(PtError::Message(row.code)) + " - In Package " +
                                   std::to_string(row.package) + ",  at  " + row.pattern + "\n";
      EXPECT_EQ(tree.lastText, expected);
    }
    tree.tree.CheckInvariants();
  }
}

TEST(ParseTree, RegisteringTheSameHeaderTwiceInOnePackage) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":INSTrument[:SELect]"), 0);
  EXPECT_EQ(tree.Add(":INSTrument[:SELect]"), PtError::kPackageIdConflict);
  EXPECT_EQ(tree.lastText,
            "Package ID conflicts - are you trying to load the same package twice? - In Package 1,  at  "
            ":INSTrument[:SELect]\n");
  // The first command stays.
  EXPECT_EQ(tree.Lookup("INST"), ":INSTrument[:SELect]");
}

TEST(ParseTree, ACommandAboveAnOptionalChainIsReachableOnlyOnce) {
  // The header ":INSTrument" first, then a pattern that the same typed
  // header would reach through an optional keyword.
  TestTree tree;
  ASSERT_EQ(tree.Add(":INSTrument"), 0);
  EXPECT_EQ(tree.Add(":INSTrument[:SELect]", ConflictRule::OVERRIDE, 2), PtError::kConflictingCommand);
  EXPECT_EQ(tree.Add(":INSTrument[:SELect]"), PtError::kPackageIdConflict);
  EXPECT_EQ(tree.Add(":INSTrument[:SELect][:NOW]", ConflictRule::OVERRIDE, 2), PtError::kConflictingCommand);
}

TEST(ParseTree, EmptyPatternAddsNothing) {
  TestTree tree;
  EXPECT_EQ(tree.Add(""), 0);
  EXPECT_EQ(tree.tree.Root().ChildCount(), 0);
  EXPECT_EQ(tree.tree.Root().Entry(), nullptr);
  EXPECT_EQ(tree.Lookup("A"), "none");
}

TEST(ParseTree, AFailedInsertionKeepsTheNodesItMadeWithoutACommand) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":A:X"), 0);
  EXPECT_EQ(tree.Add(":A[:O]:X"), PtError::kPromotedKeyword);
  EXPECT_EQ(tree.Lookup("A:O"), "-");
  tree.tree.CheckInvariants();
}

TEST(ParseTreeDeathTest, MissingPatternIsAProgrammingError) {
  EXPECT_EXIT(
      {
        TestTree tree;
        vondtest::TestRecord record(0x8, 0);
        PtError error;
        tree.tree.AddCommand(nullptr, record.Get(), ConflictRule::INHERIT, 1, error);
      },
      testing::ExitedWithCode(1), "assert failed");
}

// The processor's learn step as the walks see it: logs the label of each
// command and the header it got, answers true for query-only commands and
// fails at the command whose label is failAt.
class WalkHooks final : public vond::ProcessorHooks {
 public:
  explicit WalkHooks(const TestTree& tree) : tree_(tree) {}
  void AddCoupledCommand(vond::CommandEntry&, CanonicalHead&, EeInfo&) override {}
  bool LearnStep(vond::Driver&, vond::CommandEntry& entry, CanonicalHead& header, EeInfo& result,
                 vond::WalkMode mode) override {
    const std::string label = tree_.Label(&entry);
    char text[128];
    log.push_back(label + (mode == vond::WalkMode::kLearn ? " L" : " B") + " [" +
                  (header.Format(text, sizeof text) != nullptr ? text : "?") + "]");
    if (label == failAt) result.SetError(-286, "*LRN query failed");
    return !entry.SetAllowed(header);
  }
  std::vector<std::string> log;
  std::string failAt;

 private:
  const TestTree& tree_;
};

TEST(ParseTree, LearnWalkVisitsDepthFirstAndStopsAtTheFirstError) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":A[:B]"), 0);
  ASSERT_EQ(tree.Add(":A:C:D", ConflictRule::INHERIT, 1, 0x50020), 0);
  ASSERT_EQ(tree.Add(":A:C"), 0);
  ASSERT_EQ(tree.Add(":E"), 0);
  vondtest::ScriptedDevice device;
  vond::BufferDriver driver(&device, "", -1, false, true);

  WalkHooks hooks(tree);
  EeInfo result;
  EXPECT_TRUE(tree.tree.LearnWalk(hooks, driver, result));
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(hooks.log, (std::vector<std::string>{":A[:B] L []", ":A:C L []", ":A:C:D L []", ":E L []"}));

  WalkHooks failing(tree);
  failing.failAt = ":A:C";
  EXPECT_FALSE(tree.tree.LearnWalk(failing, driver, result));
  EXPECT_EQ(result.GetCode(), -286);
  EXPECT_EQ(failing.log, (std::vector<std::string>{":A[:B] L []", ":A:C L []"}));

  // The branch walk from the A node passes every node's path header.
  WalkHooks branch(tree);
  EeInfo branchResult;
  ParseNode* a = tree.tree.Find(Scan("A"));
  ASSERT_NE(a, nullptr);
  CanonicalHead path;
  path.AddKeyword(*a->Definition());
  EXPECT_TRUE(a->BranchWalk(branch, path, driver, branchResult));
  EXPECT_EQ(branch.log, (std::vector<std::string>{":A[:B] B [:A:B]", ":A:C B [:A:C]", ":A:C:D B [:A:C:D]"}));

  WalkHooks none(tree);
  ParseNode* e = tree.tree.Find(Scan("E"));
  CanonicalHead ePath;
  ePath.AddKeyword(*e->Definition());
  EXPECT_FALSE(e->BranchWalk(none, ePath, driver, branchResult));
  EXPECT_EQ(none.log, (std::vector<std::string>{":E B [:E]"}));
}

TEST(ParseTree, RegistersEveryGrammarDepthFirst) {
  TestTree tree;
  ASSERT_EQ(tree.Add(":A:B", ConflictRule::INHERIT, 1, 0x3002e), 0);  // set and query grammar
  ASSERT_EQ(tree.Add(":A", ConflictRule::INHERIT, 1, 0x50024), 0);    // query grammar
  ASSERT_EQ(tree.Add(":C", ConflictRule::INHERIT, 1, 0x50020), 0);    // none
  std::vector<const vond::ParamGrammar*> seen;
  tree.tree.RegisterFactories([&](const vond::ParamGrammar& grammar) { seen.push_back(&grammar); });
  EXPECT_EQ(seen, (std::vector<const vond::ParamGrammar*>{vondtest::TestGrammar(1), vondtest::TestGrammar(0),
                                                          vondtest::TestGrammar(1)}));
}

}  // namespace
