#pragma once

#include <cstdint>
#include <span>

#include "commandrecord.h"

namespace vond {

class ParseTree;
class PtError;
struct CommandRow;

// One entry of the system command set: a header pattern and its record.
struct SystemCommand {
  const char* pattern;
  const CommandRecord* record;
};

// The flag word of a row's record: the grammar and handler bits of the
// directions it has, the branch-query value bit, and the learn bits: fixed
// (not learnable) for a command with both directions unless it is one of
// the few settings that follow the default rule, which carry the learn
// value bit like every set-only and query-only command.
uint32_t CommandFlags(const CommandRow& row);

// The system command set in registration order, one entry per command row.
// The records, their slots and the stubs they point at are built from the
// rows on first use and never change afterwards.
std::span<const SystemCommand> SystemCommands();

// Adds every system command to the tree under the package, with the INHERIT
// conflict rule, in table order. Stops at the first entry the tree refuses;
// the entries added before it stay in the tree.
void RegisterSystemCommands(ParseTree& tree, int packageId, PtError& error);

}  // namespace vond
