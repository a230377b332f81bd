// Message units per second through the command processor for a mixed stream
// of common and status commands, over the memory driver. Not a test: run
// build/remote/VondSrc/fuzz/scpi_processor_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "bufferdriver.h"
#include "commandcontext.h"
#include "driverMsg.h"
#include "parsetree.h"
#include "scripteddevice.h"
#include "statushand.h"
#include "testcommandset.h"

namespace {

// Ten message units: settings, queries, an error and its read-out.
constexpr char kMessage[] =
    "*ESE 32;*SRE 16;*ESE?;*SRE?;*STB?;:STAT:OPER:ENAB 8;:STAT:OPER?;"
    ":STAT:QUES:COND?;*ESE 300;:SYST:ERR?\n";
constexpr int kUnitsPerMessage = 10;
constexpr int kMessages = 100;

void MixedStatusStream(benchmark::State& state) {
  vond::ParseTree tree;
  vondtest::RegisterTestCommands(tree);
  vond::StatusHandler status;
  vondtest::ScriptedDevice primary;
  vond::CommandContext context(tree, &status);
  std::string text;
  for (int i = 0; i < kMessages; ++i) text += kMessage;
  for (auto _ : state) {
    vond::BufferDriver driver(&primary, text.data(), static_cast<int>(text.size()), false, true);
    context.Run(driver);
    vond::DriverMsg pending;
    while (driver.WaitForControlOrMarker(pending)) {
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages * kUnitsPerMessage);
}
BENCHMARK(MixedStatusStream);

}  // namespace

BENCHMARK_MAIN();
