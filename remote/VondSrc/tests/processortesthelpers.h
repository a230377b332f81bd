#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandcontext.h"
#include "eeinfo.h"
#include "parsetree.h"
#include "iotesthelpers.h"
#include "pterror.h"
#include "scripteddevice.h"
#include "statushand.h"
#include "testcommandset.h"

namespace vondtest {

// One queued error/event: its code and detail.
struct QueuedError {
  int code;
  std::string detail;
  std::string extra;
};

// A parse tree with the test command set and a processor over it. Each Send runs the
// processor over a text until its end and answers what reached the primary
// driver, the escaped end of a response turned into a line feed.
class ProcessorSession {
 public:
  // Over the test command set, or over the commands that register adds.
  ProcessorSession();
  explicit ProcessorSession(void (*registerCommands)(vond::ParseTree&));
  ~ProcessorSession();

  std::string Send(const std::string& text);
  // Pops every queued error/event, oldest first.
  std::vector<QueuedError> Errors();
  std::vector<int> ErrorCodes();

  vond::StatusHandler& Status() { return context->GetStatusHandler(); }

  ScriptedDevice primary;
  vond::ParseTree tree;
  vond::StatusHandler status;
  std::unique_ptr<vond::CommandContext> context;
};

}  // namespace vondtest
