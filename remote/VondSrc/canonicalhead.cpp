/*
 * Builds command headers from a node's place in the command tree. The path is found by following
 * parents upwards, and the root, which has no parent, is not counted as a level. BuildCanonical
 * spells out the path, guided by a typed header if there is one. BuildLearnHeader makes headers
 * for a sequence of commands, using the previous full header to leave out a repeated beginning.
 */
#include "canonicalhead.h"

#include <algorithm>
#include <cstring>

#include "assertfailed.h"
#include "keyworddef.h"

namespace vond {
namespace {

// A keyword with the definition's mnemonic and no typed suffix.
Keyword UntypedKeyword(const KeywordDef& definition, bool longForm) {
  Keyword keyword;
  keyword.SetFromDefinition(definition, 1, longForm);
  keyword.ResetSuffix();
  return keyword;
}

bool SameMnemonicAndSuffix(const Keyword& a, const Keyword& b) {
  return std::strcmp(a.Mnemonic(), b.Mnemonic()) == 0 && a.Suffix() == b.Suffix();
}

}  // namespace

int HeaderPath::Depth() const {
  int depth = 0;
  for (const PathNode* node = node_; node != nullptr && node->PathParent() != nullptr;
       node = node->PathParent()) {
    ++depth;
  }
  return depth;
}

const KeywordDef& HeaderPath::Element(int i) const {
  const int depth = Depth();
  VOND_ASSERT(i >= 0 && i < depth);
  const PathNode* node = node_;
  // Index 0 is the level just below the root, so the walk goes up from the deepest node. With
  // depth 3, element 0 is two steps up and element 2 is the node itself.
  for (int up = depth - 1 - i; up > 0; --up) node = node->PathParent();
  const KeywordDef* definition = node->PathDefinition();
  VOND_ASSERT(definition != nullptr);
  return *definition;
}

bool HeaderPath::IsCommonCommand() const { return Depth() == 1 && Element(0).Text()[0] == '*'; }

int HeaderPath::Levels(const KeywordDef* levels[CanonicalHead::kMaxKeywords]) const {
  // One walk up to the root, the deepest level first; then turned round.
  int depth = 0;
  for (const PathNode* node = node_; node != nullptr && node->PathParent() != nullptr;
       node = node->PathParent()) {
    // The caller's array has kMaxKeywords entries, so this must hold before the write.
    VOND_ASSERT(depth < CanonicalHead::kMaxKeywords);
    levels[depth] = node->PathDefinition();
    VOND_ASSERT(levels[depth] != nullptr);
    ++depth;
  }
  std::reverse(levels, levels + depth);
  return depth;
}

void HeaderPath::BuildCanonical(CanonicalHead& out, const CanonicalHead* typed, bool longForm) const {
  const KeywordDef* levels[CanonicalHead::kMaxKeywords];
  const int depth = Levels(levels);
  out.Clear();
  if (typed == nullptr || typed->IsEmpty()) {
    out.SetCommon(depth == 1 && levels[0]->Text()[0] == '*');  // IsCommonCommand without its walks
    for (int i = 0; i < depth; ++i) {
      // Without a typed header the short form leaves optional levels out, while the long form
      // names them.
      if (longForm || !levels[i]->IsOptional()) out.Append(UntypedKeyword(*levels[i], longForm));
    }
    return;
  }
  VOND_ASSERT(depth >= typed->Count());
  out.SetRooted(typed->IsRooted());
  out.SetQuery(typed->IsQuery());
  out.SetCommon(typed->IsCommon());
  int next = 0;
  for (int i = 0; i < depth; ++i) {
    // Typed keywords are matched in order, and next advances only on a match. For levels A, B, C
    // with B optional, typed "A:C" gives A, then an untyped B, then C.
    if (next < typed->Count() && levels[i]->Matches(typed->GetKeyword(next))) {
      Keyword keyword;
      keyword.SetFrom(typed->GetKeyword(next), *levels[i], longForm);
      // Digits read as part of the mnemonic are no suffix.
      if (levels[i]->MatchesLiterally(typed->GetKeyword(next))) keyword.ResetSuffix();
      out.Append(keyword);
      ++next;
    } else {
      // An optional level that the typed header left out.
      out.Append(UntypedKeyword(*levels[i], longForm));
    }
  }
}

void HeaderPath::BuildLearnHeader(CanonicalHead& out, CanonicalHead& previous, const int* suffixes,
                                  bool longForm, bool noShortening) const {
  const KeywordDef* levels[CanonicalHead::kMaxKeywords];
  const int depth = Levels(levels);
  VOND_ASSERT(suffixes != nullptr || depth == 0);
  CanonicalHead full;
  full.SetRooted(true);
  full.SetCommon(depth > 0 && levels[0]->Text()[0] == '*');
  for (int i = 0; i < depth; ++i) {
    // An optional level can be dropped only while its suffix is 1; another number would be lost
    // with it. The suffixes are indexed by level, so a skipped level still uses up its entry.
    if (!longForm && levels[i]->IsOptional() && suffixes[i] == 1) continue;
    Keyword keyword;
    keyword.SetFromDefinition(*levels[i], suffixes[i], longForm);
    full.Append(keyword);
  }

  out.CopyFrom(full);
  // All but the last keyword of the previous header can be shared. After A:B:C this is 2, so A:B:D
  // becomes just D, while A:B stays whole because no keyword would be left.
  const int shared = previous.Count() - 1;
  if (!noShortening && shared >= 1 && full.Count() > shared) {
    bool same = true;
    for (int i = 0; i < shared && same; ++i) {
      same = SameMnemonicAndSuffix(full.GetKeyword(i), previous.GetKeyword(i));
    }
    if (same) {
      out.Clear();
      out.SetCommon(full.IsCommon());
      for (int i = shared; i < full.Count(); ++i) out.Append(full.GetKeyword(i));
    }
  }
  // Stores the full header rather than the shortened one, since the next call compares keywords
  // from the start of the path.
  previous.CopyFrom(full);
}

}  // namespace vond
