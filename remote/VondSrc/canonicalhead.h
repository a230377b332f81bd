#pragma once

#include "headers.h"

namespace vond {

class KeywordDef;

// What a header path reads of a parse-tree node: its parent (none at the
// root) and its keyword definition (none at the root). The tree's nodes
// implement it.
class PathNode {
 public:
  virtual const PathNode* PathParent() const = 0;
  virtual const KeywordDef* PathDefinition() const = 0;

 protected:
  ~PathNode() = default;
};

// A handle on one parse-tree node, which turns the node's definition path
// into canonical headers. Owns nothing.
class HeaderPath {
 public:
  explicit HeaderPath(const PathNode* node = nullptr) : node_(node) {}

  void SetNode(const PathNode* node) { node_ = node; }
  const PathNode* Node() const { return node_; }

  // Nodes from the node up to the root, the root excluded.
  int Depth() const;
  // The keyword definition at level i, level 0 the one below the root.
  const KeywordDef& Element(int i) const;
  // Exactly one level whose mnemonic begins with "*".
  bool IsCommonCommand() const;

  // The header a handler gets: without a typed header (or with an empty one)
  // every level in long form, or only the mandatory levels in short form, no
  // typed suffixes. With a typed header its flags and one keyword per level:
  // a level that the typed header names carries that keyword's suffix state,
  // an optional level it left out has no typed suffix.
  void BuildCanonical(CanonicalHead& out, const CanonicalHead* typed, bool longForm) const;

  // The header of one learn-response unit, with suffixes[i] at level i (Depth
  // entries). In short form an optional level with suffix 1 is left out.
  // Unless noShortening, the keywords it shares with the previous learn
  // header but that header's last are left out and the header is written
  // unrooted. previous becomes the new full header.
  void BuildLearnHeader(CanonicalHead& out, CanonicalHead& previous, const int* suffixes, bool longForm,
                        bool noShortening) const;

 private:
  // The definitions from level 0 down to the node; returns their number.
  int Levels(const KeywordDef* levels[CanonicalHead::kMaxKeywords]) const;

  const PathNode* node_;
};

}  // namespace vond
