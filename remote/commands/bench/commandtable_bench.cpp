// The system command set's cost: registering all of it into a fresh parse
// tree, and simple program messages per second through a memory driver and
// the command processor, once with the whole set registered and once with
// only the commands answered in the server (the reference: the processor
// as it ran before the set existed). Forwarded commands reach an in-process
// stand-in for the scripts that answers at once. Beside them, one child
// lookup through the parse tree's form index and by the scan of every child.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "commandtable.h"
#include "eeinfo.h"
#include "inprocesssession.h"
#include "keywords.h"
#include "parsetree.h"
#include "pterror.h"

namespace {

using benchsession::InstantScripts;
using benchsession::Session;
using benchsession::Table;

constexpr int kMessagesPerRun = 100;

void BM_RegisterWholeTable(benchmark::State& state) {
  vond::SystemCommands();  // the records are built once per run, not per registration
  for (auto _ : state) {
    vond::ParseTree tree;
    vond::PtError error;
    vond::RegisterSystemCommands(tree, 1, error);
    if (error.IsError()) state.SkipWithError("registration refused");
    benchmark::DoNotOptimize(tree.Root());
  }
  state.counters["headers"] = static_cast<double>(vond::SystemCommands().size());
}
BENCHMARK(BM_RegisterWholeTable)->Unit(benchmark::kMillisecond);

// The child lookup that a forwarded ":FREQ" needs below the root: through
// the form index, and by trying every child (the root's, then the hundreds
// of the default [:SENSe] node's).
void ChildLookup(benchmark::State& state, bool indexed) {
  vond::ParseTree tree;
  vond::PtError error;
  vond::RegisterSystemCommands(tree, 1, error);
  vond::Keyword typed;
  vond::EeInfo result;
  typed.SetText("FREQ", 4, result);
  const vond::ParseNode& root = tree.Root();
  for (auto _ : state) {
    benchmark::DoNotOptimize(indexed ? root.FindChild(typed) : root.FindChildByScan(typed));
  }
}
BENCHMARK_CAPTURE(ChildLookup, FREQ_indexed, true);
BENCHMARK_CAPTURE(ChildLookup, FREQ_scan, false);

// Items are commands: a program message of several counts each.
void SimpleCommands(benchmark::State& state, Table table, const char* message) {
  InstantScripts scripts;
  Session session(table);
  std::string text;
  for (int i = 0; i < kMessagesPerRun; ++i) text += message;
  for (auto _ : state) session.Send(text);
  const auto commands = 1 + std::count(message, message + std::strlen(message), ';');
  state.SetItemsProcessed(state.iterations() * kMessagesPerRun * commands);
}

BENCHMARK_CAPTURE(SimpleCommands, WholeTable_ESE_set, Table::kWhole, "*ESE 1\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_ESE_query, Table::kWhole, "*ESE?\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_forwarded_setting, Table::kWhole, ":FREQ:CENT 1E9\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_forwarded_query, Table::kWhole, ":FREQ:CENT?\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_status_message, Table::kWhole,
                  "*ESE 32;*ESE?;:STAT:QUES:ENAB 5;:SYST:ERR?\n");
BENCHMARK_CAPTURE(SimpleCommands, LocalOnly_ESE_set, Table::kLocalOnly, "*ESE 1\n");
BENCHMARK_CAPTURE(SimpleCommands, LocalOnly_ESE_query, Table::kLocalOnly, "*ESE?\n");

}  // namespace
