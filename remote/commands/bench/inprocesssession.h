#pragma once

// The command processor run in memory over a parse tree, with an in-process
// stand-in for the scripts that accepts every request at once: the rate the
// server reaches without a bus, the reference of the throughput benchmarks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commandcontext.h"
#include "parsetree.h"
#include "scripteddevice.h"
#include "sharedbridge.h"
#include "statushand.h"

namespace benchsession {

// Accepts every request at once and answers it with one double.
class InstantScripts : public vond::ScriptsStandIn {
 public:
  InstantScripts();
  ~InstantScripts() override;
  InstantScripts(const InstantScripts&) = delete;
  InstantScripts& operator=(const InstantScripts&) = delete;

  int32_t Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) override;

 private:
  // Room for the header and one item; the answer is copied out of it.
  uint8_t record_[64] = {};
};

// The whole system command set, or only the commands answered in the server.
enum class Table { kWhole, kLocalOnly };

// A processor over a parse tree; Send runs it over a text held in memory.
class Session {
 public:
  explicit Session(Table table);
  void Send(const std::string& text);

 private:
  vondtest::ScriptedDevice primary_;
  vond::ParseTree tree_;
  vond::StatusHandler status_;
  std::unique_ptr<vond::CommandContext> context_;
};

}  // namespace benchsession
