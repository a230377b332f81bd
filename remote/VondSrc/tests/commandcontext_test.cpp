// The command processor over a text held in memory: message units, relative
// headers, the error rules, triggers, coupled commands, one response message
// per program message, and the learn response.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandcontext.h"
#include "commandrecord.h"
#include "iotesthelpers.h"
#include "numericdto.h"
#include "parsetree.h"
#include "processortesthelpers.h"

namespace {

using vondtest::ProcessorSession;
using vondtest::SessionLog;
using Log = std::vector<std::string>;

TEST(CommandProcessor, QueriesOfOneMessageFormOneResponseMessage) {
  ProcessorSession session;
  session.Send("*ESE 0;*SRE 0\n");
  session.Send("*ESE 300\n");  // an execution error: standard event bit 4, one queue entry
  session.primary.notifications.clear();
  EXPECT_EQ(session.Send("*ESR?;*STB?\n"), "16;4\n");
  // Each query was announced, then the end of the program message.
  EXPECT_EQ(session.primary.notifications, (std::vector<int>{1, 1, 0}));
  // The second read of the event register finds it cleared.
  EXPECT_EQ(session.Send("*ESR?\n*ESR?\n"), "0\n0\n");
}

TEST(CommandProcessor, RelativeHeadersFollowTheLastHeaderOfTheMessage) {
  struct Case {
    const char* input;
    Log log;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {":FREQuency:CENTer 1E9;SPAN 1E6\n",
       {"set SENSE FREQUENCY CENTER 1e+09", "set SENSE FREQUENCY SPAN 1e+06"}, {}},
      {":SENS:FREQ:CENT 5;SPAN 6;CENT 7\n",
       {"set SENSE FREQUENCY CENTER 5", "set SENSE FREQUENCY SPAN 6", "set SENSE FREQUENCY CENTER 7"}, {}},
      // A common command leaves the path alone.
      {":FREQ:CENT 1;*CLS;SPAN 2\n", {"set SENSE FREQUENCY CENTER 1", "set SENSE FREQUENCY SPAN 2"}, {}},
      // A terminator forgets the path.
      {":FREQ:CENT 1\nSPAN 2\n", {"set SENSE FREQUENCY CENTER 1"}, {-113}},
      // After an execution error the next unit runs, looked up from the root.
      {":FREQ:CENT 2E12;SPAN 2\n", {}, {-222, -113}},
      {":FREQ:CENT 2E12;:FREQ:SPAN 2\n", {"set SENSE FREQUENCY SPAN 2"}, {-222}},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    EXPECT_EQ(session.Send(c.input), "") << c.input;
    EXPECT_EQ(SessionLog(), c.log) << c.input;
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.input;
  }
}

TEST(CommandProcessor, ExponentsBeyond32000AreRefusedInEverySpelling) {
  for (const char* number : {"1E32001", "1E-32001", "1E 32001", "1E -32001", "00001E40000", "00001E -40000",
                             "1E +0000032001", "-1 E -000099999"}) {
    ProcessorSession session;
    const std::string input = std::string(":FREQ:CENT ") + number + "\n";
    EXPECT_EQ(session.Send(input), "") << number;
    EXPECT_EQ(SessionLog(), Log{}) << number;
    EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-123}) << number;
  }
}

TEST(CommandProcessor, CommandErrorsSkipTheMessageExecutionErrorsDoNot) {
  ProcessorSession session;
  // -113 skips "*ESE 8"; the next program message runs.
  EXPECT_EQ(session.Send("*ESE 4\n:FREQ:CENX 1;*ESE 8\n*ESE?\n"), "4\n");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-113});
  // -222 does not skip.
  EXPECT_EQ(session.Send("*ESE 300;*ESE 8;*ESE?\n"), "8\n");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-222});
  // An error of the last unit before the end of the input is reported too.
  session.Send(":XY");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-113});
}

TEST(CommandProcessor, ErrorsOfHeadersAndParameterLists) {
  struct Case {
    const char* input;
    int code;
    const char* detail;
  };
  const Case cases[] = {
      {"*IDN\n", -100, "Command not allowed"},
      {"*CLS?\n", -100, "Query not allowed"},
      {":STAT:OPER:ENAB2 1\n", -100, "Illegal header suffix"},
      {":STATus:OPERation:XYZ 1\n", -113, "Command not found"},
      {":STATus?\n", -113, "Command not found"},
      {"*CLS 1\n", -108, "Too many parameters"},
      {"*CLS ,1\n", -103, "Illegal comma detected"},
      {"*CLS,1\n", -110, "Illegal character in header"},
      {"*CLS )\n", -101, "Unexpected character found"},
      {"*ESE 1,2\n", -108, "Too many parameters"},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    session.Send(std::string("*ESE 4\n") + c.input);
    // The command never reached its handler: the enable stays as it was.
    EXPECT_EQ(session.Status().GetEnable(vond::StatusHandler::kStandardEvent), 4) << c.input;
    const auto errors = session.Errors();
    ASSERT_EQ(errors.size(), 1u) << c.input;
    EXPECT_EQ(errors[0].code, c.code) << c.input;
    EXPECT_EQ(errors[0].detail, c.detail) << c.input;
  }
}

TEST(CommandProcessor, ErrorContextIsTheRecentInput) {
  ProcessorSession session;
  session.Send("*ESE 300\n");
  auto errors = session.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].extra, "*ESE 300") << "the context ends with the unit";

  std::string input;
  for (int i = 0; i < 20; ++i) input += ":FREQ:CENT 1;";
  input += "*ESE 300\n";
  session.Send(input);
  errors = session.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].extra, input.substr(input.size() - 100, 99));
}

TEST(CommandProcessor, GroupExecuteTrigger) {
  struct Case {
    const char* input;
    const char* answer;
    std::vector<int> errors;
  };
  const Case cases[] = {
      // Between program messages: consumed silently.
      {"*ESE 8\n\\&GET*ESE?\n", "8\n", {}},
      // Inside a message: -105 and the rest is skipped.
      {"*ESE 8\n*CLS;\\&GET*ESE 16\n*ESE?\n", "8\n", {-105}},
      // Before the first terminator the processor counts as inside a message.
      {"\\&GET*ESE 16\n*ESE?\n", "0\n", {-105}},
      // While a message is skipped triggers are ignored.
      {"*ESE 4\n:BAD 1;\\&GET*ESE 16\n*ESE?\n", "4\n", {-113}},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    EXPECT_EQ(session.Send(c.input), c.answer) << c.input;
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.input;
  }
}

TEST(CommandProcessor, MessageExchangeEvents) {
  struct Case {
    const char* event;
    std::vector<int> errors;
    int clearDone;
    const char* answer;  // of "*ESE 8;*ESE?" after the event
  };
  const Case cases[] = {
      {"\\&INT", {-410}, 1, "8\n"},
      {"\\&UNT", {-420}, 1, "8\n"},
      {"\\&DLK", {-430}, 1, "8\n"},
      {"\\&DCL", {}, 1, "8\n"},
      // A reset skips the rest of the message.
      {"\\&RST", {}, 0, ""},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    const std::string input = std::string("*CLS;") + c.event + "*ESE 8;*ESE?\n";
    EXPECT_EQ(session.Send(input), c.answer) << c.event;
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.event;
    EXPECT_EQ(session.primary.clearDoneCount, c.clearDone) << c.event;
  }
}

TEST(CommandProcessor, NothingFollowsArbitraryData) {
  ProcessorSession session;
  EXPECT_EQ(session.Send("*IDN?;*OPT?\n*OPT?\n"), "TAVIK,MZR400A,0,1.0\n\"B1\"\n");
  const auto errors = session.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, -440);
  EXPECT_EQ(errors[0].detail, "No further parameters allowed following output of arbitrary data");
}

TEST(CommandProcessor, CoupledCommandsRunTogether) {
  struct Case {
    const char* input;
    Log log;
  };
  const Case cases[] = {
      // Each function once, in order, when the message has ended.
      {":CPLAA;:CPLAB;:CPLAA\n", {"set CPLAA", "set CPLAB", "set CPLAA", "couple 0/1", "couple 1/1"}},
      // Before a query and before a sync point.
      {":CPLAB;*TST?\n", {"set CPLAB", "couple 1/1"}},
      {":CPLAB;:SYNC\n", {"set CPLAB", "couple 1/1", "set SYNC"}},
      // Dropped after an error.
      {":CPLAB;*ESE 300\n", {"set CPLAB", "couple 1/0"}},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    session.Send(c.input);
    EXPECT_EQ(SessionLog(), c.log) << c.input;
  }
}

TEST(CommandProcessor, ThirtyThirdCouplingFunctionIsRefused) {
  ProcessorSession session;
  std::string input;
  for (int i = 0; i <= vond::CommandContext::kMaxCoupledCommands; ++i) {
    input += i == 0 ? ":CPL" : ";:CPL";
    input += static_cast<char>('A' + i / 26);
    input += static_cast<char>('A' + i % 26);
  }
  session.Send(input + "\n");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-200});
  Log dropped;
  for (const std::string& line : SessionLog()) {
    if (line.rfind("couple", 0) == 0) dropped.push_back(line);
  }
  ASSERT_EQ(dropped.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(dropped[static_cast<std::size_t>(i)], "couple " + std::to_string(i) + "/0");
  // The list is empty again: the next message couples afresh.
  SessionLog().clear();
  session.Send(":CPLAA\n");
  EXPECT_EQ(SessionLog(), (Log{"set CPLAA", "couple 0/1"}));
}

// The learn response over a small tree: settings that can be queried, with
// suffixed keywords, one answer per suffix instance.
int LevelValue(const vond::CanonicalHead& header) {
  int value = 0;
  for (int i = 0; i < header.Count(); ++i) value = 10 * value + header.GetKeyword(i).Suffix();
  return value;
}
void LearnQuery(vond::CommandContext&, vond::DtoList&, vond::DtoList& responses, vond::Driver&,
                vond::CanonicalHead& header, vond::EeInfo& result) {
  auto* value = new vond::NumericDto(LevelValue(header), vond::NrfDto::kIntegerFormat);
  value->MarkTransient();
  responses.Add(value, result);
}
void NoSet(vond::CommandContext&, vond::DtoList&, vond::Driver&, vond::CanonicalHead&, vond::EeInfo& result) {
  result.Reset();
}

TEST(CommandProcessor, LearnResponseListsTheSettings) {
  const vond::RecordSlot slots[] = {&NoSet, &LearnQuery};
  const vond::CommandRecord both{vond::kFlagSetHandler | vond::kFlagQueryHandler, slots};
  const vond::CommandRecord notLearned{vond::kFlagSetHandler | vond::kFlagQueryHandler | vond::kFlagLearnFixed,
                                       slots};
  const vond::RecordSlot querySlots[] = {&LearnQuery};
  const vond::CommandRecord queryOnly{vond::kFlagQueryHandler, querySlots};
  vond::ParseTree tree;
  vond::PtError error;
  tree.AddCommand(":SOURce:FREQuency", &both, vond::ConflictRule::INHERIT, 1, error);
  tree.AddCommand(":SOURce:POWer2", &both, vond::ConflictRule::INHERIT, 1, error);
  tree.AddCommand(":SOURce:HIDDen", &notLearned, vond::ConflictRule::INHERIT, 1, error);
  tree.AddCommand(":SOURce:READing", &queryOnly, vond::ConflictRule::INHERIT, 1, error);
  ASSERT_FALSE(error.IsError());

  vond::CommandContext context(tree);
  vondtest::ScriptedDevice device;
  vond::EeInfo result;
  context.Learn(device, result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(device.output, ":SOUR:FREQ 11;POW1 11;POW2 12");
  vond::DriverMsg pending;
  while (device.WaitForControlOrMarker(pending)) {
  }
}

}  // namespace

namespace {

TEST(CommandProcessor, ProcessOnceStopsAtTheFirstErrorWithoutQueueingIt) {
  ProcessorSession session;
  vondtest::TextDriver driver(&session.primary, "*ESE 8;:XY;*ESE 16\n");
  vond::EeInfo result;
  session.context->ProcessOnce(driver, result);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.GetCode(), -113);
  EXPECT_EQ(session.Status().GetEnable(vond::StatusHandler::kStandardEvent), 8);
  EXPECT_EQ(session.Status().ErrorCount(), 0);
  session.context->CheckInvariants();
}

}  // namespace

namespace {

TEST(CommandProcessor, InEchoModeErrorsAreWrittenNotQueued) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"*ESE 300\n", "-222,\"Data out of range; ;\"  "},
      {":XY;*ESE 8\n", "-113,\"Undefined header; Command not found;\"  "},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    session.primary.echoMode = true;
    EXPECT_EQ(session.Send(c.input), c.output) << c.input;
    EXPECT_EQ(session.Status().ErrorCount(), 0) << c.input;
  }
}

}  // namespace

namespace {

// Inputs that once ended the server. Each is a table row: the input, the
// errors it queues; afterwards the server still runs the next message.
TEST(CommandProcessor, NoInputEndsTheServer) {
  struct Case {
    std::string input;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {":FREQ:SPAN MIN\n", {-141}},
      {":FREQ:CENT UP\n:FREQ:SPAN DOWN\n", {-141, -141}},
      {":FREQ:SPAN DEF\n:FREQ:CENT MAXimum\n", {-141, -141}},
      {":FREQ:SPAN INF\n:FREQ:CENT NAN\n", {-141, -141}},
      {":TEST:LIST 1,MAX,3\n", {-141}},
      {":TEST:UNIT NINF\n", {-141}},
      {":TEST:PAIR 4,DOWN\n", {-141}},
      {"*SRE UP\n:STAT:OPER:ENAB MIN\n", {-141, -141}},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    session.Send(c.input);
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.input;
    EXPECT_EQ(session.Send("*ESE 8;*ESE?\n"), "8\n") << c.input;
    session.context->CheckInvariants();
  }
}

// *CLS leaves the output queue alone: a response queued before it in the
// same program message keeps message available (bit 4) until it is read.
TEST(CommandProcessor, ClearStatusKeepsMessageAvailable) {
  ProcessorSession session;
  vond::StatusHandler& status = session.Status();
  session.primary.onWrite = [&session, &status] {
    status.SetConditionBit(vond::StatusHandler::kStatusByte, vond::StatusHandler::kMessageAvailableBit,
                           session.primary);
  };
  EXPECT_EQ(session.Send("*IDN?;*CLS\n"), "TAVIK,MZR400A,0,1.0\n");
  session.primary.onWrite = nullptr;
  EXPECT_EQ(session.Send("*STB?\n"), "16\n");
  // The controller has read the output: the driver clears the bit.
  status.ClearConditionBit(vond::StatusHandler::kStatusByte, vond::StatusHandler::kMessageAvailableBit,
                           session.primary);
  EXPECT_EQ(session.Send("*STB?\n"), "0\n");
}

}  // namespace
