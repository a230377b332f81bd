/*
 * Stores command header patterns as a tree of keyword nodes and finds the node that a typed header
 * leads to. AddCommand parses a pattern, checks its record and grammars, then goes down from the
 * root, reusing equal children and appending missing ones, and hands the command's entry to the
 * last node. Lookup takes one typed keyword per step and passes through default children where the
 * header leaves optional keywords out, so insertion refuses patterns that would make such a lookup
 * ambiguous. Unloading drops entries but keeps the nodes, so the child positions held by the form
 * index stay valid.
 */
#include "parsetree.h"

#include <cstdio>
#include <initializer_list>

#include "assertfailed.h"
#include "eeinfo.h"
#include "grammarcheck.h"
#include "headerdef.h"
#include "iab.h"
#include "pterror.h"

namespace vond {
namespace {

// The detail of a refused registration: the package text and the pattern.
void DescribeRefusal(PtError& error, int packageId, const char* pattern) {
  // The text takes 14 characters, up to 11 for a 32-bit id and 7 more: 32 and the terminating
  // zero. The pattern has no such bound and is therefore appended separately.
  char package[48];
  std::snprintf(package, sizeof package, " - In Package %d,  at  ", packageId);
  error.ClearText();
  error.AppendText(package);
  error.AppendText(pattern);
}

}  // namespace

ParseNode::ParseNode(ParseNode* parent, std::unique_ptr<KeywordDef> definition)
    : parent_(parent), definition_(std::move(definition)) {
  // The root comes from the default constructor, so a node built here must have both a parent and
  // a keyword.
  VOND_ASSERT(parent != nullptr && definition_ != nullptr);
}

ParseNode::~ParseNode() = default;

ParseNode& ParseNode::Child(int i) const {
  VOND_ASSERT(i >= 0 && i < ChildCount());
  return *children_[static_cast<std::size_t>(i)];
}

ParseNode* ParseNode::DefaultChild() const { return defaultChild_; }

CommandEntry* ParseNode::DefaultCommand() const {
  if (entry_ != nullptr) return entry_.get();
  const ParseNode* child = DefaultChild();
  return child != nullptr ? child->DefaultCommand() : nullptr;
}

ParseNode* ParseNode::FindChild(const Keyword& typed) const {
  // A child matches through its form equal to the typed text with its
  // digits (the literal) or to the mnemonic: the two lists of candidates are
  // merged in ascending positions, so the first match is the scan's.
  std::span<const int> literal;
  if (typed.Literal()[0] != '\0') literal = childForms_.Positions(typed.Literal());
  std::span<const int> mnemonic = childForms_.Positions(typed.Mnemonic());
  while (!literal.empty() || !mnemonic.empty()) {
    int position;
    // With literal positions {1, 4} and mnemonic positions {0, 4} the order tried is 0, 1, 4: a
    // position in both lists is taken from both at once and tried a single time.
    if (mnemonic.empty() || (!literal.empty() && literal.front() <= mnemonic.front())) {
      position = literal.front();
      if (!mnemonic.empty() && mnemonic.front() == position) mnemonic = mnemonic.subspan(1);
      literal = literal.subspan(1);
    } else {
      position = mnemonic.front();
      mnemonic = mnemonic.subspan(1);
    }
    ParseNode* child = children_[static_cast<std::size_t>(position)].get();
    // The index only proposes candidates by form; Matches decides, and a refused candidate leaves
    // the merge running.
    if (child->definition_->Matches(typed)) return child;
  }
  // Skipping an optional keyword does not use up the typed one: the same keyword is searched again
  // one node lower.
  return defaultChild_ != nullptr ? defaultChild_->FindChild(typed) : nullptr;
}

ParseNode* ParseNode::FindChildByScan(const Keyword& typed) const {
  ParseNode* defaultChild = nullptr;
  for (const auto& child : children_) {
    if (child->definition_->Matches(typed)) return child.get();
    // Remembered but not entered yet, because a later sibling that matches must win over anything
    // below the default child.
    if (child->IsDefaultNode()) defaultChild = child.get();
  }
  return defaultChild != nullptr ? defaultChild->FindChildByScan(typed) : nullptr;
}

ParseNode* ParseNode::Find(const CanonicalHead& header, ParseNode*& branch, int level) {
  ParseNode* node = this;
  for (; level < header.Count(); ++level) {
    node = node->FindChild(header.GetKeyword(level));
    if (node == nullptr) return nullptr;
    // For three keywords, levels 0 and 1 set branch and level 2 does not. When a later keyword is
    // not found, branch keeps the last node set.
    if (level + 1 < header.Count()) branch = node;
  }
  return node;
}

ParseNode* ParseNode::ChildEqualTo(const KeywordDef& definition) const {
  for (const auto& child : children_) {
    if (child->definition_->Equals(definition)) return child.get();
  }
  return nullptr;
}

const ParseNode* ParseNode::SearchConflicting(const KeywordDef& definition) const {
  for (const auto& child : children_) {
    if (child->definition_->Equals(definition) || child->definition_->ConflictsWith(definition)) {
      return child.get();
    }
    // A typed header may leave the default node out, so that node's children compete with its
    // siblings for the same keyword.
    if (child->IsDefaultNode()) {
      if (const ParseNode* found = child->SearchConflicting(definition)) return found;
    }
  }
  return nullptr;
}

const ParseNode* ParseNode::FindConflicting(const KeywordDef& definition) const {
  // Children of a default node can be typed in the place of its siblings, so the search has to
  // start above the whole chain of default nodes. The root has no definition and so ends the
  // climb.
  const ParseNode* start = this;
  while (start->IsDefaultNode()) start = start->parent_;
  return start->SearchConflicting(definition);
}

ParseNode* ParseNode::AppendChild(const KeywordDef& definition) {
  std::unique_ptr<KeywordDef> copy;
  // The node gets an object of its own rather than the caller's definition, and an alias must keep
  // its derived type.
  if (definition.IsAlias()) {
    copy = std::make_unique<AliasKeywordDef>();
  } else {
    copy = std::make_unique<KeywordDef>();
  }
  copy->CopyFrom(definition);
  children_.push_back(std::make_unique<ParseNode>(this, std::move(copy)));
  ParseNode* child = children_.back().get();
  // The index records the position in children_, so the child is appended first. Appending at the
  // end keeps positions ascending, which the merge in FindChild relies on.
  childForms_.Add(*child->definition_, ChildCount() - 1);
  if (defaultChild_ == nullptr && child->IsDefaultNode()) defaultChild_ = child;
  return child;
}

void ParseNode::Insert(const HeaderDef& definition, int level, std::unique_ptr<CommandAttributes>& entry,
                       PtError& error) {
  VOND_ASSERT(entry != nullptr);
  const int count = definition.Count();
  ParseNode* node = this;
  for (;; ++level) {
    // Reachability: a header that can end here (the rest of the pattern is
    // optional) must not meet a command reached otherwise.
    if (definition.AllOptionalFrom(level)) {
      if (const CommandEntry* reached = node->DefaultCommand()) {
        // The package test comes first: a second command of the same package is refused here even
        // where Combine could otherwise be asked to join the two.
        if (reached->BelongsTo(entry->PackageId())) {
          error.SetCode(PtError::kPackageIdConflict);
          return;
        }
        // Two cases conflict. Keywords remain but the node has its own entry: A is registered and
        // A with an optional B arrives. Or the pattern ends here but the command lies behind the
        // default child: the same two in reverse order. With an own entry at the end, Combine
        // decides below; with keywords left and no own entry, the descent goes on.
        if ((level < count) == (node->entry_ != nullptr)) {
          error.SetCode(PtError::kConflictingCommand);
          return;
        }
      }
    }
    if (level == count) break;

    const KeywordDef& keyword = definition.Keyword(level);
    ParseNode* next = node->ChildEqualTo(keyword);
    if (next == nullptr) {
      // No equal child was found, so this would become a second default child, and lookup follows
      // just one.
      if (keyword.IsOptional() && node->DefaultChild() != nullptr) {
        error.SetCode(PtError::kConflictingDefaultNodes);
        return;
      }
      if (const ParseNode* conflicting = node->FindConflicting(keyword)) {
        // An equal direct child was ruled out above, so equality here means that the keyword
        // stands at another node reachable through default nodes.
        error.SetCode(conflicting->definition_->Equals(keyword) ? PtError::kPromotedKeyword
                                                                : PtError::kConflictingKeyword);
        return;
      }
      next = node->AppendChild(keyword);
    }
    node = next;
  }

  // Every member's path leads to the node, so that whichever member a group
  // keeps after an unload still knows its header.
  entry->Path().SetNode(node);
  if (node->entry_ == nullptr) {
    node->entry_ = std::move(entry);
  } else {
    CommandEntry* combined = node->entry_->Combine(entry, error);
    if (combined == nullptr) {
      // The refused entry goes back to the caller, so it must not keep pointing to a node that
      // does not hold it.
      entry->Path().SetNode(nullptr);
      return;
    }
    // A different object is a new group that has taken over the old entry. Without the release,
    // reset would delete that entry while the group still uses it.
    if (combined != node->entry_.get()) {
      static_cast<void>(node->entry_.release());  // now owned by the new group
      node->entry_.reset(combined);
    }
  }
  // The holder may be a new group, whose own path has not been set so far.
  node->entry_->Path().SetNode(node);
  error.Clear();
}

bool ParseNode::Walk(ProcessorHooks& processor, const CanonicalHead& header, Driver& driver, EeInfo& result,
                     WalkMode mode) {
  bool any = false;
  if (entry_ != nullptr) {
    // The step works on its own copy, so whatever it does to the header does not reach the
    // children.
    CanonicalHead stepHeader;
    stepHeader.CopyFrom(header);
    any = processor.LearnStep(driver, *entry_, stepHeader, result, mode);
    if (result.IsError()) return any;
  }
  for (const auto& child : children_) {
    CanonicalHead childHeader;
    childHeader.CopyFrom(header);
    if (mode == WalkMode::kBranch) childHeader.AddKeyword(*child->definition_);
    // The child's walk stands left of the "or": with any first, one true answer would keep the
    // remaining children from being visited.
    any = child->Walk(processor, childHeader, driver, result, mode) || any;
    if (result.IsError()) break;
  }
  return any;
}

bool ParseNode::BranchWalk(ProcessorHooks& processor, const CanonicalHead& pathHeader, Driver& driver,
                           EeInfo& result) {
  return Walk(processor, pathHeader, driver, result, WalkMode::kBranch);
}

void ParseNode::UnloadPackage(int packageId) {
  if (entry_ != nullptr) {
    if (entry_->AsCommand() != nullptr) {
      if (entry_->BelongsTo(packageId)) entry_.reset();
    } else {
      CommandEntry* left = entry_->RemovePackage(packageId);
      // The reset deletes the old group, so the entry that RemovePackage answers must no longer
      // belong to it.
      if (left != entry_.get()) entry_.reset(left);
    }
  }
  for (const auto& child : children_) child->UnloadPackage(packageId);
}

void ParseNode::RegisterFactories(const GrammarRegistration& registration) const {
  if (entry_ != nullptr) entry_->RegisterFactories(registration);
  for (const auto& child : children_) child->RegisterFactories(registration);
}

void ParseNode::CheckInvariants() const {
  if (definition_ != nullptr) definition_->CheckInvariants();
  if (entry_ != nullptr) {
    VOND_ASSERT(definition_ != nullptr);
    entry_->CheckInvariants();
  }
  int defaultChildren = 0;
  for (const auto& child : children_) {
    VOND_ASSERT(child != nullptr && child->parent_ == this);
    defaultChildren += child->IsDefaultNode() ? 1 : 0;
    child->CheckInvariants();
  }
  VOND_ASSERT(defaultChildren <= 1);
  // A default child missing from defaultChild_ would be found by the scan but not by the indexed
  // search.
  VOND_ASSERT((defaultChildren == 1) == (defaultChild_ != nullptr));
}

void ParseTree::AddCommand(const char* pattern, const CommandRecord* record, ConflictRule rule, int packageId,
                           PtError& error) {
  VOND_ASSERT(pattern != nullptr);
  HeaderDef definition;
  definition.Parse(pattern, error);
  if (error.IsError()) {
    DescribeRefusal(error, packageId, pattern);
    return;
  }
  // A record or grammar that would fault at the first message using it is
  // refused here, while the table is loaded.
  if (record == nullptr || !CommandAttributes::IsWellFormed(*record)) {
    error.SetCode(PtError::kIllegalCommandRecord);
    DescribeRefusal(error, packageId, pattern);
    return;
  }
  // The local pointer owns the entry until an insertion succeeds, so every refusal below deletes
  // it on return.
  auto entry = std::make_unique<CommandAttributes>(record, rule, packageId);
  for (const ParamGrammar* grammar : {entry->SetGrammarPointer(), entry->QueryGrammarPointer()}) {
    // A direction without a grammar has a null pointer and is accepted. These checks run before
    // Insert, so a refusal here leaves no nodes behind.
    if (grammar != nullptr && !IsWellFormedGrammar(*grammar)) {
      error.SetCode(PtError::kIllegalParameterGrammar);
      DescribeRefusal(error, packageId, pattern);
      return;
    }
  }
  Insert(definition, entry, error);
  if (error.IsError()) DescribeRefusal(error, packageId, pattern);
}

void ParseTree::Insert(const HeaderDef& definition, std::unique_ptr<CommandAttributes>& entry, PtError& error) {
  // Counted before the outcome is known, since even a refused insertion may have appended nodes.
  ++generation_;
  error.Clear();
  if (definition.Count() == 0) return;
  root_.Insert(definition, 0, entry, error);
}

ParseNode* ParseTree::Find(const CanonicalHead& header) {
  ParseNode* branch = nullptr;
  return Find(header, branch);
}

ParseNode* ParseTree::Find(const CanonicalHead& header, ParseNode*& branch) {
  branch = nullptr;
  return root_.Find(header, branch, 0);
}

void ParseTree::UnloadPackage(int packageId) {
  // The nodes survive, but their entries may be deleted or replaced, so results kept from an
  // earlier lookup have to be renewed.
  ++generation_;
  root_.UnloadPackage(packageId);
}

void ParseTree::RegisterFactories(const GrammarRegistration& registration) const {
  root_.RegisterFactories(registration);
}

bool ParseTree::LearnWalk(ProcessorHooks& processor, Driver& driver, EeInfo& result) {
  const CanonicalHead empty;
  return root_.Walk(processor, empty, driver, result, WalkMode::kLearn);
}

void ParseTree::CheckInvariants() const {
  VOND_ASSERT(root_.Definition() == nullptr && root_.Entry() == nullptr);
  root_.CheckInvariants();
}

}  // namespace vond
