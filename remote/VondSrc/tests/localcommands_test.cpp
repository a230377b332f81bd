// The commands the server answers itself, sent as program messages and
// answered byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processortesthelpers.h"
#include "statushand.h"

namespace {

using vond::StatusHandler;
using vondtest::ProcessorSession;

TEST(LocalCommands, NumericSettingsTakeTheirRange) {
  struct Case {
    const char* input;
    const char* answer;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {"*ESE 255\n*ESE?\n", "255\n", {}},
      {"*ESE 4;*ESE 256\n*ESE?\n", "4\n", {-222}},
      {"*ESE 4;*ESE -1\n*ESE?\n", "4\n", {-222}},
      {"*ESE 255.4\n*ESE?\n", "255\n", {}},
      {"*ESE 1E000001\n*ESE?\n", "10\n", {}},
      {"*ESE 4;*ESE 255.5\n*ESE?\n", "4\n", {-222}},
      {"*ESE 4;*ESE MAXimum\n*ESE?\n", "4\n", {-141}},
      {"*SRE 64\n*SRE?\n", "0\n", {}},
      {"*SRE 96\n*SRE?\n", "32\n", {}},
      {"*SRE 4;*SRE 256\n*SRE?\n", "4\n", {-222}},
      {":STATus:OPERation:ENABle 65535\n:STAT:OPER:ENAB?\n", "32767\n", {}},
      {":STAT:OPER:ENAB 4;ENAB 65536\n:STAT:OPER:ENAB?\n", "4\n", {-222}},
      {":STAT:QUES:ENAB 7;ENAB?\n", "7\n", {}},
      {":STAT:OPER:PTR 40000;PTR?\n", "7232\n", {}},
      {":STAT:QUES:NTR 3;NTR?;:STAT:OPER:NTR 0;NTR?;:STAT:QUES:PTR?\n", "3;0;32767\n", {}},
      // Preset: enables 0, positive filters 0x7fff, negative filters 0.
      {":STAT:QUES:ENAB 9;NTR 5;:STAT:PRES;:STAT:QUES:ENAB?;PTR?;NTR?\n", "0;32767;0\n", {}},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    EXPECT_EQ(session.Send(c.input), c.answer) << c.input;
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.input;
  }
}

TEST(LocalCommands, StatusByteAndEventRegisters) {
  ProcessorSession session;
  EXPECT_EQ(session.Send("*TST?\n"), "0\n");
  // Power-on status clear: nothing enabled. *SRE? answers 0..255 and never
  // bit 6.
  EXPECT_EQ(session.Send("*ESE?;*SRE?\n"), "0;0\n");
  EXPECT_EQ(session.Send("*SRE 255;*SRE?\n"), "191\n");
  session.Send("*ESE 0;*SRE 0\n");
  session.Send(":BAD\n");  // a command error: event bit 5, queue not empty
  // Status byte: error queue (bit 2); with the standard event summary
  // enabled, bits 5 and 6 too. Reading it clears nothing.
  EXPECT_EQ(session.Send("*STB?\n"), "4\n");
  EXPECT_EQ(session.Send("*ESE 32;*SRE 36;*STB?;*STB?\n"), "100;100\n");
  EXPECT_EQ(session.primary.statusByte, 100);
  EXPECT_EQ(session.Send("*ESR?;*STB?\n"), "32;68\n");
  // *CLS empties the queue and the event registers.
  EXPECT_EQ(session.Send("*CLS;*STB?;:SYST:ERR:COUN?\n"), "0;0\n");

  // The OPERation and QUEStionable registers: conditions and latched events.
  StatusHandler& status = session.Status();
  status.SetConditionBit(StatusHandler::kOperation, 4, session.primary);
  status.SetConditionBit(StatusHandler::kQuestionable, 1, session.primary);
  EXPECT_EQ(session.Send(":STAT:OPER:COND?;:STAT:QUES:COND?\n"), "16;2\n");
  EXPECT_EQ(session.Send(":STAT:OPER?;:STAT:OPER:EVEN?;:STAT:QUES?\n"), "16;0;2\n");
}

TEST(LocalCommands, ErrorQueueQueries) {
  struct Case {
    const char* setup;
    const char* query;
    const char* answer;
  };
  const Case cases[] = {
      {"", ":SYSTem:ERRor?\n", "0,\"No error;Queue empty - No events to report\"\n"},
      {"", ":SYST:ERR:NEXT?\n", "0,\"No error;Queue empty - No events to report\"\n"},
      {"", ":SYSTem:ERRor:CODE:ALL?\n", "0\n"},
      {"", ":SYST:ERR:ALL?\n", "0,\"No error;Queue empty - No events to report\"\n"},
      {"", ":SYSTem:VERSion?\n", "1999.0\n"},
      {"*ESE 300\n", ":SYST:ERR?\n", "-222,\"Data out of range;,*ESE 300\"\n"},
      {"*ESE 300\n:XY\n", ":SYST:ERR:CODE?;:SYST:ERR:CODE:NEXT?;:SYST:ERR:CODE?\n", "-222;-113;0\n"},
      {"*ESE 300\n:XY\n", ":SYST:ERR:COUNt?\n", "2\n"},
  };
  for (const Case& c : cases) {
    ProcessorSession session;
    session.Send(c.setup);
    EXPECT_EQ(session.Send(c.query), c.answer) << c.setup << c.query;
  }
}

TEST(LocalCommands, AllErrorsAnswerEveryEntryAndEmptyTheQueue) {
  ProcessorSession session;
  session.Send("*ESE 300\n*CLS 1\n:XY\n");
  EXPECT_EQ(session.Send(":SYST:ERR:ALL?;:SYST:ERR:COUN?\n"),
            "-222,\"Data out of range;,*ESE 300\","
            "-108,\"Parameter not allowed;Too many parameters,*CLS 1\","
            "-113,\"Undefined header;Command not found,:XY\";0\n");
  session.Send("*ESE 300\n:XY\n");
  EXPECT_EQ(session.Send(":SYST:ERR:CODE:ALL?\n"), "-222,-113\n");
  EXPECT_EQ(session.Status().ErrorCount(), 0);
}

// An error answer holds no byte that a reader stopping at a line feed (or
// at any control character) would take as its end.
TEST(LocalCommands, ErrorTextsCarryNoControlCharacters) {
  const char* inputs[] = {"*ESE 300\n", "*ESE 300\r\n", "*ESE 300;*ESE 8\n", ":XY\x01\x8a\n",
                          ":TEST:STR 'a\nb\x01';*ESE 256\n"};
  for (const char* input : inputs) {
    ProcessorSession session;
    session.Send(input);
    const std::string answer = session.Send(":SYST:ERR:ALL?\n");
    ASSERT_GE(answer.size(), 2u) << input;
    EXPECT_EQ(answer.back(), '\n') << input;
    for (std::size_t i = 0; i + 1 < answer.size(); ++i) {
      EXPECT_GE(static_cast<unsigned char>(answer[i]) & 0x7f, 0x20) << input << " at " << i;
    }
  }
}

TEST(LocalCommands, QueueOverflowKeepsThirtyOneEntriesAndMarksTheLoss) {
  ProcessorSession session;
  for (int i = 0; i < 40; ++i) session.Send("*ESE 300\n");
  EXPECT_EQ(session.Send(":SYST:ERR:COUN?\n"), "32\n");
  const std::vector<int> codes = session.ErrorCodes();
  ASSERT_EQ(codes.size(), 32u);
  EXPECT_EQ(codes[31], -350);
  EXPECT_EQ(codes[30], -222);
}

}  // namespace
