// The system command set's cost: registering all of it into a fresh parse
// tree, and simple program messages per second through a memory driver and
// the command processor, once with the whole set registered and once with
// only the commands answered in the server (the reference: the processor
// as it ran before the set existed). Forwarded commands reach an in-process
// stand-in for the scripts that answers at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bufferdriver.h"
#include "commandcontext.h"
#include "commandrows.h"
#include "commandtable.h"
#include "parsetree.h"
#include "pterror.h"
#include "scripteddevice.h"
#include "sharedbridge.h"
#include "statushand.h"
#include "tavik/shared_message.h"

namespace {

constexpr int kMessagesPerRun = 100;

// Accepts every request at once and answers it with one double.
class InstantScripts : public vond::ScriptsStandIn {
 public:
  InstantScripts() { vond::SharedBridge::Instance().AttachStandIn(this); }
  ~InstantScripts() override { vond::SharedBridge::Instance().AttachStandIn(nullptr); }
  InstantScripts(const InstantScripts&) = delete;
  InstantScripts& operator=(const InstantScripts&) = delete;

  int32_t Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) override {
    tavik::SharedMessageReader reader;
    if (reader.Open(request, length) != 0) return -1;
    tavik::SharedMessageBuilder builder(record_, sizeof record_);
    builder.Start(reader.Word0());
    builder.AddDouble(1.5e9);
    std::size_t used = 0;
    builder.Finish(used);
    answer.assign(record_, record_ + used);
    return 0;
  }

 private:
  // Room for the header and one item; the answer is copied out of it.
  uint8_t record_[64] = {};
};

enum class Table { kWhole, kLocalOnly };

void RegisterLocalCommands(vond::ParseTree& tree) {
  const auto rows = vond::CommandRows();
  const auto commands = vond::SystemCommands();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != vond::kNoCommandId) continue;
    vond::PtError error;
    tree.AddCommand(commands[i].pattern, commands[i].record, vond::ConflictRule::INHERIT, 1, error);
  }
}

// A processor over a parse tree; Send runs it over a text held in memory.
class Session {
 public:
  explicit Session(Table table) {
    if (table == Table::kWhole) {
      vond::PtError error;
      vond::RegisterSystemCommands(tree_, 1, error);
    } else {
      RegisterLocalCommands(tree_);
    }
    context_ = std::make_unique<vond::CommandContext>(tree_, &status_);
  }

  void Send(const std::string& text) {
    primary_.output.clear();
    vond::BufferDriver driver(&primary_, text.c_str(), static_cast<int>(text.size()), false, true);
    context_->Run(driver);
    vond::DriverMsg pending;
    while (driver.WaitForControlOrMarker(pending)) {
    }
  }

 private:
  vondtest::ScriptedDevice primary_;
  vond::ParseTree tree_;
  vond::StatusHandler status_;
  std::unique_ptr<vond::CommandContext> context_;
};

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

void SimpleCommands(benchmark::State& state, Table table, const char* message) {
  InstantScripts scripts;
  Session session(table);
  std::string text;
  for (int i = 0; i < kMessagesPerRun; ++i) text += message;
  for (auto _ : state) session.Send(text);
  state.SetItemsProcessed(state.iterations() * kMessagesPerRun);
}

BENCHMARK_CAPTURE(SimpleCommands, WholeTable_ESE_set, Table::kWhole, "*ESE 1\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_ESE_query, Table::kWhole, "*ESE?\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_forwarded_setting, Table::kWhole, ":FREQ:CENT 1E9\n");
BENCHMARK_CAPTURE(SimpleCommands, WholeTable_forwarded_query, Table::kWhole, ":FREQ:CENT?\n");
BENCHMARK_CAPTURE(SimpleCommands, LocalOnly_ESE_set, Table::kLocalOnly, "*ESE 1\n");
BENCHMARK_CAPTURE(SimpleCommands, LocalOnly_ESE_query, Table::kLocalOnly, "*ESE?\n");

}  // namespace
