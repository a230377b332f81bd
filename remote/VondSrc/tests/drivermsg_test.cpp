/*
 * Pins down how DriverMsg classifies bytes and events, compares characters, copies itself and maps
 * escape names to kinds, and how an event is stored in an EeInfo. Messages are built by the two
 * small helpers, and a table gives the expected answer of each predicate for every sample. The
 * death tests at the end show which calls are refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "driverMsg.h"
#include "eeinfo.h"

namespace {

using vond::DriverMsg;

// The origin tells a plain byte from one that arrived with END, which matters for the terminator
// rules; a plain byte is the default.
DriverMsg Char(int byte, int32_t origin = DriverMsg::kPlainByte) {
  DriverMsg message;
  message.SetChar(static_cast<uint8_t>(byte), origin);
  return message;
}

DriverMsg Event(int32_t kind) { return DriverMsg::MakeEvent(kind); }

// One sample message with the expected answers; the combined predicates are derived from these
// columns in the loop.
struct PredicateRow {
  const char* name;
  DriverMsg message;
  bool white;
  bool terminator;
  bool event;
  bool streamEnd;
  bool dataStart;
  bool control;
};

TEST(DriverMsg, PredicatesFollowTheTerminatorAndWhiteSpaceRules) {
  // CR is white space unless it came with END, while LF terminates either way; END on a letter
  // does not make it a terminator. Bytes are judged by their low seven bits, so 0xC1 counts as A
  // and 0xA0 as a space. The END event terminates but is no stream end, whereas EOF and EOM are
  // stream ends and no terminators.
  const PredicateRow rows[] = {
      // name                message                          white  term   event  end    data   control
      {"space", Char(' '), true, false, false, false, false, false},
      {"tab", Char('\t'), true, false, false, false, false, false},
      {"NUL", Char(0), true, false, false, false, false, false},
      {"plain CR", Char('\r'), true, false, false, false, false, false},
      {"CR with END", Char('\r', DriverMsg::kByteWithEnd), false, true, false, false, false, false},
      {"LF", Char('\n'), false, true, false, false, false, false},
      {"LF with END", Char('\n', DriverMsg::kByteWithEnd), false, true, false, false, false, false},
      {"letter with END", Char('A', DriverMsg::kByteWithEnd), false, false, false, false, true, false},
      {"digit", Char('7'), false, false, false, false, true, false},
      {"number sign", Char('#'), false, false, false, false, true, false},
      {"quotation mark", Char('"'), false, false, false, false, true, false},
      {"apostrophe", Char('\''), false, false, false, false, true, false},
      {"left parenthesis", Char('('), false, false, false, false, true, false},
      {"plus", Char('+'), false, false, false, false, true, false},
      {"minus", Char('-'), false, false, false, false, true, false},
      {"period", Char('.'), false, false, false, false, false, false},
      {"semicolon", Char(';'), false, false, false, false, false, false},
      {"DEL", Char(127), false, false, false, false, false, false},
      {"8-bit letter", Char(0xC1), false, false, false, false, true, false},
      {"8-bit space", Char(0xA0), true, false, false, false, false, false},
      {"END", Event(DriverMsg::kEnd), false, true, true, false, false, false},
      {"EOF", Event(DriverMsg::kEndOfFile), false, false, true, true, false, false},
      {"EOM", Event(DriverMsg::kEndOfMessages), false, false, true, true, false, false},
      {"device clear", Event(DriverMsg::kDeviceClear), false, false, true, false, false, true},
      {"trigger", Event(DriverMsg::kTrigger), false, false, true, false, false, true},
      {"reset", Event(DriverMsg::kReset), false, false, true, false, false, true},
      {"empty", DriverMsg(), false, false, false, false, false, false},
  };
  for (const PredicateRow& row : rows) {
    // Adds the row's name to each failure message, as the checks below are the same for all rows.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.message.IsWhite(), row.white);
    EXPECT_EQ(row.message.IsTerminator(), row.terminator);
    EXPECT_EQ(row.message.IsEvent(), row.event);
    EXPECT_EQ(row.message.IsStreamEnd(), row.streamEnd);
    EXPECT_EQ(row.message.IsTerminatorOrStreamEnd(), row.terminator || row.streamEnd);
    // Device clear, trigger, reset and the empty message are the samples that are no stream
    // elements.
    EXPECT_EQ(row.message.IsStreamElement(), row.message.IsChar() || row.terminator || row.streamEnd);
    EXPECT_EQ(row.message.IsDataStart(), row.dataStart);
    EXPECT_EQ(row.message.IsControl(), row.control);
  }
}

TEST(DriverMsg, CharactersCompareOnSevenBitsAndFoldCase) {
  const DriverMsg high = Char(0xE1);  // 0x61 'a' with bit 7
  EXPECT_EQ(high.GetChar(), 'a');
  EXPECT_EQ(high.GetByte(), 0xE1);
  EXPECT_TRUE(high.IsChar('a'));
  EXPECT_FALSE(high.IsChar('A'));
  // Bit 7 is dropped before folding: 0xE1 becomes a, which matches A.
  EXPECT_TRUE(high.IsCharNoCase('A'));
  EXPECT_TRUE(Char('Q').IsCharNoCase('q'));
  // The codes 0x5B and 0x7B differ by 0x20 just as A and a do, so folding by that bit alone would
  // wrongly match them.
  EXPECT_FALSE(Char('[').IsCharNoCase('{'));  // only a-z fold
  // END and LF both terminate, but an event never compares equal to a character.
  EXPECT_FALSE(Event(DriverMsg::kEnd).IsChar('\n'));
}

TEST(DriverMsg, OriginCodesAndCopies) {
  DriverMsg message = Char(0xFF, DriverMsg::kByteWithEnd);
  DriverMsg copy = message;
  EXPECT_TRUE(copy.IsChar());
  EXPECT_EQ(copy.Origin(), DriverMsg::kByteWithEnd);
  EXPECT_EQ(copy.GetByte(), 0xFF);

  DriverMsg marker;
  marker.SetMarker(-123456);
  // The target held a byte until now; the assignment replaces its kind and value together. The
  // negative tag is too large for 16 bits and must arrive whole.
  copy = marker;
  EXPECT_TRUE(copy.IsMarker());
  EXPECT_EQ(copy.GetMarker(), -123456);

  // SetKind leaves origin 0, while MakeEvent sets the plain-byte origin, so two trigger messages
  // can differ in origin.
  copy.SetKind(DriverMsg::kTrigger);
  EXPECT_EQ(copy.Origin(), 0);
  EXPECT_EQ(Event(DriverMsg::kTrigger).Origin(), DriverMsg::kPlainByte);
  EXPECT_TRUE(DriverMsg().IsEmpty());
}

TEST(DriverMsg, EscapeNamesNameTheirKinds) {
  struct Row {
    const char* name;
    int32_t kind;
  };
  // CLR and DCL share kind 4, so the ten names stand for nine kinds. The kinds are written as
  // numbers so that a renumbered constant fails here.
  const Row rows[] = {{"EOI", 2}, {"GET", 9}, {"RST", 3}, {"CLR", 4}, {"DCL", 4}, {"UNT", 6},
                      {"INT", 5}, {"DLK", 8}, {"EOF", 10}, {"EOM", 11}};
  // Fails when a name is added to the table without a row here.
  ASSERT_EQ(vond::kDriverMsgNameCount, 10);
  for (const Row& row : rows) EXPECT_EQ(vond::DriverMsgKindByName(row.name), row.kind) << row.name;
  // The lookup is case-sensitive and needs the whole name: EO begins three names and still gives
  // kEmpty.
  EXPECT_EQ(vond::DriverMsgKindByName("eoi"), DriverMsg::kEmpty);
  EXPECT_EQ(vond::DriverMsgKindByName("XYZ"), DriverMsg::kEmpty);
  EXPECT_EQ(vond::DriverMsgKindByName("EO"), DriverMsg::kEmpty);
}

TEST(DriverMsg, EventBecomesTheErrorOfTheResultSlot) {
  vond::EeInfo result;
  vond::SetDriverEvent(result, Event(DriverMsg::kQueryDeadlocked));
  EXPECT_TRUE(result.IsError());
  EXPECT_TRUE(result.IsDriverEvent());
  // The kind of the event is kept as the value, so the result still tells which event it was.
  EXPECT_EQ(result.GetEventValue(), DriverMsg::kQueryDeadlocked);
}

TEST(DriverMsgDeathTest, BrokenRulesEndTheProcess) {
  DriverMsg message;
  // A character needs a byte and an origin, so only SetChar may make one; origin 0 is refused
  // there too.
  EXPECT_DEATH(message.SetKind(DriverMsg::kChar), "assert failed: ");
  EXPECT_DEATH(message.SetChar('A', 0), "assert failed: ");
  EXPECT_DEATH(message.GetMarker(), "assert failed: ");
  vond::EeInfo result;
  // Only an event can become a driver error; a character ends the process.
  EXPECT_DEATH(vond::SetDriverEvent(result, Char('A')), "assert failed: ");
}

}  // namespace
