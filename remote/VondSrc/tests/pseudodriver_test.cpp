/*
 * Tests the drivers that sit in front of a primary device: one that reads a text from memory, one
 * that also writes its responses in escaped form, and one that forwards to the primary. Input is
 * mostly checked by draining the driver into one string, where an event appears as its kind number
 * in angle brackets, so <10> is the end of file. Output, markers and status are checked through
 * the public fields of the ScriptedDevice below, which show what did or did not reach the primary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bufferdriver.h"
#include "headercharclass.h"
#include "statushand.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"
#include "testdto.h"

namespace {

using vond::BufferDriver;
using vond::DriverMsg;
using vondtest::Describe;
using vondtest::ScriptedDevice;

// Everything the driver delivers up to and including the first end of file.
std::string Drain(vond::Driver& driver) {
  std::string out;
  // The limit of 1000 messages stops a driver that never delivers an end of file; the string then
  // lacks its <10> and the comparison fails instead of the test hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    DriverMsg message;
    driver.Take(message);
    out += Describe(message);
    if (message.Kind() == DriverMsg::kEndOfFile) break;
  }
  return out;
}

// The expected text leaves out the closing <10>, which the loop over the rows adds.
struct EscapeRow {
  std::string input;
  std::string expected;
};

TEST(BufferDriver, DeliversTheTextThenEndOfFileAndDiscardsOutput) {
  ScriptedDevice primary;
  // A length of -1 takes the text up to its terminating zero. The first flag turns escape handling
  // off, the second makes a device clear end the input.
  BufferDriver driver(&primary, "ABC", -1, true, true);
  EXPECT_EQ(driver.PrimaryDriver(), &primary);
  DriverMsg message;
  driver.Take(message);
  EXPECT_TRUE(message.IsChar('A'));
  EXPECT_EQ(message.Origin(), 1);
  EXPECT_EQ(Drain(driver), "BC<10>");
  EXPECT_TRUE(driver.StreamEnded());
  // The end of file is not used up by reading it: a further read answers it again.
  EXPECT_EQ(Drain(driver), "<10>");

  driver.PutChar('x');
  driver.Write("yz", 2);
  driver.WriteDirect("w", 1);
  driver.EndResponse();
  driver.EndProgramMessage();
  EXPECT_EQ(primary.written, "");
  EXPECT_EQ(primary.written2, "");
  EXPECT_TRUE(primary.sent.empty());
  driver.CheckInvariants();
}

TEST(BufferDriver, ExplicitLengthMayHoldZeroBytes) {
  ScriptedDevice primary;
  const char text[] = {'A', '\0', 'B', 'C'};
  BufferDriver driver(&primary, text, 3, true, true);
  // The length 7 is needed because the expected string holds a zero byte: A, zero, B and the four
  // characters of <10>. The C lies beyond the given length of 3 and must not appear.
  EXPECT_EQ(Drain(driver), std::string("A\0B<10>", 7));
}

TEST(BufferDriver, CharactersCarryThePrimarysOriginCode) {
  ScriptedDevice primary;
  // The driver marks its characters with the origin code the primary reports, not with a fixed
  // one. The scripted device answers 1 by default, which the first test sees.
  primary.charAttribute = 2;
  BufferDriver driver(&primary, "\r", -1, false, true);
  EXPECT_TRUE(driver.Current().IsTerminator());  // a CR that carried END
  EXPECT_EQ(driver.Current().Origin(), 2);
}

TEST(PseudoDriver, EscapeNotationTurnsTextIntoBusEvents) {
  // An escape that is unknown or incomplete comes out unchanged, as with \&get in small letters or
  // \4 with one hex digit. The output of an escape is not scanned again, so two backslashes and an
  // n give a backslash and an n, not a line feed. The bare bytes 5, 7 and 24 become events too,
  // while \05 gives the byte 5 itself. After a failed \& the scan goes on right behind it, so a
  // following \&EOI still counts.
  const EscapeRow rows[] = {
      {"\\&GET", "<9>"},
      {"\\&EOI", "<2>"},
      {"\\&RST", "<3>"},
      {"\\&CLR", "<4>"},
      {"\\&DCL", "<4>"},
      {"\\&UNT", "<6>"},
      {"\\&INT", "<5>"},
      {"\\&DLK", "<8>"},
      {"\\&EOM", "<11>"},
      {"\\&XYZ", "\\&XYZ"},
      {"\\&get", "\\&get"},
      {"\\&EO", "\\&EO"},
      {"\\&", "\\&"},
      {"\\41", "A"},
      {"\\4a", "J"},
      {"\\4G", "\\4G"},
      {"\\4", "\\4"},
      {"\\ff", "\xff"},
      {"\\05", "\x05"},
      {"\\\\", "\\"},
      {"\\\\n", "\\n"},
      {"\\n", "\n"},
      {"\\r", "\r"},
      {"\\x", "\\x"},
      {"\\", "\\"},
      {"\\&\\&EOI", "\\&<2>"},
      {"\x05", "<2>"},
      {"\x07", "<9>"},
      {"\x18", "<3>"},
      {"A\\&EOIB", "A<2>B"},
  };
  for (const EscapeRow& row : rows) {
    SCOPED_TRACE(row.input);
    ScriptedDevice primary;
    BufferDriver driver(&primary, row.input.data(), static_cast<int>(row.input.size()), false, true);
    EXPECT_EQ(Drain(driver), row.expected + "<10>");
    driver.CheckInvariants();
  }
}

TEST(PseudoDriver, EscapedEndOfFileIsAnEventNotTheEndOfTheText) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "\\&EOFA", -1, false, true);
  // Drain stops at the first <10>, which here comes from the escape. The second call shows that
  // the text goes on behind it with A and only then really ends.
  EXPECT_EQ(Drain(driver), "<10>");
  EXPECT_EQ(Drain(driver), "A<10>");
}

TEST(PseudoDriver, RawModeDeliversBytesAsTheyAre) {
  ScriptedDevice primary;
  // These are bytes and an escape that the table above turns into events; in raw mode they must
  // pass as data.
  BufferDriver driver(&primary, "\\&GET\x05\x07\x18", -1, true, true);
  EXPECT_EQ(Drain(driver), "\\&GET\x05\x07\x18<10>");
}

TEST(PseudoDriver, DeviceClearEndsTheInputWhenAskedTo) {
  for (bool endOnClear : {true, false}) {
    SCOPED_TRACE(endOnClear);
    ScriptedDevice primary;
    BufferDriver driver(&primary, "ABCD", -1, true, endOnClear);
    DriverMsg message;
    // One character is taken first so that BCD is still unread when the clear arrives; only then
    // do the two settings give different results.
    driver.Take(message);
    driver.DeviceClearDone();
    // The primary is told about the finished clear with either setting.
    EXPECT_EQ(primary.clearDoneCount, 1);
    EXPECT_EQ(Drain(driver), endOnClear ? "<10>" : "BCD<10>");
  }
}

TEST(PseudoDriver, ControlEventsOfThePrimaryOvertakeTheText) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "AB", -1, true, true);
  DriverMsg message;
  driver.Take(message);
  // The event arrives after the text was already there, yet it comes out before B, because the
  // primary's control input is looked at ahead of the next character.
  primary.FeedHighPriority(DriverMsg::kDeviceClear);
  EXPECT_EQ(Drain(driver), "<4>B<10>");
}

TEST(PseudoDriver, MarkersComeBackThroughItsOwnInputAndReleaseItsOwnValues) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "AB", -1, true, true);
  vondtest::DtoTracker tracker;
  vondtest::TestDto own(&tracker), next(&tracker);
  own.Bind();
  next.Bind();
  // Each value is retained before the marker that is to release it. Two markers are used so that
  // both values have to be released by the driver's own reading.
  driver.RetainResponseData(&own);
  driver.PlaceMarker();
  driver.RetainResponseData(&next);
  driver.PlaceMarker();
  EXPECT_TRUE(primary.sent.empty());  // nothing reached the primary
  EXPECT_EQ(primary.MarkerCounter(), 0);
  // The markers are handled inside the driver while it reads, so they leave no event in the
  // drained text.
  EXPECT_EQ(Drain(driver), "AB<10>");
  EXPECT_FALSE(own.IsBusy());
  EXPECT_FALSE(next.IsBusy());
  EXPECT_EQ(tracker.resets, 2);
}

TEST(PseudoDriver, MarkersOfThePrimaryReleaseThePrimarysValues) {
  ScriptedDevice primary;
  vondtest::RetainedValue retained(primary);
  BufferDriver driver(&primary, "A", -1, true, true);
  primary.PlaceMarker();  // loops back on the primary's high-priority input
  // Reading through the buffer driver takes the marker off the primary's input and lets the
  // primary release its value. The marker is not passed on as a message, so the text shows nothing
  // of it.
  EXPECT_EQ(Drain(driver), "A<10>");
  EXPECT_TRUE(retained.Released());
}

TEST(PseudoDriver, WaitControlEventTakesAPendingMarkerThenWaitsOnThePrimary) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "A", -1, true, true);
  vondtest::RetainedValue retained(driver);
  driver.PlaceMarker();
  primary.FeedHighPriority(DriverMsg::kQueryInterrupted);
  DriverMsg message;
  // The driver's own marker is used up without being returned. The call then goes on to one
  // waiting read of the primary, which hands over the queued event, and the character A stays
  // unread.
  driver.WaitControlEvent(message);
  EXPECT_EQ(message.Kind(), DriverMsg::kQueryInterrupted);
  EXPECT_TRUE(retained.Released());
  EXPECT_EQ(primary.readHighPriorityWaits, 1);
  EXPECT_EQ(Drain(driver), "A<10>");
}

TEST(PseudoDriver, PushBackHoldsFiveMessagesLastInFirstOut) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "", -1, true, true);
  const char letters[] = "VWXYZ";
  for (int i = 0; i < 5; ++i) {
    DriverMsg message;
    message.SetChar(static_cast<uint8_t>(letters[i]), 1);
    EXPECT_TRUE(driver.PushBack(message));
  }
  DriverMsg sixth;
  sixth.SetChar('!', 1);
  EXPECT_FALSE(driver.PushBack(sixth));
  // An empty message is accepted although all five places are taken, and the drained text shows
  // that it was not stored.
  EXPECT_TRUE(driver.PushBack(DriverMsg()));
  driver.CheckInvariants();
  EXPECT_EQ(Drain(driver), "ZYXWV<10>");
}

TEST(PseudoDriver, UngetFailsWhenThePushBackStackIsFull) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "Q", -1, true, true);
  DriverMsg filler;
  filler.SetChar('.', 1);
  // Four fillers leave one of the five places free, and Unget needs a free place because it gives
  // the current message back to this same stack.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(driver.PushBack(filler));
  EXPECT_TRUE(driver.Current().IsChar('.'));  // takes one off the stack
  ASSERT_TRUE(driver.Unget());                // and gives it back: 4 again
  ASSERT_TRUE(driver.PushBack(filler));       // 5
  EXPECT_TRUE(driver.Current().IsChar('.'));  // 4
  ASSERT_TRUE(driver.PushBack(filler));       // 5
  // Looking at the current message had freed a place, but the last push filled it again, so there
  // is no room to give the message back. It stays current after the refusal.
  EXPECT_FALSE(driver.Unget());
  EXPECT_TRUE(driver.Current().IsChar('.'));
}

TEST(PseudoDriver, ReadBlockReadsByteByByteUpToTheFirstRejectedByte) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "FREQ:CENT\\&EOI", -1, false, true);
  // Looking at the first character takes it from the text before the block read starts; the block
  // must still begin with F.
  ASSERT_TRUE(driver.Current().IsChar('F'));
  uint8_t buffer[16];
  const int n = driver.ReadBlock(buffer, sizeof buffer, vond::HeaderCharClass.data(), vond::kHeaderCharMask,
                                 false, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), "FREQ:CENT");
  EXPECT_TRUE(driver.Current().IsEnd());
  char recent[32];
  // The history holds the characters only: the end event read just before leaves no trace in it.
  EXPECT_EQ(std::string(recent, static_cast<std::size_t>(driver.RecentInput(recent, 32))), "FREQ:CENT");
}

// Runs read in bulk go to the history as characters read one by one do,
// also where a run crosses the end of the history's 1024 places or is
// longer than all of them: the newest 1024 characters read, oldest first.
TEST(PseudoDriver, ReadBlockRunsKeepTheNewestCharactersAcrossTheHistoryEnd) {
  // The lengths lie below, at and above the 1024 places of the history. The text of at least 3000
  // characters goes round it more than twice, and a blank after each full run splits the block
  // reads.
  for (const int runLength : {1, 37, 1000, 1023, 1024, 1500}) {
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) {
      text += static_cast<char>('A' + i % 26);
      if ((i + 1) % runLength == 0) text += ' ';
    }
    ScriptedDevice primary;
    BufferDriver driver(&primary, text.c_str(), static_cast<int>(text.size()), false, true);
    // The buffer is larger than the longest run of 1500, so its size never cuts one.
    std::vector<uint8_t> buffer(2048);
    std::string read;
    while (driver.Current().IsChar()) {
      // The blank is taken by hand, because a block read that stops at it would leave it in place
      // and the loop would not move on.
      if (driver.Current().IsChar(' ')) {
        read += ' ';
        driver.Consume();
        continue;
      }
      const int n = driver.ReadBlock(buffer.data(), static_cast<int>(buffer.size()), vond::HeaderCharClass.data(),
                                     vond::kHeaderCharMask, false, true);
      read.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    // The history check below only means something if the whole text was read, so a mismatch ends
    // the test here.
    ASSERT_EQ(read, text) << runLength;
    std::vector<char> recent(5000);
    // With room for 5000 characters, it is the history and not the buffer that limits the answer
    // to 1024.
    const int n = driver.RecentInput(recent.data(), static_cast<int>(recent.size()));
    EXPECT_EQ(std::string(recent.data(), static_cast<std::size_t>(n)), text.substr(text.size() - 1024)) << runLength;
  }
}

TEST(PseudoDriver, ReadBlockTakesARunOfTextAtOnceAndStillStopsAtEvents) {
  // The primary is asked for control events once for the run and once for
  // the message that ends it, not once per byte.
  ScriptedDevice primary;
  BufferDriver driver(&primary, "SENSE:FREQUENCY:CENTER\\&EOI", -1, false, true);
  uint8_t buffer[64];
  int n = driver.ReadBlock(buffer, sizeof buffer, vond::HeaderCharClass.data(), vond::kHeaderCharMask, false, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), "SENSE:FREQUENCY:CENTER");
  // Polling once per byte would count at least 22 here, one for each character of the run.
  EXPECT_LE(primary.readHighPriorityPolls, 2);
  EXPECT_TRUE(driver.Current().IsEnd());
  // A control event waiting on the primary still comes before the text, and
  // an escaped byte inside a run is read as its byte.
  BufferDriver escaped(&primary, "AB\\41C", -1, false, true);
  primary.FeedHighPriority(DriverMsg::kDeviceClear);
  // With every byte accepted no class table is needed, so null is passed. The waiting event ends
  // the read before the first byte, which gives a count of 0.
  n = escaped.ReadBlock(buffer, sizeof buffer, nullptr, 0, true, false);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(escaped.Current().Kind(), DriverMsg::kDeviceClear);
  // The block read leaves the event as the current message, so it is consumed before reading on.
  escaped.Consume();
  // The limit of 3 counts bytes after the escapes are resolved: A, B and \41 use up five
  // characters of the text, and C is left for the next call.
  n = escaped.ReadBlock(buffer, 3, nullptr, 0, true, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), "ABA");
  n = escaped.ReadBlock(buffer, sizeof buffer, nullptr, 0, true, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), "C");
  EXPECT_EQ(escaped.Current().Kind(), DriverMsg::kEndOfFile);
}

TEST(PseudoDriver, WritesByteByByteAndEndsAResponseInTheEscapeForm) {
  ScriptedDevice primary;
  vondtest::TextDriver driver(&primary, "");
  driver.Write("1,2", 3);
  driver.WriteDirect(";", 1);
  driver.SetArbitraryAscii();
  driver.EndResponse();
  EXPECT_TRUE(driver.ArbitraryAsciiClear());
  // The end of the response goes out as text through the plain write call, not as a message to the
  // device, so the list of sent messages stays empty.
  EXPECT_EQ(primary.written, "1,2;\\n\\&EOI\n");
  EXPECT_EQ(primary.written2, "");
  EXPECT_TRUE(primary.sent.empty());
  driver.EndProgramMessage();
  EXPECT_TRUE(primary.sent.empty());

  // What it wrote reads back as the response and its end.
  BufferDriver reader(&primary, primary.written.c_str(), -1, false, true);
  // The escaped \n reads as a line feed and \&EOI as <2>; the real line feed written last comes
  // back as a character of its own.
  EXPECT_EQ(Drain(reader), "1,2;\n<2>\n<10>");
}

TEST(SecondaryDriver, ForwardsToThePrimary) {
  ScriptedDevice primary;
  primary.FeedText("AB");
  vond::SecondaryDriver driver(&primary, 9);
  EXPECT_EQ(driver.Value(), 9);
  EXPECT_EQ(Drain(driver), "AB<10>");
  char recent[8];
  EXPECT_EQ(driver.RecentInput(recent, 8), 2);  // its own history
  EXPECT_EQ(primary.RecentInput(recent, 8), 0);
  driver.PutChar('x');
  driver.Write("y", 1);
  driver.WriteDirect("z", 1);
  // PutChar and WriteDirect arrive at the device through DevWrite and Write through DevWrite2,
  // hence the split of the three characters.
  EXPECT_EQ(primary.written, "xz");
  EXPECT_EQ(primary.written2, "y");
  driver.SetArbitraryAscii();
  driver.EndResponse();
  EXPECT_TRUE(driver.ArbitraryAsciiClear());
  driver.EndProgramMessage();
  driver.PlaceMarker();
  // Unlike the text driver, this one passes both ends and the marker on as messages, in the order
  // of the calls.
  EXPECT_EQ(primary.sent, (std::vector<int32_t>{DriverMsg::kEndResponseMessage, DriverMsg::kEndProgramMessage,
                                                DriverMsg::kMarker}));
  EXPECT_EQ(primary.MarkerCounter(), 1);
  driver.UpdateStatusByte(0x40, 0x10);
  EXPECT_EQ(primary.statusByte, 0x40);
  driver.CheckInvariants();
}

TEST(BufferDriver, StatusBytePublishedThroughItReachesTheDevice) {
  ScriptedDevice primary;
  BufferDriver driver(&primary, "", -1, true, true);
  vond::StatusHandler status;
  vond::EeInfo error;
  error.SetError(-222);
  status.PushError(error, driver);
  // The device starts with -1 in both status fields, so a value that got no further than the
  // buffer driver would leave them at -1.
  EXPECT_EQ(primary.statusByte, status.ReadCondition(vond::StatusHandler::kStatusByte, driver));
  EXPECT_NE(primary.statusByte, 0);
  EXPECT_EQ(primary.serviceRequestEnable, status.GetEnable(vond::StatusHandler::kStatusByte));
}

TEST(PseudoDriverDeathTest, InternalErrorsEndTheProcess) {
  ScriptedDevice primary;
  // EXPECT_DEATH runs its statement in a child process, so the objects of this test live on
  // unchanged.
  EXPECT_DEATH({ BufferDriver noText(&primary, nullptr, 3, true, true); }, "assert failed: ");
  EXPECT_DEATH({ BufferDriver noPrimary(nullptr, "x", 1, true, true); }, "assert failed: ");
  BufferDriver driver(&primary, "x", -1, true, true);
  // Two markers may wait unread in the driver; a third one ends the process.
  driver.SendMarker(1);
  driver.SendMarker(2);
  EXPECT_DEATH(driver.SendMarker(3), "assert failed: ");
  DriverMsg message;
  uint8_t buffer[1];
  EXPECT_DEATH(driver.ReadRaw(buffer, -1, nullptr, 0, true, message), "assert failed: ");
  vond::SecondaryDriver secondary(&primary, 0);
  EXPECT_DEATH(secondary.SendMarker(0), "assert failed: ");
  // After arbitrary ASCII data nothing more may be written until the response is ended, which
  // clears the flag.
  secondary.SetArbitraryAscii();
  EXPECT_DEATH(secondary.PutChar('x'), "assert failed: ");
}

}  // namespace
