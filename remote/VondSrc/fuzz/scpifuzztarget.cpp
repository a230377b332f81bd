// The fuzz target of the SCPI parser runtime: one input is one stretch of
// controller input (with the memory drivers' escapes for bus events) run
// through the command processor over the test command set. No input may end
// the process, break an invariant or queue an error text with a byte that a
// reader of the answer would take as its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bufferdriver.h"
#include "commandcontext.h"
#include "driverMsg.h"
#include "eeinfo.h"
#include "parsetree.h"
#include "scripteddevice.h"
#include "statushand.h"
#include "testcommandset.h"

namespace {

// Longer inputs say nothing new and slow the search down.
constexpr std::size_t kMaxInput = 1 << 16;

vond::ParseTree& Tree() {
  static vond::ParseTree* tree = [] {
    auto* made = new vond::ParseTree();
    vondtest::RegisterTestCommands(*made);
    return made;
  }();
  return *tree;
}

bool IsControl(unsigned char c) {
  const unsigned char low = c & 0x7F;
  return low < 0x20 || low == 0x7F;
}

// Pops every queued entry; an entry text with a control byte is a failure.
void CheckQueuedTexts(vond::StatusHandler& status, vond::Driver& primary) {
  while (status.ErrorCount() > 0) {
    vond::EeRecord record;
    status.PopError(record, primary);
    for (const char c : record.EntryText()) {
      if (IsControl(static_cast<unsigned char>(c))) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  vondtest::SessionLog().clear();
  vond::StatusHandler status;
  vondtest::ScriptedDevice primary;
  vond::CommandContext context(Tree(), &status);
  vond::BufferDriver driver(&primary, reinterpret_cast<const char*>(data), static_cast<int>(size), false, true);
  context.Run(driver);
  // Markers still pending release the last responses' values.
  vond::DriverMsg pending;
  while (driver.WaitForControlOrMarker(pending)) {
  }
  context.CheckInvariants();
  CheckQueuedTexts(status, primary);
  return 0;
}
