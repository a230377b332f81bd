#include <gtest/gtest.h>

#include <string>

#include "helpbuffer.h"
#include "utils.h"

namespace {

TEST(StringCursor, WalksATextAndCopiesBothSides) {
  vond::StringCursor cursor("ABCDE");
  EXPECT_EQ(cursor.Length(), 5);
  EXPECT_EQ(cursor.Next(), 'A');
  EXPECT_EQ(cursor.Next(), 'B');
  EXPECT_EQ(cursor.Peek(), 'C');
  char buffer[8];
  EXPECT_STREQ(cursor.CopyPassed(buffer, sizeof buffer), "AB");
  EXPECT_STREQ(cursor.CopyRest(buffer, sizeof buffer), "CDE");
  EXPECT_STREQ(cursor.CopyRest(buffer, 3), "CD");
  EXPECT_STREQ(cursor.CopyRest(buffer, 1), "");
  cursor.Back();
  EXPECT_EQ(cursor.Position(), 1);
  while (!cursor.AtEnd()) cursor.Next();
  EXPECT_EQ(cursor.Position(), 5);

  const char text[] = {'x', 'y', '\0', 'z'};
  vond::StringCursor counted(text, 4);
  EXPECT_STREQ(counted.CopyRest(buffer, sizeof buffer), "xy");  // a zero in the text ends the copy's string
  EXPECT_EQ(counted.Length(), 4);
}

TEST(StringCursorDeathTest, ReadingPastAnEndIsAnInternalError) {
  vond::StringCursor cursor("A");
  EXPECT_DEATH(cursor.Back(), "assert failed: ");
  cursor.Next();
  EXPECT_DEATH(cursor.Peek(), "assert failed: ");
  EXPECT_DEATH(cursor.Next(), "assert failed: ");
  char buffer[4];
  EXPECT_DEATH(cursor.CopyPassed(buffer, 0), "assert failed: ");
  EXPECT_DEATH(vond::StringCursor(nullptr, 0), "assert failed: ");
  EXPECT_DEATH(vond::StringCursor("x", -1), "assert failed: ");
}

TEST(HelpBuffer, RefusesAnAppendThatDoesNotFitAndIgnoresEverythingAfter) {
  vond::HelpBuffer help;
  help.AppendText(std::string(250, 'a').c_str());
  EXPECT_FALSE(help.Overflowed());
  help.AppendText("12345");
  EXPECT_TRUE(help.Overflowed());
  EXPECT_EQ(help.Length(), 250);
  EXPECT_EQ(std::string(help.Text()), std::string(250, 'a'));
  help.AppendChar('b');
  help.AppendInt(7);
  EXPECT_EQ(help.Length(), 250);
  help.CheckInvariants();

  help.Clear();
  EXPECT_FALSE(help.Overflowed());
  EXPECT_EQ(help.Length(), 0);
  help.AppendText("<numeric_value>,");
  help.AppendInt(-42);
  help.AppendChar('|');
  EXPECT_STREQ(help.Text(), "<numeric_value>,-42|");
}

TEST(HelpBuffer, Holds254Characters) {
  vond::HelpBuffer help;
  help.AppendText(std::string(253, 'x').c_str());
  EXPECT_TRUE(help.HasRoom(1));
  EXPECT_FALSE(help.HasRoom(2));
  help.AppendChar('y');
  EXPECT_FALSE(help.Overflowed());
  EXPECT_EQ(help.Length(), 254);
  help.AppendChar('z');
  EXPECT_TRUE(help.Overflowed());
  EXPECT_EQ(help.Length(), 254);
  help.CheckInvariants();
}

}  // namespace
