#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commandrecord.h"
#include "parsetree.h"
#include "pterror.h"

namespace vondtest {

// One command of a test command table: its header pattern, its record and
// the slots the record points at.
struct TableCommand {
  std::string pattern;
  std::vector<vond::RecordSlot> slots;
  vond::CommandRecord record;
};

// Points every record of the table at its own slots; once, after the table
// is complete (the slots must not move afterwards).
template <class Table>
void LinkSlots(Table& table) {
  for (TableCommand& command : table) command.record.slots = command.slots;
}

// Registers every command of the table; a refused one ends the test program
// with the tree's text, since every test of the table depends on it.
template <class Table>
void RegisterTable(vond::ParseTree& tree, const Table& table, const char* name) {
  for (const TableCommand& command : table) {
    vond::PtError error;
    tree.AddCommand(command.pattern.c_str(), &command.record, vond::ConflictRule::INHERIT, 1, error);
    if (error.IsError()) {
      char text[vond::PtError::kTextBufferSize];
      std::fprintf(stderr, "%s: %s: %s", name, command.pattern.c_str(), error.GetText(text, sizeof text));
      std::abort();
    }
  }
}

}  // namespace vondtest
