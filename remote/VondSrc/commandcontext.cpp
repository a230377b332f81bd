/*
 * Turns a stream of driver messages into command calls: each unit's header is resolved in the
 * parse tree, its parameters are parsed and the set or query handler is run. Run repeats
 * ProcessInput, which works through units until an error, an event or the end of the stream stops
 * it; FinishPass then releases what the pass held, and HandleError reports the result. Flags such
 * as endOfMessage_, compound_ and responseWritten_ carry state from one unit to the next, so the
 * order in which they are set and tested matters. Learn lets the tree walk its commands, and
 * LearnStep answers for one of them.
 */
#include "commandcontext.h"

#include <array>
#include <cstdio>

#include "assertfailed.h"
#include "basedto.h"
#include "driver.h"
#include "driverMsg.h"
#include "dtopool.h"
#include "errorcontext.h"
#include "headercharclass.h"
#include "keyworddef.h"
#include "parsetree.h"
#include "statushand.h"

namespace vond {
namespace {

// Errors the processor raises itself.
struct ProcessorError {
  int32_t code;
  const char* text;
};
constexpr ProcessorError kCommandNotAllowed{-100, "Command not allowed"};
constexpr ProcessorError kQueryNotAllowed{-100, "Query not allowed"};
constexpr ProcessorError kIllegalHeaderSuffix{-100, "Illegal header suffix"};
constexpr ProcessorError kCommandNotFound{-113, "Command not found"};
constexpr ProcessorError kUnexpectedComma{-103, "Unexpected comma found"};
constexpr ProcessorError kUnexpectedCharacterAfterComma{-108, "Unexpected character found"};
constexpr ProcessorError kIllegalComma{-103, "Illegal comma detected"};
constexpr ProcessorError kTooManyParameters{-108, "Too many parameters"};
constexpr ProcessorError kUnexpectedCharacter{-101, "Unexpected character found"};
constexpr ProcessorError kTooManyCoupledCommands{-200, "Too many coupled commands"};
constexpr ProcessorError kIllegalTrigger{-105, "Illegal Group Execute Trigger"};
constexpr ProcessorError kHeaderSuffixError{-286, "Internal header suffix error"};
constexpr ProcessorError kLearnQueryFailed{-286, "*LRN query failed"};
constexpr ProcessorError kBranchQueryFailed{-286, "Branch query failed"};

// Standard-text errors of the message exchange events.
constexpr int32_t kQueryInterruptedCode = -410;
constexpr int32_t kQueryUnterminatedCode = -420;
constexpr int32_t kQueryDeadlockedCode = -430;
constexpr int32_t kAfterIndefiniteCode = -440;

void Raise(EeInfo& result, const ProcessorError& error) { result.SetError(error.code, error.text); }

// The host's hooks for a group execute trigger between program messages and
// for a reset request: this system acts on neither.
void TriggerHook() {}
void ResetHook() {}

bool StartsHeader(const DriverMsg& message) {
  if (!message.IsChar()) return false;
  const char c = message.GetChar();
  // The class table's letters and digits: the 7-bit ones isalnum takes.
  return HasCharClass(c, kClassLetter | kClassDigit) || c == ':' || c == '*';
}

// The number of suffix instances of a header path without an instance
// function: the product of the largest suffix of each keyword that takes one.
int CountSuffixInstances(const HeaderPath& path) {
  // Limits of 4 and 2 give 8 instances. A path without suffixes gives 1, so its command is still
  // queried once.
  long count = 1;
  for (int i = 0; i < path.Depth(); ++i) {
    const KeywordDef& definition = path.Element(i);
    if (definition.TakesSuffix() && definition.SuffixLimit() > 1) count *= definition.SuffixLimit();
    // The product is cut off at one million, which keeps it within the int that is returned.
    if (count > 1000000) return 1000000;
  }
  return static_cast<int>(count);
}

}  // namespace

// What the units of a pass work in. Run uses one for all its passes, so the lists have to be
// emptied after each unit and each pass.
struct CommandContext::UnitStorage {
  EeInfo result;
  DtoList parameters;
  DtoList responses;
  CanonicalHead typed;
  CanonicalHead canonical;
  // The kept resolution of the typed header, until the command is prepared.
  HeaderCache::Entry* header = nullptr;
};

CommandContext::CommandContext(ParseTree& tree, StatusHandler* status)
    : tree_(&tree),
      pool_(std::make_unique<DtoPool>()),
      coupled_(std::make_unique<CouplingFn[]>(kMaxCoupledCommands)),
      status_(status) {
  // The factory captures this and draws on pool_, so the tree must not call it once this context
  // is gone.
  tree.RegisterFactories([this](const ParamGrammar& grammar) { RegisterPooledValues(grammar, *pool_); });
  for (int i = 0; i < kMaxCoupledCommands; ++i) coupled_[i] = nullptr;
  // A handler passed in stays the caller's; only the one made here is owned.
  if (status_ == nullptr) {
    ownedStatus_ = std::make_unique<StatusHandler>();
    status_ = ownedStatus_.get();
  }
  // The parse state points at this object's own pool and bound list. Later only its separator is
  // set again, before each parameter list.
  parseState_.separator = ParamParseState::kFirstParameter;
  parseState_.pool = pool_.get();
  parseState_.bound = &bound_;
}

// Members are destroyed after this body, so the bound values are let go while pool_ still exists.
CommandContext::~CommandContext() { bound_.ReleaseAll(); }

// Each turn of the loop is one pass. An error ends the pass, is reported, and the rest of its
// message is skipped if needed; only the end of the stream ends the loop.
void CommandContext::Run(Driver& driver) {
  UnitStorage unit;
  endOfMessage_ = 0;
  queryNotify_ = 0;
  for (;;) {
    ProcessInput(driver, unit);
    FinishPass(driver, unit);
    if (driver.StreamEnded()) {
      // An error of the last unit before the end of the input is still
      // reported; the end of the stream itself is no error.
      if (unit.result.IsError() && !(unit.result.IsDriverEvent() && (unit.result.GetEventValue() ==
                                                                         DriverMsg::kEndOfFile ||
                                                                     unit.result.GetEventValue() ==
                                                                         DriverMsg::kEndOfMessages))) {
        HandleError(unit.result, driver);
      }
      return;
    }
    // ProcessInput stops either at the end of the stream, handled above, or with a result that is
    // not OK.
    VOND_ASSERT(!unit.result.IsOk());
    if (unit.result.IsMismatch()) unit.result.Escalate();
    const bool skip = HandleError(unit.result, driver);
    // With endOfMessage_ set the terminator is already consumed, for example when a coupled
    // command fails at the start of the next unit. Skipping then would discard the message that
    // follows.
    if (skip && endOfMessage_ == 0) SkipRestOfMessage(driver, unit);
  }
}

// Runs a single pass and hands its result to the caller without reporting it or skipping input.
// endOfMessage_ and queryNotify_ are not reset, so they carry over from the call before.
void CommandContext::ProcessOnce(Driver& driver, EeInfo& result) {
  UnitStorage unit;
  ProcessInput(driver, unit);
  FinishPass(driver, unit);
  result = unit.result;
}

void CommandContext::FinishPass(Driver& /*driver*/, UnitStorage& unit) {
  if (unit.result.IsOk() && parsed_ != 0) {
    std::array<BaseDto*, DtoList::kCapacity> values;
    const int32_t n = bound_.CollectUnique(values);
    for (int32_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)]->OnMessageDone();
  }
  // currentCommand_ is set just before parameters are parsed and cleared just before the handler
  // is called. The hook therefore hears of failures in parsing, checking or coupling, not of the
  // handler's own errors. It is given the parameters, so it must run before they are cleared
  // below.
  if (!unit.result.IsOk() && currentCommand_ != nullptr) {
    currentCommand_->ParameterErrorHook(*this, unit.canonical, unit.parameters);
  }
  // Commands still coupled are called with 0 instead of 1 and removed; the next ProcessInput
  // asserts that none are left.
  DropCoupledCommands();
  bound_.ReleaseAll();
  unit.responses.ReleaseAll();
  unit.parameters.Clear();
}

// Starts each pass without a command, branch or header path. endOfMessage_ and queryNotify_ are
// left alone, because they may describe a terminator consumed in the pass before, whose work
// ReadUnitStart still has to do.
void CommandContext::ProcessInput(Driver& driver, UnitStorage& unit) {
  currentCommand_ = nullptr;
  compound_ = 0;
  branch_ = nullptr;
  VOND_ASSERT(coupledCount_ == 0);
  parsed_ = 0;
  driver.ClearHistory();
  currentPath_.Clear();
  unit.canonical.Clear();
  unit.result.Reset();
  for (;;) {
    const UnitStart start = ReadUnitStart(driver, unit.result);
    if (start == UnitStart::kStop) return;
    if (start == UnitStart::kAgain) continue;

    char text[CanonicalHead::kHeaderBufferSize];
    const int length = unit.typed.ReadText(driver, text, unit.result);
    if (length < 0) return;
    ParseNode* node = ResolveHeader(text, length, unit);
    if (!unit.result.IsOk()) return;
    if (unit.typed.IsEmpty()) continue;

    switch (ClassifyHeader(unit.typed, node)) {
      case Form::kNotFound:
        NotFound(unit.typed, node, unit.result);
        return;
      case Form::kSet:
        ExecuteSet(driver, *node->DefaultCommand(), unit);
        break;
      case Form::kQuery:
        ExecuteQuery(driver, *node->DefaultCommand(), unit);
        break;
    }
    if (!unit.result.IsOk()) return;

    ReleaseUnitValues(unit);
    const DriverMsg& next = driver.Current();
    // ParseCommandParameters succeeds only with one of these as look-ahead, so this also holds the
    // handler to leaving the input there.
    VOND_ASSERT(next.IsTerminatorOrStreamEnd() || next.IsChar(';'));
    if (next.IsChar(';')) {
      MarkUnitSeparator();
    } else {
      MarkMessageEnd(next);
    }
    driver.Consume();
  }
}

void CommandContext::ReleaseUnitValues(UnitStorage& unit) {
  bound_.ReleaseAll();
  unit.parameters.Clear();
  unit.responses.ReleaseAll();
}

// The work due at a terminator is done here, at the start of the next unit: coupled commands run
// while the response is still open, then the query notice is withdrawn, the response ended and the
// header path cleared. After that the look-ahead decides between a header, something to consume
// before trying again, and a stop.
CommandContext::UnitStart CommandContext::ReadUnitStart(Driver& driver, EeInfo& result) {
  if (endOfMessage_ != 0) {
    RunCoupledCommands(result);
    // endOfMessage_ stays set on failure, so the next pass carries out the remaining
    // end-of-message steps.
    if (!result.IsOk()) return UnitStart::kStop;
  }
  if (queryNotify_ != 0) {
    driver.NotifyQuery(0);
    queryNotify_ = 0;
  }
  if (driver.StreamEnded()) {
    // The end of the stream leaves the result OK unless a control message or marker is waiting,
    // which then becomes the result.
    DriverMsg control;
    if (driver.WaitForControlOrMarker(control)) SetDriverEvent(result, control);
    return UnitStart::kStop;
  }
  if (endOfMessage_ != 0) {
    if (responseWritten_ != 0) {
      driver.EndResponse();
      responseWritten_ = 0;
    }
    branch_ = nullptr;
    driver.ClearHistory();
    driver.EndProgramMessage();
    currentPath_.Clear();
  }

  const DriverMsg& first = driver.Current();
  if (StartsHeader(first)) {
    endOfMessage_ = 0;
    return UnitStart::kHeader;
  }
  // A trigger is accepted only straight after a terminator. endOfMessage_ stays set, so several in
  // a row are accepted too; elsewhere a trigger ends up as the driver event below, which
  // HandleError reports as illegal.
  if (first.Kind() == DriverMsg::kTrigger && endOfMessage_ != 0) {
    driver.Consume();
    TriggerHook();
    return UnitStart::kAgain;
  }

  endOfMessage_ = 0;
  driver.SkipWhite();
  const DriverMsg& next = driver.Current();
  if (next.IsTerminatorOrStreamEnd()) {
    MarkMessageEnd(next);
    driver.Consume();
    return UnitStart::kAgain;
  }
  if (next.IsChar(';')) {
    MarkUnitSeparator();
    driver.Consume();
    return UnitStart::kAgain;
  }
  // A header after white space arrives here, and so does a character that cannot start one; both
  // are left to the header reader.
  if (next.IsChar()) return UnitStart::kHeader;
  SetDriverEvent(result, next);
  driver.Consume();
  return UnitStart::kStop;
}

void CommandContext::MarkMessageEnd(const DriverMsg& message) {
  // The end of the stream is no terminator: endOfMessage_ stays 0, so commands still coupled in an
  // unterminated message are dropped by FinishPass instead of run.
  if (!message.IsTerminator()) return;
  endOfMessage_ = 1;
  queryNotify_ = 1;
  compound_ = 0;
}

// Finds the node for a header text, first among the kept resolutions and then by parsing and
// searching the tree. The tree's generation is part of the key, so a resolution made before the
// generation changed does not match. Headers that fail to parse or name no node are not kept.
ParseNode* CommandContext::ResolveHeader(const char* text, int length, UnitStorage& unit) {
  unit.header = nullptr;
  // A common or rooted header, or any outside a compound message, names the
  // same node whatever came before it (see LookupHeader and PrepareCommand).
  const bool keepable = length > 0 && (text[0] == '*' || text[0] == ':' || compound_ == 0);
  const uint64_t generation = tree_->Generation();
  if (keepable) {
    if (HeaderCache::Entry* kept = headers_.Find(text, length, generation)) {
      unit.typed.CopyFrom(kept->typed);
      unit.result.Reset();
      // A search would have moved branch_, so a hit has to restore it for the relative headers
      // that follow. A common header leaves the branch alone.
      if (!unit.typed.IsCommon()) branch_ = kept->branch;
      unit.header = kept;
      return kept->node;
    }
  }
  unit.typed.ParseText(text, length, unit.result);
  if (!unit.result.IsOk() || unit.typed.IsEmpty()) return nullptr;
  ParseNode* node = LookupHeader(unit.typed);
  if (keepable && node != nullptr) {
    if (HeaderCache::Entry* kept = headers_.Claim(text, length, generation)) {
      kept->typed.CopyFrom(unit.typed);
      kept->node = node;
      kept->branch = branch_;
      unit.header = kept;
    }
  }
  return node;
}

// A common header is searched without touching branch_. An unrooted header within a compound
// message starts at the branch left by an earlier unit; any other starts at the root.
ParseNode* CommandContext::LookupHeader(const CanonicalHead& typed) {
  if (typed.IsCommon()) return tree_->Find(typed);
  if (compound_ != 0 && branch_ != nullptr && !typed.IsRooted()) return branch_->Find(typed, branch_, 0);
  return tree_->Find(typed, branch_);
}

CommandContext::Form CommandContext::ClassifyHeader(const CanonicalHead& typed, const ParseNode* node) const {
  if (node == nullptr) return Form::kNotFound;
  const CommandEntry* entry = node->DefaultCommand();
  if (entry == nullptr) return Form::kNotFound;
  if (!typed.IsQuery()) return Form::kSet;
  // A query on a leaf counts as a query even when it is not allowed, so that ExecuteQuery can
  // raise "Query not allowed". On a node with children it is reported as not found.
  if (node->ChildCount() == 0 || entry->QueryAllowed(typed)) return Form::kQuery;
  return Form::kNotFound;
}

void CommandContext::NotFound(const CanonicalHead& typed, const ParseNode* /*node*/, EeInfo& result) {
  // A header that names a command once its typed suffixes are taken back to
  // 1 has a suffix the command does not take. The branch node stays as it is.
  if (typed.HasTypedSuffix()) {
    CanonicalHead plain;
    plain.CopyFrom(typed);
    plain.ResetSuffixes();
    ParseNode* found = nullptr;
    if (plain.IsCommon()) {
      found = tree_->Find(plain);
    } else if (compound_ != 0 && branch_ != nullptr && !plain.IsRooted()) {
      // Find gets a copy, so this trial search cannot move the real branch.
      ParseNode* branch = branch_;
      found = branch_->Find(plain, branch, 0);
    } else {
      found = tree_->Find(plain);
    }
    if (ClassifyHeader(plain, found) != Form::kNotFound) {
      Raise(result, kIllegalHeaderSuffix);
      return;
    }
  }
  Raise(result, kCommandNotFound);
}

void CommandContext::ExecuteSet(Driver& driver, CommandEntry& entry, UnitStorage& unit) {
  EeInfo& result = unit.result;
  if (!entry.SetAllowed(unit.typed)) {
    Raise(result, kCommandNotAllowed);
    return;
  }
  PrepareCommand(driver, entry, false, unit);
  if (!result.IsOk()) return;
  const bool coupled = entry.IsCoupled(unit.canonical);
  const bool syncPoint = entry.IsSyncPoint(unit.canonical);
  VOND_ASSERT(!(coupled && syncPoint));
  // A coupled command is registered before its own handler runs, and its coupling function is
  // called later, at a sync point, a query or the end of the message.
  if (coupled) {
    entry.CoupleCommand(*this, unit.canonical, result);
    if (!result.IsOk()) return;
  }
  // A sync point settles the commands coupled before it, so that its handler runs after them.
  if (syncPoint) {
    RunCoupledCommands(result);
    if (!result.IsOk()) return;
  }
  currentCommand_ = nullptr;
  parsed_ = 0;
  entry.ExecuteSet(*this, unit.parameters, driver, unit.canonical, result);
}

void CommandContext::ExecuteQuery(Driver& driver, CommandEntry& entry, UnitStorage& unit) {
  EeInfo& result = unit.result;
  if (!entry.QueryAllowed(unit.typed)) {
    Raise(result, kQueryNotAllowed);
    return;
  }
  PrepareCommand(driver, entry, true, unit);
  if (!result.IsOk()) return;
  // Coupled settings from earlier in the message take effect before the query is answered.
  RunCoupledCommands(result);
  if (!result.IsOk()) return;
  // The matching call with 0 comes from ReadUnitStart, once a terminator has set queryNotify_.
  driver.NotifyQuery(1);
  currentCommand_ = nullptr;
  parsed_ = 0;
  entry.ExecuteQuery(*this, unit.parameters, unit.responses, driver, unit.canonical, result);
  if (!result.IsOk()) return;
  if (responseHeader_ == 0) {
    WriteResponse(nullptr, unit.parameters, unit.responses, driver, result, false);
    return;
  }
  // The header a response carries when responses carry headers.
  CanonicalHead output;
  entry.Path().BuildCanonical(output, nullptr, false);
  output.SetRooted(true);
  WriteResponse(&output, unit.parameters, unit.responses, driver, result, false);
}

// Builds the canonical header, then lets it choose the grammar, parses the parameters and has the
// command check them. The canonical header has to be complete first, because both the grammar and
// the check depend on it.
void CommandContext::PrepareCommand(Driver& driver, CommandEntry& entry, bool query, UnitStorage& unit) {
  EeInfo& result = unit.result;
  // A kept header resolution is of this command; its canonical header is
  // the one built here from the typed header alone.
  HeaderCache::Entry* kept = unit.header;
  unit.header = nullptr;
  if (kept != nullptr && kept->node->DefaultCommand() != &entry) kept = nullptr;
  unit.canonical.Clear();
  // A common header leaves currentPath_ as it was, so in ":A:B;*RST;C" the relative C still
  // continues from the path of ":A:B".
  if (unit.typed.IsCommon()) {
    if (kept != nullptr && kept->canonicalKept) {
      unit.canonical.CopyFrom(kept->canonical);
    } else {
      entry.Path().BuildCanonical(unit.canonical, &unit.typed, true);
    }
  } else {
    if (compound_ != 0 && !unit.typed.IsRooted()) {
      currentPath_.AppendRelative(unit.typed, result);
      if (!result.IsOk()) return;
      // This canonical header depends on the units before it, so it must not be stored under the
      // typed text alone.
      kept = nullptr;
    } else {
      // A rooted header, or one outside a compound message, replaces the path and becomes the base
      // for later relative headers.
      currentPath_.CopyFrom(unit.typed);
    }
    if (kept != nullptr && kept->canonicalKept) {
      unit.canonical.CopyFrom(kept->canonical);
    } else {
      entry.Path().BuildCanonical(unit.canonical, &currentPath_, true);
    }
  }
  // The first command to use a kept resolution stores the canonical header, and later uses copy it
  // instead of building it again.
  if (kept != nullptr && !kept->canonicalKept) {
    kept->canonical.CopyFrom(unit.canonical);
    kept->canonicalKept = true;
  }
  currentCommand_ = &entry;
  const ParamGrammar* grammar = query ? entry.QueryGrammar(unit.canonical) : entry.SetGrammar(unit.canonical);
  ParseCommandParameters(driver, grammar, unit.parameters, result);
  parsed_ = 1;
  if (result.IsOk()) entry.CheckParameters(*this, unit.canonical, result);
}

void CommandContext::ParseCommandParameters(Driver& driver, const ParamGrammar* grammar, DtoList& parameters,
                                            EeInfo& result) {
  result.Reset();
  if (grammar != nullptr) {
    driver.SkipWhite();
    parseState_.separator = ParamParseState::kFirstParameter;
    ParseParameters(*grammar, parseState_, driver, parameters, result);
    if (result.IsError()) return;
    // At a character or terminator the mismatch is a syntax error. Otherwise the look-ahead is a
    // driver event, which replaces the mismatch as the result and is consumed.
    if (result.IsMismatch()) {
      parameters.Clear();
      const DriverMsg& current = driver.Current();
      if (current.IsChar() || current.IsTerminator()) {
        result.Escalate();
      } else {
        SetDriverEvent(result, current);
        driver.Consume();
      }
      return;
    }
    // A comma was taken but no parameter followed it. "1," before a terminator gives -103, while
    // "1,;" gives -108.
    if (parseState_.separator == ParamParseState::kCommaTaken) {
      driver.SkipWhite();
      Raise(result, driver.Current().IsTerminator() ? kUnexpectedComma : kUnexpectedCharacterAfterComma);
      return;
    }
    driver.SkipWhite();
    const DriverMsg& next = driver.Current();
    if (next.IsTerminatorOrStreamEnd() || next.IsChar(';')) return;
    if (next.IsChar()) {
      Raise(result, kTooManyParameters);
    } else {
      SetDriverEvent(result, next);
      driver.Consume();
    }
    return;
  }

  // Without a grammar nothing may stand before the separator, and the look-ahead picks the error:
  // a comma gives -103, the start of data -108 and other characters -101.
  driver.SkipWhite();
  const DriverMsg& next = driver.Current();
  if (next.IsTerminatorOrStreamEnd() || next.IsChar(';')) return;
  if (next.IsChar(',')) {
    Raise(result, kIllegalComma);
  } else if (next.IsDataStart()) {
    Raise(result, kTooManyParameters);
  } else if (next.IsChar()) {
    Raise(result, kUnexpectedCharacter);
  } else {
    SetDriverEvent(result, next);
    driver.Consume();
  }
}

void CommandContext::AddCoupledCommand(CommandEntry& entry, CanonicalHead& header, EeInfo& result) {
  result.Reset();
  const CouplingFn function = entry.CouplingFunction(header);
  VOND_ASSERT(function != nullptr);
  // Commands that share a coupling function register it once. Duplicates are looked for before the
  // capacity test, so a repeat is accepted even when the table is full.
  for (int i = 0; i < coupledCount_; ++i) {
    if (coupled_[i] == function) return;
  }
  if (coupledCount_ == kMaxCoupledCommands) {
    Raise(result, kTooManyCoupledCommands);
    return;
  }
  coupled_[coupledCount_++] = function;
}

void CommandContext::RunCoupledCommands(EeInfo& result) {
  result.Reset();
  CallCoupledCommands(&result);
  if (result.IsMismatch()) result.Escalate();
}

void CommandContext::DropCoupledCommands() { CallCoupledCommands(nullptr); }

// Calls each registered function once, in order of registration, and empties the table. Functions
// get 1 while the result is OK and 0 after a failure: if the second of three fails, they get 1, 1
// and 0. The later ones report into a scratch result, so the first error is kept. A null result
// means that all get 0.
void CommandContext::CallCoupledCommands(EeInfo* result) {
  for (int i = 0; i < coupledCount_; ++i) {
    if (result != nullptr && result->IsOk()) {
      coupled_[i](*result, 1);
    } else {
      EeInfo scratch;
      coupled_[i](scratch, 0);
    }
    coupled_[i] = nullptr;
  }
  coupledCount_ = 0;
}

void CommandContext::WriteResponse(const CanonicalHead* header, DtoList& parameters, DtoList& responses,
                                   Driver& driver, EeInfo& result, bool learn) {
  VOND_ASSERT(header != nullptr || (!learn && responseHeader_ == 0));
  // header is read only when responseHeader_ is set, where the assertion above rules out null. A
  // common header is left out except in a learn response.
  const bool withHeader = (responseHeader_ != 0 && !header->IsCommon()) || learn;
  // Parameters are repeated only after a header. A query with parameter 2 and answer 5 then gives
  // the header, a space and "2,5"; without a header it gives just "5".
  const bool echo = parameters.Count() > 0 && withHeader;
  const bool data = responses.Count() > 0;
  result.Reset();
  if (!withHeader && !echo && !data) return;
  if (!driver.ArbitraryAsciiClear()) {
    result.SetError(kAfterArbitraryDataCode, kAfterArbitraryDataText);
    return;
  }
  // Units of one response message are joined by ";". The flag is set before anything is written,
  // so a unit that fails halfway still counts as begun.
  if (responseWritten_ != 0) driver.PutChar(';');
  responseWritten_ = 1;
  if (withHeader) {
    header->Write(driver);
    if (echo || data) driver.PutChar(' ');
  }
  if (echo) {
    parameters.WriteResponses(driver, result, &bound_);
    if (!result.IsOk()) return;
    if (data) driver.PutChar(',');
  }
  if (data) responses.WriteResponses(driver, result, nullptr);
}

// Reports or acts on a result and answers whether the rest of the message is to be skipped. Driver
// events are translated into errors of their own or handled silently; for other results the status
// handler's rule decides.
bool CommandContext::HandleError(EeInfo& result, Driver& driver) {
  bool skip = true;
  if (result.IsDriverEvent()) {
    EeInfo error;
    switch (result.GetEventValue()) {
      case DriverMsg::kReset:
        ResetHook();
        break;
      case DriverMsg::kDeviceClear:
        driver.DeviceClearDone();
        skip = false;
        break;
      case DriverMsg::kQueryInterrupted:
      case DriverMsg::kQueryUnterminated:
        error.SetError(result.GetEventValue() == DriverMsg::kQueryInterrupted ? kQueryInterruptedCode
                                                                               : kQueryUnterminatedCode);
        ReportError(error, driver);
        driver.DeviceClearDone();
        // The response begun so far no longer counts, so the next one starts without a ";".
        responseWritten_ = 0;
        skip = false;
        break;
      case DriverMsg::kQueryUnterminatedAfterIndefinite:
        error.SetError(kAfterIndefiniteCode);
        ReportError(error, driver);
        break;
      case DriverMsg::kQueryDeadlocked:
        error.SetError(kQueryDeadlockedCode);
        ReportError(error, driver);
        driver.DeviceClearDone();
        skip = false;
        break;
      case DriverMsg::kTrigger:
        Raise(error, kIllegalTrigger);
        ReportError(error, driver);
        break;
      default:
        break;
    }
  } else {
    skip = StatusHandler::SkipsRestOfMessage(result);
    ReportError(result, driver);
  }
  DropCoupledCommands();
  return skip;
}

// In echo mode the error goes into the output as code, comma and quoted text, such as
// -113,"standard text; Command not found;" and two spaces. Otherwise it is pushed to the status
// handler.
void CommandContext::ReportError(EeInfo& error, Driver& driver) {
  if (driver.EchoMode()) {
    // Nothing may follow arbitrary data in a response message.
    if (!driver.ArbitraryAsciiClear()) return;
    char code[16];
    const int length = std::snprintf(code, sizeof code, "%d", static_cast<int>(error.GetCode()));
    driver.Write(code, length);
    driver.Write(",\"", 2);
    auto writeText = [&driver](const char* text) {
      if (text == nullptr) return;
      int n = 0;
      while (text[n] != '\0') ++n;
      driver.Write(text, n);
    };
    writeText(error.GetStandardText());
    driver.Write("; ", 2);
    writeText(error.GetDetail());
    if (error.GetExtraText() != nullptr) {
      driver.Write("; ", 2);
      driver.Write(error.GetExtraText(), error.GetExtraLength());
    }
    driver.Write(";\"  ", 4);
    return;
  }
  // Context is filled in only for an error that brings no extra text of its own.
  if (error.GetExtraText() == nullptr) FillErrorContext(error, driver);
  status_->PushError(error, driver);
}

void CommandContext::SkipRestOfMessage(Driver& driver, UnitStorage& unit) {
  driver.SkipToEndOfMessage();
  DriverMsg message;
  driver.Take(message);
  while (!message.IsTerminator() && message.Kind() != DriverMsg::kDeviceClear) {
    // The end of the input ends the skipping; the next pass stops there.
    if (message.IsStreamEnd()) return;
    // A trigger within the skipped part is dropped without an error; other messages are handled as
    // events.
    if (message.Kind() != DriverMsg::kTrigger) {
      SetDriverEvent(unit.result, message);
      HandleError(unit.result, driver);
    }
    driver.SkipToEndOfMessage();
    driver.Take(message);
  }
  // Marking the end lets the next ReadUnitStart close the message just as if its units had all
  // run.
  if (message.IsTerminator()) MarkMessageEnd(message);
}

void CommandContext::Learn(Driver& driver, EeInfo& result) {
  // With no previous header to share keywords with, the first learn unit is written in full.
  lastLearnHeader_.Clear();
  result.Reset();
  tree_->LearnWalk(*this, driver, result);
}

// Answers false when the command takes no part in the walk. True means that it does, even if it
// failed, so the caller has to look at result as well.
bool CommandContext::LearnStep(Driver& driver, CommandEntry& entry, CanonicalHead& /*header*/, EeInfo& result,
                               WalkMode mode) {
  result.Reset();
  const HeaderPath& path = entry.Path();
  CanonicalHead full;
  path.BuildCanonical(full, nullptr, true);

  bool included = false;
  if (mode == WalkMode::kLearn) {
    // By default a command is learned if it can be both set and queried and its query takes no
    // parameters. A branch query does not ask for the set form.
    included = entry.LearnRuleIsDefault(full)
                   ? entry.SetAllowed(full) && entry.QueryAllowed(full) && entry.QueryGrammar(full) == nullptr
                   : entry.Learnable(full, *this);
  } else {
    included = entry.BranchRuleIsDefault(full) ? entry.QueryAllowed(full) && entry.QueryGrammar(full) == nullptr
                                               : entry.InBranchQuery(full, *this);
  }
  if (!included) return false;

  const bool byFunction = entry.HasInstanceFunction(full);
  int count = 1;
  if (byFunction) {
    // The last flag selects the question: with 1 the function gives the number of instances, with
    // 0 below it fills in the suffixes of one instance.
    entry.SuffixInstances(*this, full, count, 1, result);
    if (!result.IsOk()) return true;
  } else {
    count = CountSuffixInstances(path);
  }

  const int depth = full.Count();
  DtoList parameters;
  DtoList responses;
  for (int instance = 1; instance <= count; ++instance) {
    CanonicalHead unitHeader;
    unitHeader.CopyFrom(full);
    int suffixes[CanonicalHead::kMaxKeywords];
    if (byFunction) {
      // The function takes the number by a modifiable argument, so it gets a copy and cannot
      // disturb the loop counter.
      int number = instance;
      EeInfo status;
      entry.SuffixInstances(*this, unitHeader, number, 0, status);
      if (!status.IsOk()) {
        Raise(result, kHeaderSuffixError);
        return true;
      }
      for (int i = 0; i < depth; ++i) suffixes[i] = unitHeader.GetKeyword(i).Suffix();
    } else {
      // The last keyword's suffix varies fastest.
      int rest = instance - 1;
      // With limits 2 and 3, instance 5 starts with rest 4: the last suffix is 4 % 3 + 1 = 2, rest
      // becomes 1, and the first suffix is 1 % 2 + 1 = 2.
      for (int i = depth - 1; i >= 0; --i) {
        const KeywordDef& definition = path.Element(i);
        const int limit = definition.TakesSuffix() && definition.SuffixLimit() > 1 ? definition.SuffixLimit() : 1;
        suffixes[i] = rest % limit + 1;
        rest /= limit;
        if (limit > 1) unitHeader.GetKeyword(i).SetSuffix(suffixes[i]);
      }
    }

    CanonicalHead output;
    path.BuildLearnHeader(output, lastLearnHeader_, suffixes, learnHeaderMode_ != 0, learnHeaderFlag_ != 0);
    entry.ExecuteQuery(*this, parameters, responses, driver, unitHeader, result);
    if (!result.IsOk()) {
      responses.ReleaseAll();
      // The handler's own error is replaced by a general one that tells which kind of walk failed.
      Raise(result, mode == WalkMode::kLearn ? kLearnQueryFailed : kBranchQueryFailed);
      return true;
    }
    if (!driver.ArbitraryAsciiClear()) {
      responses.ReleaseAll();
      result.SetError(kAfterArbitraryDataCode, kAfterArbitraryDataText);
      return true;
    }
    // A learn response has a header in any case; a branch query has one only if responses carry
    // headers.
    WriteResponse(&output, parameters, responses, driver, result, mode == WalkMode::kLearn);
    responses.ReleaseAll();
    if (!result.IsOk()) return true;
    DriverMsg control;
    // Looked at after each instance, so that a control message can break off a long walk.
    if (driver.WaitForControlOrMarker(control)) {
      SetDriverEvent(result, control);
      return true;
    }
  }
  return true;
}

void CommandContext::CheckInvariants() {
  pool_->CheckInvariants();
  tree_->CheckInvariants();
  status_->CheckInvariants();
  bound_.CheckInvariants();
  // Commands may still be coupled in the middle of a message, so the range is tested, not zero.
  VOND_ASSERT(coupledCount_ >= 0 && coupledCount_ <= kMaxCoupledCommands);
}

}  // namespace vond
