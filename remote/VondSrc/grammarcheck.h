#pragma once

#include "paramgrammar.h"

namespace vond {

// Whether a parameter grammar can be parsed without an internal fault: the
// string is exactly one node of the grammar language (counts of one or two
// digits, at least 1; nesting at most 32 deep); there is one slot per data
// letter, no more, each with its factory ("d", "s") or shared object ("p");
// every value can be parsed (no output-only type); and an "S" node has a
// numeric value leaf and a unit leaf whose object is a SuffixDto. Each
// factory is called once to see its product. The parse tree refuses a
// command whose grammar fails the check when it is registered.
bool IsWellFormedGrammar(const ParamGrammar& grammar);

}  // namespace vond
