/*
 * Checks the parse tree's error value: the message of each code, the limit on its detail text, and
 * what clearing and assigning keep. GetText joins the fixed message, the detail and a line feed,
 * cut to the caller's buffer, and most checks compare that result or the detail alone.
 */
#include "pterror.h"

#include <gtest/gtest.h>

#include <string>

#include "utils.h"

namespace {

using vond::PtError;

std::string Text(const PtError& error) {
  char buffer[PtError::kTextBufferSize];
  return error.GetText(buffer, sizeof buffer);
}

TEST(PtError, MessagesOfEveryCode) {
  struct Row {
    int code;
    const char* message;
  };
  // Codes outside 1 to 14 share one fallback text, and so does 0, although it means no error.
  const Row rows[] = {
      {0, "Unknown parse tree error (call 555-1212)"},
      {1, "Conflicting command"},
      {2, "This command has a conflicting keyword"},
      {3, "This command is conflicting with a promoted keyword"},
      {4, "Conflicting default nodes"},
      {5, "Illegal keyword definition"},
      {6, "Too many keywords in header definition"},
      {7, "System not configured for packages"},
      {8, "Can not modified a command with a FIXED CCR"},
      {9, "Both conflicting commands are specified with an INHERIT CCR rule"},
      {10, "Package conflict rule are not compatible"},
      {11, "Package ID conflicts - are you trying to load the same package twice?"},
      {12, "Too many requests occurred for loading/unloading packages"},
      {13, "Illegal command record"},
      {14, "Illegal parameter grammar"},
      {15, "Unknown parse tree error (call 555-1212)"},
      {-1, "Unknown parse tree error (call 555-1212)"},
  };
  for (const Row& row : rows) {
    PtError error(row.code);
    EXPECT_EQ(Text(error), std::string(row.message) + "\n") << row.code;
    // The detail goes between the message and the line feed, which GetText adds last.
    error.AppendText(" - detail");
    EXPECT_EQ(Text(error), std::string(row.message) + " - detail\n") << row.code;
    EXPECT_EQ(error.IsError(), row.code != 0);
  }
}

TEST(PtError, DetailTextKeepsAtMost99Characters) {
  PtError error(1, std::string(120, 'x').c_str());
  EXPECT_EQ(std::string(error.DetailText()), std::string(99, 'x'));
  error.ClearText();
  error.AppendText(std::string(60, 'a').c_str());
  error.AppendText(std::string(60, 'b').c_str());
  // The first 60 characters leave 39 of the 99 places, so the second text is cut there.
  EXPECT_EQ(std::string(error.DetailText()), std::string(60, 'a') + std::string(39, 'b'));
  // The longest message with a full detail text and the line feed fits.
  PtError longest(9, std::string(99, 'z').c_str());
  EXPECT_EQ(Text(longest),
            "Both conflicting commands are specified with an INHERIT CCR rule" + std::string(99, 'z') + "\n");
  // A small buffer cuts the text.
  char small[8];
  // Seven characters and the terminating zero fill the eight bytes.
  EXPECT_STREQ(longest.GetText(small, sizeof small), "Both co");
}

TEST(PtError, ClearKeepsTheTextAndAssignmentCopiesTextOnlyForAnError) {
  PtError error(2, "first");
  error.Clear();
  EXPECT_FALSE(error.IsError());
  EXPECT_STREQ(error.DetailText(), "first");

  PtError target(3, "kept");
  // Assigning code 0 takes over the code but leaves the old detail in place, so a detail text
  // alone does not mean that there is an error.
  target = PtError(0, "ignored");
  EXPECT_EQ(target.GetCode(), 0);
  EXPECT_STREQ(target.DetailText(), "kept");
  target = PtError(4, "taken");
  EXPECT_EQ(target.GetCode(), 4);
  EXPECT_STREQ(target.DetailText(), "taken");
  target.SetCode(5);
  EXPECT_EQ(target.GetCode(), 5);
}

TEST(PtError, CursorTextMarksThePosition) {
  vond::StringCursor cursor(":SENSe:FREQ");
  // Three steps pass the colon, S and E, so the mark stands before the N.
  cursor.Next();
  cursor.Next();
  cursor.Next();
  PtError error(5, cursor);
  EXPECT_STREQ(error.DetailText(), ":SE^NSe:FREQ");
}

}  // namespace
