#pragma once

#include <cstdint>
#include <span>

#include "basedto.h"

namespace vond {

class Driver;
class DtoList;
class DtoPool;
class EeInfo;
class HelpBuffer;

// One slot of a parameter grammar, used in order by the grammar's data
// letters: for "d" and "s" a factory, for "p" a value that every use shares.
struct ParamSlot {
  ParamFactory factory = nullptr;
  BaseDto* shared = nullptr;
};

// The parameter list of one command direction: a grammar string and its
// slots. Grammar letters (a string is one node; nodes nest by prefix):
//   d  one value, a new object from the slot's factory for each use
//   p  one value, the shared object of the slot
//   s  one value, the object the pool keeps for the slot's factory
//   O  the node that follows is optional
//   R  the node that follows, zero or more times
//   Qn a sequence of n nodes, separated by commas (n: one or two digits)
//   An the first of n alternative nodes that matches
//   S  a value with unit: a value leaf, then a leaf whose object is the
//      SuffixDto listing the allowed units
// Any other letter is an internal fault.
struct ParamGrammar {
  const char* text;
  std::span<const ParamSlot> slots;
};

// The parse state the command processor keeps for the grammar interpreter.
struct ParamParseState {
  // Where the separator rules stand.
  enum Separator : int32_t {
    kValueStored = 0,    // the next value needs a comma before it
    kFirstParameter = 1, // no comma expected
    kCommaOptional = 2,  // a comma is needed, but the enclosing node may end
    kCommaTaken = 3,     // a comma was consumed and not yet used by a value
  };

  int32_t separator = kFirstParameter;
  // The pooled values of the "s" slots.
  DtoPool* pool = nullptr;
  // Every object bound during the current program message; the command
  // processor releases them at its end.
  DtoList* bound = nullptr;
};

// Parses the parameter list of one command at the driver's current message
// into params. The caller sets the separator to kFirstParameter and skips
// white space first. On return info holds no error, a mismatch (nothing of
// the kind the grammar expects) or an error.
void ParseParameters(const ParamGrammar& grammar, ParamParseState& state, Driver& driver, DtoList& params,
                     EeInfo& info);

// Appends the grammar's syntax text, e.g. "<numeric_value>[,<numeric_value>]".
void WriteParameterSyntax(const ParamGrammar& grammar, ParamParseState& state, HelpBuffer& help, EeInfo& info);

// Registers the slot of each "s" letter in the pool.
void RegisterPooledValues(const ParamGrammar& grammar, DtoPool& pool);

}  // namespace vond
