#pragma once

#include <deque>
#include <map>
#include <string>

#include "commandtesthelpers.h"
#include "iab.h"
#include "iotesthelpers.h"
#include "parsetree.h"
#include "pterror.h"

namespace vondtest {

// A parse tree with records made on the fly; every registered command is
// known by a label, "<pattern>" for package 1 and "<pattern>@<package>"
// otherwise.
class TestTree {
 public:
  // Registers the pattern; returns the error code and keeps the error text.
  int Add(const char* pattern, vond::ConflictRule rule = vond::ConflictRule::INHERIT, int package = 1,
          uint32_t flags = 0x5002a, int tag = 0) {
    records_.emplace_back(flags, tag);
    const vond::CommandRecord* record = records_.back().Get();
    std::string label = pattern;
    if (package != 1) {
      label += '@';
      label += std::to_string(package);
    }
    labels_[record] = label;
    vond::PtError error;
    tree.AddCommand(pattern, record, rule, package, error);
    char text[vond::PtError::kTextBufferSize];
    lastText = error.IsError() ? error.GetText(text, sizeof text) : "";
    return error.GetCode();
  }

  // The label of a single command; "group" for a package group, "-" for none.
  std::string Label(vond::CommandEntry* entry) const {
    if (entry == nullptr) return "-";
    vond::CommandAttributes* command = entry->AsCommand();
    if (command == nullptr) return "group";
    return labels_.at(&command->Record());
  }

  // The command a typed header leads to: its label, "-" for a node without
  // command, "none" when no node is found.
  std::string Lookup(const char* typed) {
    vond::ParseNode* node = tree.Find(Scan(typed));
    return node == nullptr ? "none" : Label(node->DefaultCommand());
  }

  // The record of the last Add, to replace its slots.
  TestRecord& LastRecord() { return records_.back(); }
  // The entry of the node that the typed header leads to.
  vond::CommandEntry* EntryOf(const char* typed) {
    vond::ParseNode* node = tree.Find(Scan(typed));
    return node != nullptr ? node->DefaultCommand() : nullptr;
  }

  vond::ParseTree tree;
  std::string lastText;

 private:
  std::deque<TestRecord> records_;
  std::map<const vond::CommandRecord*, std::string> labels_;
};

}  // namespace vondtest
