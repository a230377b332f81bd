/*
 * Checks the error report that parsing code fills in, from the table of standard texts up to the
 * line a record is printed as. EeInfo adds a severity (ok, mismatch, error or driver event) to an
 * EeRecord, which holds either an error with code, detail and extra text, or an event value. The
 * tests drive the setters in sequence on one object to show that a later report hides the earlier
 * one. The death tests at the end fix which reader may be used on which kind of record.
 */
#include "eeinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "errortexts.h"

namespace {

using vond::EeInfo;
using vond::EeRecord;

// The table is row 0 for "No error" plus 100 distinct codes, and the four class counts add up to
// that: 39 + 47 + 9 + 5.
TEST(ErrorTextTable, TotalsAndClasses) {
  const auto table = vond::ErrorTextTable();
  ASSERT_EQ(table.size(), 101u);
  EXPECT_EQ(table[0].code, 0);
  EXPECT_STREQ(table[0].text, "No error");
  std::set<int32_t> codes;
  int perClass[4] = {};
  for (std::size_t i = 1; i < table.size(); ++i) {
    const int32_t code = table[i].code;
    // This has to be an ASSERT, because the code is turned into an index of perClass below and a
    // value outside the range would write past its four elements.
    ASSERT_TRUE(code <= -100 && code >= -499) << code;
    ASSERT_NE(table[i].text, nullptr);
    ASSERT_GT(std::strlen(table[i].text), 0u);
    EXPECT_LT(code, table[i - 1].code) << "rows run from -100 down to -499";
    codes.insert(code);
    // Integer division gives the class: -113 becomes 113 / 100 - 1 = 0, and -499 becomes 499 / 100
    // - 1 = 3.
    ++perClass[-code / 100 - 1];
  }
  EXPECT_EQ(codes.size(), 100u);
  EXPECT_EQ(perClass[0], 39);  // command errors
  EXPECT_EQ(perClass[1], 47);  // execution errors
  EXPECT_EQ(perClass[2], 9);   // device-specific errors
  EXPECT_EQ(perClass[3], 5);   // query errors
}

// A code without a row gives nullptr, whether it is a gap inside a class such as -115, lies beyond
// the classes such as -500, or is positive.
TEST(ErrorTextTable, StandardTextOfCode) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "No error"},
      {-100, "Command error"},
      {-113, "Undefined header"},
      {-184, "Macro parameter error"},
      {-222, "Data out of range"},
      {-256, "FileName not found"},
      {-350, "Queue overflow"},
      {-440, "Query UNTERMINATED after indefinite response"},
      {-115, nullptr},
      {-500, nullptr},
      {-899, nullptr},
      {100, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    if (c.text == nullptr) {
      EXPECT_EQ(vond::StandardErrorText(c.code), nullptr) << c.code;
    } else {
      EXPECT_STREQ(vond::StandardErrorText(c.code), c.text) << c.code;
    }
  }
}

TEST(EeInfo, StartsEmptyAndOk) {
  EeInfo info;
  EXPECT_TRUE(info.IsOk());
  EXPECT_FALSE(info.IsMismatch());
  EXPECT_FALSE(info.IsError());
  EXPECT_FALSE(info.IsDriverEvent());
  EXPECT_EQ(info.Record().GetKind(), EeRecord::kEmpty);
  EXPECT_EQ(info.GetExtraLength(), 0);
}

TEST(EeInfo, ResetLeavesNothingOfTheEarlierRecord) {
  EeInfo info;
  info.SetError(-108, "Too many parameters", "ABCDEF");
  info.Reset();
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(info.Record().GetKind(), EeRecord::kEmpty);
  EXPECT_EQ(info.GetExtraLength(), 0);
  info.Record().CheckInvariants();
  // A later record shows only its own texts.
  info.SetError(-100, nullptr, "X");
  // The detail of the first error would show up here if Reset or SetError left it in place.
  EXPECT_EQ(info.GetDetail(), nullptr);
  EXPECT_STREQ(info.GetExtraText(), "X");
  info.Reset();
  info.SetError(-100);
  EXPECT_EQ(info.GetExtraText(), nullptr);
  EXPECT_EQ(info.Record().EntryText(), "Command error");
}

TEST(EeInfo, SeverityFollowsTheSetters) {
  EeInfo info;
  info.SetMismatch(-141, "Unrecognized character data");
  EXPECT_TRUE(info.IsMismatch());
  EXPECT_FALSE(info.IsError());
  EXPECT_EQ(info.GetCode(), -141);
  EXPECT_STREQ(info.GetDetail(), "Unrecognized character data");
  EXPECT_STREQ(info.GetStandardText(), "Invalid character data");

  // Escalate raises the severity and keeps the code, so a mismatch can be turned into an error
  // without being set again.
  info.Escalate();
  EXPECT_TRUE(info.IsError());
  EXPECT_EQ(info.GetCode(), -141);

  info.Reset();
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(info.Record().GetKind(), EeRecord::kEmpty);

  info.SetError(-108, "Too many parameters", "A,B");
  EXPECT_TRUE(info.IsError());
  EXPECT_STREQ(info.GetExtraText(), "A,B");
  EXPECT_EQ(info.GetExtraLength(), 3);
}

TEST(EeInfo, DriverEventCarriesTheMessageKind) {
  EeInfo info;
  info.SetError(-222, "detail", "input");
  // The event replaces the error set just before, extra text included. An event also counts as an
  // error, so code that wants GetCode must test IsDriverEvent first: asking an event record for
  // its code ends the process.
  info.SetDriverEvent(9);
  EXPECT_TRUE(info.IsDriverEvent());
  EXPECT_TRUE(info.IsError());
  EXPECT_EQ(info.GetEventValue(), 9);
  EXPECT_EQ(info.GetExtraLength(), 0);
  info.Record().CheckInvariants();
}

TEST(EeInfo, ExtraTextIsCutTo99Characters) {
  const std::string longText(150, 'x');
  EeInfo info;
  // The text is 149 times x and then y. Getting 99 times x back shows that the cut keeps the
  // beginning and drops the tail.
  info.SetError(-102, nullptr, (longText.substr(0, 149) + "y").c_str());
  EXPECT_EQ(info.GetExtraLength(), 99);
  EXPECT_EQ(std::string(info.GetExtraText()), std::string(99, 'x'));
  info.Record().CheckInvariants();
}

TEST(EeInfo, AbsentAndEmptyExtraTextReadAsNone) {
  EeInfo info;
  info.SetError(-102, nullptr, nullptr);
  EXPECT_EQ(info.GetExtraText(), nullptr);
  EXPECT_EQ(info.GetDetail(), nullptr);
  // An empty text reads back as nullptr, just like a missing one, so readers need a single null
  // check.
  info.SetError(-102, nullptr, "");
  EXPECT_EQ(info.GetExtraText(), nullptr);
  EXPECT_EQ(info.GetExtraLength(), 0);
}

TEST(EeInfo, DetailIsNotCopied) {
  static const char kDetail[] = "Illegal Group Execute Trigger";
  EeInfo info;
  info.SetError(-105, kDetail);
  // EXPECT_EQ on two char pointers compares addresses. The record keeps the caller's pointer, so a
  // detail text must live at least as long as the record that refers to it.
  EXPECT_EQ(info.GetDetail(), kDetail);
}

// Stands in for a parser I/O driver: remembers everything it received and
// hands out the newest characters oldest first.
struct FakeInput {
  std::string received;
  // FillExtraFromInput accepts any type with this member, so no real driver is needed. The buffer
  // gets no terminator; the returned count tells how much of it is valid.
  int RecentInput(char* buffer, int maxCount) {
    // Limiting n to the size keeps the start offset from going below zero. With 150 characters
    // received and 99 wanted, the copy starts at offset 51.
    const int n = std::min<int>(maxCount, static_cast<int>(received.size()));
    std::memcpy(buffer, received.data() + received.size() - n, static_cast<std::size_t>(n));
    return n;
  }
};

TEST(EeInfo, FillExtraFromInputTakesTheNewestCharacters) {
  struct Case {
    std::string received;
    std::string expected;
  };
  std::string many;
  // The letters run through the alphabet, so a window taken from the wrong place would differ from
  // the expected 99 characters after offset 51.
  for (int i = 0; i < 150; ++i) many += static_cast<char>('A' + i % 26);
  const Case cases[] = {
      {"", ""},
      {"MEAS?", "MEAS?"},
      {many, many.substr(51)},
  };
  for (const Case& c : cases) {
    FakeInput input{c.received};
    EeInfo info;
    info.SetError(-113);
    info.FillExtraFromInput(input);
    EXPECT_EQ(info.GetExtraLength(), static_cast<int32_t>(c.expected.size()));
    // Without input the extra text is nullptr, from which a std::string must not be built.
    EXPECT_EQ(std::string(info.GetExtraText() ? info.GetExtraText() : ""), c.expected);
  }
}

// The form is standard text, semicolon, detail, comma, extra. Both separators appear as soon as
// detail or extra has characters, even if the other is missing: no detail gives ";,ABC" and no
// extra gives ";x,". With neither, the standard text stands alone. Code -115 has no standard text,
// so its line starts with the semicolon.
TEST(EeRecordText, EntryForms) {
  struct Case {
    int32_t code;
    const char* detail;
    const char* extra;
    const char* expected;
  };
  const Case cases[] = {
      {-222, nullptr, "ABC", "Data out of range;,ABC"},
      {-100, "Too many parameters", "ABC", "Command error;Too many parameters,ABC"},
      {-115, "x", nullptr, ";x,"},
      {-350, nullptr, nullptr, "Queue overflow"},
      {0, nullptr, nullptr, "No error"},
      {-410, "", "", "Query INTERRUPTED"},
  };
  for (const Case& c : cases) {
    EeRecord record;
    record.SetError(c.code, c.detail, c.extra);
    EXPECT_EQ(record.EntryText(), c.expected) << c.code;
  }
}

TEST(EeRecordText, EntryFormIsCutTo1023Characters) {
  const std::string detail(2000, 'd');
  EeRecord record;
  record.SetError(-100, detail.c_str(), "tail");
  const std::string text = record.EntryText();
  // "Command error;" takes 14 characters, which leaves room for 1009 of the 2000 detail
  // characters; the comma and "tail" are lost.
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(0, 14), "Command error;");
}

TEST(EeRecordText, EmptyQueueForm) {
  EXPECT_EQ(EeRecord::EmptyQueueText(), "No error;Queue empty - No events to report");
}

// Codes and texts can be read from an error record, the event value from an event record. A new
// record is neither, so reading its code or detail is an internal fault too.
TEST(EeInfoDeathTest, ReadersRequireTheRightKind) {
  EXPECT_EXIT(EeRecord().GetCode(), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(EeRecord().GetDetail(), testing::ExitedWithCode(1), "assert failed");
  EeRecord error;
  error.SetError(-100);
  EXPECT_EXIT(error.GetEventValue(), testing::ExitedWithCode(1), "assert failed");
  EeRecord event;
  event.SetDriverEvent(4);
  EXPECT_EXIT(event.GetCode(), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(event.GetStandardText(), testing::ExitedWithCode(1), "assert failed");
}

// Neither an ok result nor one that is already an error can be escalated.
TEST(EeInfoDeathTest, EscalateRequiresAMismatch) {
  EeInfo info;
  EXPECT_EXIT(info.Escalate(), testing::ExitedWithCode(1), "assert failed");
  info.SetError(-100);
  EXPECT_EXIT(info.Escalate(), testing::ExitedWithCode(1), "assert failed");
}

// The values 0 and 1 are refused as events, while 4 and 9, used in the tests above, are accepted.
TEST(EeInfoDeathTest, DriverEventMustBeAnEvent) {
  EeInfo info;
  EXPECT_EXIT(info.SetDriverEvent(0), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(info.SetDriverEvent(1), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
