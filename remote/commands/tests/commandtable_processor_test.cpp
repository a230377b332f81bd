// The whole command set behind the command processor: program messages over
// a text in memory reach the stand-in for the scripts as the requests of
// their commands, or are answered in the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandtable.h"
#include "processortesthelpers.h"
#include "pterror.h"
#include "recordingscripts.h"
#include "sharedbridge.h"

namespace commandstest {
namespace {

using Requests = std::vector<std::string>;

void RegisterAll(vond::ParseTree& tree) {
  vond::PtError error;
  vond::RegisterSystemCommands(tree, 1, error);
  ASSERT_FALSE(error.IsError());
}

struct Case {
  const char* message;
  std::vector<RecordingScripts::Item> answer;
  Requests requests;
  std::vector<int> errors;
};

void RunCase(const Case& c) {
  SCOPED_TRACE(c.message);
  RecordingScripts scripts;
  scripts.answer = c.answer;
  vondtest::ProcessorSession session(&RegisterAll);
  session.Send(std::string(c.message) + "\n");
  EXPECT_EQ(scripts.requests, c.requests);
  EXPECT_EQ(session.ErrorCodes(), c.errors);
}

TEST(SystemCommandSet, MessagesReachTheScriptsAsTheirCommandsRequests) {
  const Case cases[] = {
      // Two suffixes: CALCulate's, then MARKer's; 1 where none is typed.
      {":CALCulate:MARKer:MODE?", {0}, {"100130 i1 i1 n"}, {}},
      {":CALCulate4:MARKer2:MODE?", {0}, {"100130 i4 i2 n"}, {}},
      {":CALC3:MARK2:MODE?", {0}, {"100130 i3 i2 n"}, {}},
      {":CALC:MARK:MODE?", {0}, {"100130 i1 i1 n"}, {}},
      // One suffix, 1 when the header carries none, then the value.
      {":ACPower:BANDwidth:INTegration 5", {}, {"3290 i1 d5"}, {}},
      {":ACP2:BAND:INT 5", {}, {"3290 i2 d5"}, {}},
      // UP reaches the scripts for the center frequency alone.
      {":FREQ:CENT UP", {}, {"2750 k3"}, {}},
      {":FREQ:SPAN UP", {}, {}, {-141}},
      // READ sends the flag 1, FETCh and the READ queries of KELM 0.
      {":READ:SPECtrum?", {0}, {"102550 i1"}, {}},
      {":FETCh:SPECtrum?", {0}, {"102020 i0"}, {}},
      {":READ:KELM:TRACe:AVERage?", {0}, {"170300 i0"}, {}},
      // Two headers, one request.
      {"*TRG", {}, {"2280"}, {}},
      {":INITiate", {}, {"2280"}, {}},
      // No suffix item whatever the header's suffix.
      {":DATA2:STATe?", {0}, {"104543 n"}, {}},
      {":DATA1:STAT?", {0}, {"104543 n"}, {}},
      // The data formats are answered in the server.
      {":FORMat:BORDer SWAPped", {}, {}, {}},
      {":FORM REAL,64", {}, {}, {}},
      // An answer that the table does not hold.
      {":CALC:MARK:MODE?", {999}, {"100130 i1 i1 n"}, {-120}},
      // The digits of a short form are no suffix.
      {":CONF:DLR5_3", {}, {"14000"}, {}},
  };
  for (const Case& c : cases) RunCase(c);
  vond::SharedBridge::Instance().SetByteOrder(vond::SharedBridge::kNormal);
  vond::SharedBridge::Instance().SetDataFormat(vond::SharedBridge::kReal32);
}

TEST(SystemCommandSet, LocallyAnsweredCommandsSendNothing) {
  RecordingScripts scripts;
  vondtest::ProcessorSession session(&RegisterAll);
  EXPECT_EQ(session.Send("*ESE 36;*ESE?;*SRE 16;*SRE?;:STAT:OPER:ENAB 7;:STAT:OPER:ENAB?\n"), "36;16;7\n");
  EXPECT_EQ(session.Send(":SYST:ERR:COUN?\n"), "0\n");
  EXPECT_EQ(scripts.requests, Requests{});
}

}  // namespace
}  // namespace commandstest
