#pragma once

#include <cstdint>
#include <memory>

#include "canonicalhead.h"
#include "commandentry.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "headercache.h"
#include "paramgrammar.h"

namespace vond {

class DriverMsg;
class DtoPool;
class ParseNode;
class ParseTree;
class StatusHandler;

// The command processor: reads the program messages of one parser I/O
// driver, splits them into message units, finds each header in the parse
// tree, parses the parameters by the command's grammar, calls the command's
// handler and assembles the query responses of one program message into one
// response message. Errors go to the status handler's error/event queue (or,
// in echo mode, into the output), and the rest of the program message is
// skipped or processed as the error's class says. Every handler gets the
// processor as its first argument.
//
// Runs on one thread; the driver and the status handler carry their own
// locks.
class CommandContext final : public ProcessorHooks {
 public:
  static constexpr int kMaxCoupledCommands = 32;

  // The tree is not owned and must outlive the processor. Without a status
  // handler the processor makes one of its own.
  explicit CommandContext(ParseTree& tree, StatusHandler* status = nullptr);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  StatusHandler& GetStatusHandler() { return *status_; }

  // Processes the driver's input until the driver reports the end of its
  // input stream.
  void Run(Driver& driver);
  // One pass of Run with the caller's result slot: processes up to the first
  // error or the end of the stream, without handling the error.
  void ProcessOnce(Driver& driver, EeInfo& result);
  // Writes the learn response: every learnable command's query answer as
  // header and values.
  void Learn(Driver& driver, EeInfo& result);

  // Called back by a command entry with a coupling function.
  void AddCoupledCommand(CommandEntry& entry, CanonicalHead& header, EeInfo& result) override;
  // One command of a learn or branch walk.
  bool LearnStep(Driver& driver, CommandEntry& entry, CanonicalHead& header, EeInfo& result,
                 WalkMode mode) override;

  void CheckInvariants();

 private:
  // The working storage of one Run call: the result slot, the parameter
  // and response lists and the headers of the current unit.
  struct UnitStorage;
  enum class UnitStart { kAgain, kHeader, kStop };
  enum class Form { kSet, kQuery, kNotFound };

  void ProcessInput(Driver& driver, UnitStorage& unit);
  // Ends a pass of ProcessInput: the error hook, coupled commands dropped,
  // lists emptied.
  void FinishPass(Driver& driver, UnitStorage& unit);
  UnitStart ReadUnitStart(Driver& driver, EeInfo& result);
  // The typed header of the header text in unit.typed and the node it
  // names (none when the header is empty, unknown or not well formed, the
  // error then in unit.result); resolved headers are kept by their text.
  ParseNode* ResolveHeader(const char* text, int length, UnitStorage& unit);
  ParseNode* LookupHeader(const CanonicalHead& typed);
  Form ClassifyHeader(const CanonicalHead& typed, const ParseNode* node) const;
  // The error of a header that names no command or no such form.
  void NotFound(const CanonicalHead& typed, const ParseNode* node, EeInfo& result);
  void ExecuteSet(Driver& driver, CommandEntry& entry, UnitStorage& unit);
  void ExecuteQuery(Driver& driver, CommandEntry& entry, UnitStorage& unit);
  void PrepareCommand(Driver& driver, CommandEntry& entry, bool query, UnitStorage& unit);
  void ParseCommandParameters(Driver& driver, const ParamGrammar* grammar, DtoList& parameters,
                              EeInfo& result);
  void RunCoupledCommands(EeInfo& result);
  void DropCoupledCommands();
  // Calls the coupled commands in order and empties the list: with run 1
  // while result (when given) stays free of errors, then with run 0.
  void CallCoupledCommands(EeInfo* result);
  // header: the response header, needed only when responses carry headers
  // (always for learn); none otherwise.
  void WriteResponse(const CanonicalHead* header, DtoList& parameters, DtoList& responses, Driver& driver,
                     EeInfo& result, bool learn);
  // Reports the error or acts on the driver event; answers whether the rest
  // of the program message is skipped.
  bool HandleError(EeInfo& result, Driver& driver);
  void ReportError(EeInfo& error, Driver& driver);
  // Skips up to the terminator of the program message (or a device clear).
  void SkipRestOfMessage(Driver& driver, UnitStorage& unit);
  void MarkMessageEnd(const DriverMsg& message);
  void MarkUnitSeparator() { compound_ = 1; }
  void ReleaseUnitValues(UnitStorage& unit);

  ParamParseState parseState_;
  ParseTree* tree_;
  std::unique_ptr<DtoPool> pool_;
  std::unique_ptr<CouplingFn[]> coupled_;
  int coupledCount_ = 0;
  CommandEntry* currentCommand_ = nullptr;
  int endOfMessage_ = 0;
  int queryNotify_ = 0;
  int responseHeader_ = 0;
  int learnHeaderMode_ = 0;
  int learnHeaderFlag_ = 0;
  CanonicalHead currentPath_;
  CanonicalHead lastLearnHeader_;
  int compound_ = 0;
  int responseWritten_ = 0;
  int parsed_ = 0;
  StatusHandler* status_;
  std::unique_ptr<StatusHandler> ownedStatus_;
  DtoList bound_;
  // The node of the next-to-last keyword of the last header found: the base
  // of a relative header.
  ParseNode* branch_ = nullptr;
  HeaderCache headers_;
};

}  // namespace vond
