/*
 * Drives the parser side and the device side of the drivers through ScriptedDevice, which plays
 * back fed text, events and markers and records what is sent to it. Input passes through a
 * look-ahead of one message: Current fetches it and Consume drops it. A character enters the
 * history when it is fetched, not when it is consumed, which explains many of the expected texts.
 * Markers never show up as input here; they release the values retained under their tag.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "gpibdevicedriver.h"
#include "headercharclass.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"
#include "testdto.h"

namespace {

using vond::DriverMsg;
using vondtest::ScriptedDevice;

std::string Recent(vond::Driver& driver, int maxCount) {
  // The buffer has at least one byte even for a count of zero or less, while the driver gets the
  // count unchanged. The returned number may be smaller than asked for and sets the final length.
  std::string buffer(static_cast<std::size_t>(maxCount > 0 ? maxCount : 1), '\0');
  const int n = driver.RecentInput(buffer.data(), maxCount);
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// Reads characters through the look-ahead until a non-character.
std::string ReadChars(vond::Driver& driver) {
  // The message that ends the loop stays in the look-ahead, so a test that feeds more text
  // afterwards must consume it first.
  std::string text;
  while (driver.Current().IsChar()) {
    text += driver.Current().GetChar();
    driver.Consume();
  }
  return text;
}

TEST(Driver, HistoryKeepsTheLast1024CharactersInArrivalOrder) {
  ScriptedDevice device;
  std::string sent;
  // The codes run from '!' to 'z' and repeat only after 90 characters, so a history that is
  // shifted or out of order does not compare equal by chance.
  for (int i = 0; i < 1500; ++i) sent += static_cast<char>('!' + (i * 7) % 90);
  device.FeedText(sent);
  EXPECT_EQ(ReadChars(device), sent);
  EXPECT_EQ(Recent(device, 99), sent.substr(1500 - 99));
  // Asking for more than is kept gives just the 1024 kept characters, here numbers 476 to 1499 of
  // the 1500 sent.
  EXPECT_EQ(Recent(device, 5000), sent.substr(1500 - 1024));
  device.ClearHistory();
  EXPECT_EQ(Recent(device, 99), "");
  device.CheckInvariants();
}

TEST(Driver, HistoryHoldsSevenBitCodesAndFewerThanAsked) {
  ScriptedDevice device;
  // 0xC3 is 0x43, the letter C, with bit 7 set; the history keeps the low seven bits.
  device.FeedText("ab\xC3");
  ReadChars(device);
  EXPECT_EQ(Recent(device, 99), "abC");
}

TEST(Driver, ErrorRecordTakesTheRecentInputAsItsExtraText) {
  ScriptedDevice device;
  device.FeedText("FREQ?");
  ReadChars(device);
  vond::EeInfo result;
  result.SetError(-113);
  result.FillExtraFromInput(device);
  EXPECT_STREQ(result.GetExtraText(), "FREQ?");
  EXPECT_EQ(result.GetExtraLength(), 5);

  device.Consume();  // the end of file after the first script
  // Of these 153 characters the extra text takes the last 99, which are 96 times x and END.
  device.FeedText(std::string(150, 'x') + "END");
  ReadChars(device);
  result.FillExtraFromInput(device);
  EXPECT_EQ(result.GetExtraLength(), 99);
  EXPECT_EQ(std::string(result.GetExtraText()), std::string(96, 'x') + "END");
}

TEST(Driver, UngetRemovesTheCharacterFromTheHistoryAndTheNextFetchRecordsItOnce) {
  ScriptedDevice device;
  device.FeedText("XYZ");
  EXPECT_TRUE(device.Current().IsChar('X'));
  device.Consume();
  EXPECT_TRUE(device.Current().IsChar('Y'));
  // Y has only been looked at, yet it is already in the history.
  EXPECT_EQ(Recent(device, 10), "XY");
  ASSERT_TRUE(device.Unget());
  EXPECT_EQ(Recent(device, 10), "X");
  ASSERT_EQ(device.pushedBack.size(), 1u);
  // Y comes from the device a second time and is recorded again, which gives XYZ and not XYYZ
  // because Unget had removed it.
  EXPECT_EQ(ReadChars(device), "YZ");
  EXPECT_EQ(Recent(device, 10), "XYZ");
}

TEST(Driver, UngetThatTheDeviceRefusesKeepsTheLookAhead) {
  ScriptedDevice device;
  device.FeedText("XY");
  device.Current();
  device.acceptPushBack = false;
  EXPECT_FALSE(device.Unget());
  EXPECT_TRUE(device.Current().IsChar('X'));
  EXPECT_EQ(Recent(device, 10), "X");
  DriverMsg replacement;
  replacement.SetChar('Q', 1);
  // The X in the look-ahead must go back to the device to make room, so a refused push-back makes
  // this fail as well.
  EXPECT_FALSE(device.SetLookAhead(replacement));
  device.acceptPushBack = true;
  EXPECT_TRUE(device.SetLookAhead(replacement));
  // Q took the place of X, and X was pushed back to be read next.
  EXPECT_EQ(ReadChars(device), "QXY");
}

TEST(Driver, MarkerBetweenTwoBytesIsInvisibleAndReleasesItsValues) {
  ScriptedDevice device;
  vondtest::DtoTracker tracker;
  vondtest::TestDto first(&tracker), second(&tracker), later(&tracker);
  first.Bind();
  second.Bind();
  later.Bind();
  device.RetainResponseData(&first);
  device.RetainResponseData(&second);
  EXPECT_EQ(device.MarkerCounter(), 0);
  // The marker placed now carries tag 0; values retained later carry tag 1.
  device.sent.clear();
  device.PlaceMarker();
  device.RetainResponseData(&later);
  EXPECT_EQ(device.MarkerCounter(), 1);
  ASSERT_EQ(device.sent.size(), 1u);
  EXPECT_EQ(device.sent[0], DriverMsg::kMarker);
  device.highPriority.clear();  // the loop-back arrives between the bytes instead

  device.FeedText("A");
  // Tag 0 covers the two values retained before PlaceMarker raised the counter to 1. The third
  // value carries tag 1 and stays busy.
  device.FeedMarker(0);
  device.FeedText("B");
  EXPECT_EQ(ReadChars(device), "AB");
  EXPECT_FALSE(first.IsBusy());
  EXPECT_FALSE(second.IsBusy());
  EXPECT_TRUE(later.IsBusy());
  EXPECT_EQ(tracker.resets, 2);
  later.ClearBusy();
}

TEST(Driver, ReadBlockTakesTheRunOfAClassAndReleasesMarkersOnTheWay) {
  ScriptedDevice device;
  // Retained before any marker is placed, so the marker with tag 0 between the two texts releases
  // it.
  vondtest::RetainedValue retained(device);
  device.FeedText("AB");
  device.FeedMarker(0);
  device.FeedText("C:D? x");
  ASSERT_TRUE(device.Current().IsChar('A'));  // the look-ahead is given back first
  uint8_t buffer[32];
  // The run ends at the space, which is outside the class. With the last two arguments false and
  // true the block's characters enter the history; the next test passes true and false and finds
  // the history empty.
  const int n = device.ReadBlock(buffer, sizeof buffer, vond::HeaderCharClass.data(), vond::kHeaderCharMask,
                                 false, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), "ABC:D?");
  EXPECT_TRUE(retained.Released());
  EXPECT_TRUE(device.Current().IsChar(' '));
  // The trailing space is there because the Current call above fetched it.
  EXPECT_EQ(Recent(device, 99), "ABC:D? ");
}

TEST(Driver, ReadBlockStopsAtTheLengthAndAtEvents) {
  ScriptedDevice device;
  device.FeedText("abcdef");
  uint8_t buffer[4];
  // Without a class table only the length or an event ends the block, so four of the six
  // characters are taken and the rest stay in the stream.
  EXPECT_EQ(device.ReadBlock(buffer, 4, nullptr, 0, true, false), 4);
  EXPECT_EQ(Recent(device, 99), "");
  EXPECT_EQ(ReadChars(device), "ef");
  // An event in front gives a block of length 0 and stays in place for Current.
  EXPECT_EQ(device.ReadBlock(buffer, 4, nullptr, 0, true, false), 0);
  EXPECT_TRUE(device.Current().IsStreamEnd());
  EXPECT_TRUE(device.StreamEnded());
}

TEST(Driver, SkipWhiteAndSkipToEndOfMessage) {
  ScriptedDevice device;
  device.FeedText(" \t\rAB;C");
  device.FeedEvent(DriverMsg::kTrigger);
  device.FeedText("D\n");
  device.SkipWhite();
  EXPECT_TRUE(device.Current().IsChar('A'));
  device.SetArbitraryAscii();
  EXPECT_FALSE(device.ArbitraryAsciiClear());
  // The skip clears the arbitrary ASCII state and stops in front of the trigger, although no
  // terminator has come yet, so the control event is not lost.
  device.SkipToEndOfMessage();
  EXPECT_TRUE(device.ArbitraryAsciiClear());
  EXPECT_EQ(device.Current().Kind(), DriverMsg::kTrigger);
  device.Consume();
  device.SkipToEndOfMessage();
  // The terminator is left in the look-ahead and not consumed, so the caller still sees the end of
  // the message.
  EXPECT_TRUE(device.Current().IsChar('\n'));
  EXPECT_FALSE(device.StreamEnded());
}

TEST(Driver, TakeControlEventTakesOnlyWhatIsNotAStreamElement) {
  ScriptedDevice device;
  device.FeedText("\n");
  device.FeedEvent(DriverMsg::kDeviceClear);
  DriverMsg message;
  device.Current();
  EXPECT_FALSE(device.TakeControlEvent(message));  // LF stays
  device.Consume();
  device.Current();
  ASSERT_TRUE(device.TakeControlEvent(message));
  EXPECT_EQ(message.Kind(), DriverMsg::kDeviceClear);
  // The event was removed when it was taken, so a second call finds nothing.
  EXPECT_FALSE(device.TakeControlEvent(message));
  device.FeedHighPriority(DriverMsg::kQueryInterrupted);
  // High-priority input is found without a call to Current before it.
  ASSERT_TRUE(device.TakeControlEvent(message));
  EXPECT_EQ(message.Kind(), DriverMsg::kQueryInterrupted);
}

TEST(Driver, WaitForControlOrMarkerReleasesMarkersAndStopsAtTheFirstControl) {
  ScriptedDevice device;
  vondtest::RetainedValue retained(device);
  device.PlaceMarker();  // loops back on high priority
  device.FeedHighPriority(DriverMsg::kQueryDeadlocked);
  DriverMsg message;
  ASSERT_TRUE(device.WaitForControlOrMarker(message));
  EXPECT_EQ(message.Kind(), DriverMsg::kQueryDeadlocked);
  EXPECT_TRUE(retained.Released());
  // With nothing left to read the call returns false.
  EXPECT_FALSE(device.WaitForControlOrMarker(message));
}

TEST(Driver, HighPriorityInputOvertakesData) {
  ScriptedDevice device;
  device.FeedText("AB");
  // Fed after the text but taken before it; the text then follows in its own order.
  device.FeedHighPriority(DriverMsg::kDeviceClear);
  DriverMsg message;
  device.Take(message);
  EXPECT_EQ(message.Kind(), DriverMsg::kDeviceClear);
  device.Take(message);
  EXPECT_TRUE(message.IsChar('A'));
}

TEST(DeviceDriver, MapsTheParserSideOntoTheDevice) {
  ScriptedDevice device;
  device.EndProgramMessage();
  device.SetArbitraryAscii();
  // Ending the response also clears the arbitrary ASCII state. PutChar and Write below depend on
  // this, as they assert while the state is set.
  device.EndResponse();
  EXPECT_TRUE(device.ArbitraryAsciiClear());
  device.SendMarker(5);
  EXPECT_EQ(device.sent, (std::vector<int32_t>{DriverMsg::kEndProgramMessage, DriverMsg::kEndResponseMessage,
                                               DriverMsg::kMarker}));
  device.PutChar('a');
  device.WriteDirect("bc", 2);
  device.Write("de", 2);
  // A null pointer is accepted with length 0; with length 1 it is an internal error, as the death
  // test shows.
  device.Write(nullptr, 0);
  // PutChar and WriteDirect end up in one output, Write in the other.
  EXPECT_EQ(device.written, "abc");
  EXPECT_EQ(device.written2, "de");
  // Both values are cut to 16 bits: 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
  device.UpdateStatusByte(0x12345, -1);
  EXPECT_EQ(device.statusByte, 0x2345);
  EXPECT_EQ(device.serviceRequestEnable, 0xFFFF);
  device.NotifyQuery(1);
  device.NotifyQuery(0);
  EXPECT_EQ(device.notifications, (std::vector<int>{1, 0}));
  device.DeviceClearDone();
  EXPECT_EQ(device.clearDoneCount, 1);
  device.acceptPushBack = false;
  // An empty message needs no push-back, so this succeeds even while the device refuses; a real
  // event fails.
  EXPECT_TRUE(device.PushBack(DriverMsg()));
  EXPECT_FALSE(device.PushBack(DriverMsg::MakeEvent(DriverMsg::kTrigger)));
  EXPECT_EQ(device.CharAttribute(), 1);
  EXPECT_FALSE(device.EchoMode());
  EXPECT_FALSE(device.ReservedQuery());
  EXPECT_EQ(device.PrimaryDriver(), &device);
  DriverMsg message;
  device.WaitControlEvent(message);
  EXPECT_EQ(message.GetMarker(), 5);  // the marker sent above came back
  device.FeedHighPriority(DriverMsg::kQueryUnterminated);
  device.WaitControlEvent(message);
  EXPECT_EQ(message.Kind(), DriverMsg::kQueryUnterminated);
  EXPECT_EQ(device.readHighPriorityWaits, 2);
}

// Both bus drivers build on the device driver through the GPIB interface.
static_assert(std::is_base_of_v<vond::DeviceDriver, vond::GpibDeviceDriver>);
// No object of this class can be made; a derived bus driver has to supply the functions it leaves
// open.
static_assert(std::is_abstract_v<vond::GpibDeviceDriver>);

TEST(DriverDeathTest, InternalErrorsEndTheProcess) {
  ScriptedDevice device;
  device.deliverEmpty = true;
  // A device that delivers an empty message breaks the contract of a fetch. Each death check runs
  // its statement in a child process, so the objects here stay unchanged and can be used again.
  EXPECT_DEATH(device.Current(), "assert failed: ");
  ScriptedDevice writer;
  writer.SetArbitraryAscii();
  EXPECT_DEATH(writer.PutChar('x'), "assert failed: ");
  EXPECT_DEATH(writer.Write("x", 1), "assert failed: ");
  ScriptedDevice other;
  EXPECT_DEATH(other.Write(nullptr, 1), "assert failed: ");
  EXPECT_DEATH(other.WriteDirect("x", -1), "assert failed: ");
  // Nothing has been fetched yet, and Consume requires a filled look-ahead.
  EXPECT_DEATH(other.Consume(), "assert failed: ");
  EXPECT_DEATH(other.RetainResponseData(nullptr), "assert failed: ");
}

}  // namespace
