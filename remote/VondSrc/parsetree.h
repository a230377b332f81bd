#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canonicalhead.h"
#include "commandentry.h"
#include "keyworddef.h"
#include "keywordformindex.h"

namespace vond {

class CommandAttributes;
class HeaderDef;

// One node of the parse tree: a keyword definition (none at the root), the
// command entry of the header that ends here (if any), and the children in
// insertion order. A node whose keyword is optional is a default node; a
// node has at most one default child.
class ParseNode final : public PathNode {
 public:
  // The root.
  ParseNode() = default;
  ParseNode(ParseNode* parent, std::unique_ptr<KeywordDef> definition);
  ParseNode(const ParseNode&) = delete;
  ParseNode& operator=(const ParseNode&) = delete;
  ~ParseNode();

  const PathNode* PathParent() const override { return parent_; }
  const KeywordDef* PathDefinition() const override { return definition_.get(); }

  ParseNode* Parent() const { return parent_; }
  const KeywordDef* Definition() const { return definition_.get(); }
  bool IsDefaultNode() const { return definition_ != nullptr && definition_->IsOptional(); }
  // The node's own entry; none when no registered header ends here.
  CommandEntry* Entry() const { return entry_.get(); }
  // The own entry, or without one the entry reached through the default
  // child, recursively.
  CommandEntry* DefaultCommand() const;
  int ChildCount() const { return static_cast<int>(children_.size()); }
  ParseNode& Child(int i) const;

  // The node of the typed header's keywords from level on, below this node,
  // or none. branch becomes the node of the header's next-to-last keyword
  // (found through default nodes where the header leaves optional keywords
  // out); for a single keyword it stays as it was.
  ParseNode* Find(const CanonicalHead& header, ParseNode*& branch, int level);
  // The first child that matches the typed keyword, else the same search in
  // the default child, recursively; none without a match. Only the children
  // that the form index names for the typed text are tried.
  ParseNode* FindChild(const Keyword& typed) const;
  // The same search trying every child in turn: what the index must agree
  // with.
  ParseNode* FindChildByScan(const Keyword& typed) const;

  // Inserts the definition's keywords from level on below this node and
  // gives the entry to the node of the last one. On success the entry is
  // taken; on failure the error holds the refusal, the entry stays with the
  // caller and the nodes created so far stay in the tree.
  void Insert(const HeaderDef& definition, int level, std::unique_ptr<CommandAttributes>& entry,
              PtError& error);

  // The learn or branch walk from this node, the node before its children:
  // every entry goes to the processor's learn step with header (a copy per
  // step; in branch mode extended by each child's keyword). Stops at the
  // first error. Answers whether any step answered true.
  bool Walk(ProcessorHooks& processor, const CanonicalHead& header, Driver& driver, EeInfo& result,
            WalkMode mode);
  bool BranchWalk(ProcessorHooks& processor, const CanonicalHead& pathHeader, Driver& driver, EeInfo& result);

  // Removes the commands of one package from this node and its subtree.
  void UnloadPackage(int packageId);
  void RegisterFactories(const GrammarRegistration& registration) const;
  void CheckInvariants() const;

 private:
  // The node that holds the child definition's keyword level or would
  // collide with it: searched from this node, or from the nearest ancestor
  // that is not a default node.
  const ParseNode* FindConflicting(const KeywordDef& definition) const;
  const ParseNode* SearchConflicting(const KeywordDef& definition) const;
  ParseNode* DefaultChild() const;
  ParseNode* ChildEqualTo(const KeywordDef& definition) const;
  ParseNode* AppendChild(const KeywordDef& definition);

  ParseNode* parent_ = nullptr;
  std::unique_ptr<KeywordDef> definition_;
  std::unique_ptr<CommandEntry> entry_;
  std::vector<std::unique_ptr<ParseNode>> children_;
  // The children by their keyword forms, filled as children are appended.
  KeywordFormIndex childForms_;
  // The first default child; none without one.
  ParseNode* defaultChild_ = nullptr;
};

// The dictionary of command headers: every registered header pattern is a
// path of nodes from the root, the node of its last keyword carrying the
// command's entry. Filled by AddCommand, read by the command processor,
// deleted as a whole. No lock: nothing may read it while it is filled.
class ParseTree {
 public:
  ParseTree() = default;
  ParseTree(const ParseTree&) = delete;
  ParseTree& operator=(const ParseTree&) = delete;

  // Registers the header pattern with the record under the package. A
  // refusal leaves its code in error and, as detail, " - In Package <id>,
  // at  " and the pattern; a record that is not well formed is refused with
  // code 13, a parameter grammar that is not with code 14. An empty pattern
  // adds nothing.
  void AddCommand(const char* pattern, const CommandRecord* record, ConflictRule rule, int packageId,
                  PtError& error);
  // Clears the error; inserts the definition with the entry (taken on
  // success) unless the definition has no keywords.
  void Insert(const HeaderDef& definition, std::unique_ptr<CommandAttributes>& entry, PtError& error);

  // The node of a typed header looked up from the root, or none.
  ParseNode* Find(const CanonicalHead& header);
  // The same; branch is set to none first and then records the branch node.
  ParseNode* Find(const CanonicalHead& header, ParseNode*& branch);

  // Removes the commands of one package. A group left with one member gives
  // way to that member; nodes stay.
  void UnloadPackage(int packageId);
  // Every command's parameter grammars, depth first.
  void RegisterFactories(const GrammarRegistration& registration) const;
  // Every command of the tree to the processor's learn step with an empty
  // header; stops at the first error.
  bool LearnWalk(ProcessorHooks& processor, Driver& driver, EeInfo& result);
  void CheckInvariants() const;

  // Changed by every operation that may change the tree (mutable access to
  // the root included): a node found under one generation stays valid while
  // the generation is the same.
  uint64_t Generation() const { return generation_; }

  ParseNode& Root() {
    ++generation_;
    return root_;
  }
  const ParseNode& Root() const { return root_; }

 private:
  ParseNode root_;
  uint64_t generation_ = 0;
};

}  // namespace vond
