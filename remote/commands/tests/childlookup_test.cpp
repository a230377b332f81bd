// The indexed child lookup of the parse tree against the scan of every
// child, at every node of the tree holding the whole command set: typed
// forms of the node's children and of its default children's children, with
// and without suffixes, and near misses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandtable.h"
#include "eeinfo.h"
#include "keyworddef.h"
#include "keywords.h"
#include "parsetree.h"
#include "pterror.h"

namespace commandstest {
namespace {

// The long and short forms of a definition and of its alternatives.
void AddForms(const vond::KeywordDef& definition, std::vector<std::string>& forms) {
  auto add = [&](const vond::KeywordDef& mnemonic) {
    const std::string text = mnemonic.Text();
    forms.push_back(text);
    forms.push_back(text.substr(0, static_cast<std::size_t>(mnemonic.ShortLength())));
  };
  add(definition);
  if (const vond::AliasKeywordDef* alias = definition.AsAlias()) {
    for (int i = 0; i < alias->AlternativeCount(); ++i) add(alias->Alternative(i));
  }
}

// What a user could type that some child of the node, or of its default
// children, might match: each form bare, with suffixes inside and outside
// the limits, and shortened or lengthened by one character.
std::vector<std::string> TypedTexts(const vond::ParseNode& node) {
  std::vector<std::string> forms;
  for (const vond::ParseNode* level = &node; level != nullptr;) {
    const vond::ParseNode* defaultChild = nullptr;
    for (int i = 0; i < level->ChildCount(); ++i) {
      const vond::ParseNode& child = level->Child(i);
      AddForms(*child.Definition(), forms);
      if (child.IsDefaultNode()) defaultChild = &child;
    }
    level = defaultChild;
  }
  std::vector<std::string> texts;
  for (const std::string& form : forms) {
    if (form.empty()) continue;
    for (const char* suffix : {"", "0", "1", "2", "4", "17", "999999"}) texts.push_back(form + suffix);
    texts.push_back(form.substr(0, form.size() - 1));
    texts.push_back(form + "X");
  }
  return texts;
}

struct Tally {
  int nodes = 0;
  int found = 0;
  int missed = 0;
};

void CompareBelow(const vond::ParseNode& node, Tally& tally) {
  if (node.ChildCount() == 0) return;
  ++tally.nodes;
  for (const std::string& text : TypedTexts(node)) {
    vond::Keyword typed;
    vond::EeInfo result;
    typed.SetText(text.c_str(), static_cast<int>(text.size()), result);
    if (result.IsError()) continue;
    const vond::ParseNode* indexed = node.FindChild(typed);
    const vond::ParseNode* scanned = node.FindChildByScan(typed);
    ASSERT_EQ(indexed, scanned) << "typed " << text << " below a node with " << node.ChildCount() << " children";
    ++(indexed != nullptr ? tally.found : tally.missed);
  }
  for (int i = 0; i < node.ChildCount(); ++i) CompareBelow(node.Child(i), tally);
}

TEST(ChildLookup, IndexAgreesWithTheScanAtEveryNodeOfTheCommandSet) {
  vond::ParseTree tree;
  vond::PtError error;
  vond::RegisterSystemCommands(tree, 1, error);
  ASSERT_FALSE(error.IsError());
  Tally tally;
  CompareBelow(tree.Root(), tally);
  // Every lookup path was taken many times: matches and misses.
  EXPECT_GT(tally.nodes, 500);
  EXPECT_GT(tally.found, 10000);
  EXPECT_GT(tally.missed, 10000);
}

}  // namespace
}  // namespace commandstest
