/*
 * Checks keywords in both roles they play: as tokens scanned from header text or from a driver's
 * input, and as names built from or matched against a KeywordDef. Most tests walk a table whose
 * rows give an input and the expected code, text and suffix, with a fresh Keyword for each scan.
 * The helpers Scanned and Def turn short literals into keywords and definitions, so the later
 * comparison and matching tests rely on the scanning that the first test pins down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bufferdriver.h"
#include "eeinfo.h"
#include "keyworddef.h"
#include "keywords.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"
#include "utils.h"

namespace {

using vondtest::Describe;

using vond::DriverMsg;
using vond::EeInfo;
using vond::Keyword;
using vond::KeywordDef;

// On an error row the loop compares code and detail alone, so suffix, typed and stop are fillers
// there.
struct ScanRow {
  const char* text;
  int32_t code;          // 0: success
  const char* detail;    // the error's detail, or the mnemonic on success
  int suffix;
  bool typed;
  int stop;              // cursor position after a successful scan
};

TEST(Keyword, ScanOfAHeaderToken) {
  // Digits at the end form the suffix; without them it is 1 and counts as not typed, while "CH0"
  // has a typed 0. The limit of 12 characters includes the digits: "ABCDEFGHIJ12" is 10 + 2 and
  // passes, "ABCDEFGHIJK12" is 11 + 2 and fails. The suffix may have six digits; the seven of
  // "A1234567" are refused although the token has just 8 characters.
  const ScanRow rows[] = {
      {"TRACe2", 0, "TRACE", 2, true, 6},
      {"TRACe", 0, "TRACE", 1, false, 5},
      {"freq:cent", 0, "FREQ", 1, false, 4},
      {"MEAS?", 0, "MEAS", 1, false, 4},
      {"*IDN?", 0, "*IDN", 1, false, 4},
      {"CH0", 0, "CH", 0, true, 3},
      {"ABC_12", 0, "ABC_", 12, true, 6},
      {"ABCDEFGHIJ12", 0, "ABCDEFGHIJ", 12, true, 12},
      {"ABCDEFGHIJKL", 0, "ABCDEFGHIJKL", 1, false, 12},
      {"B123456", 0, "B", 123456, true, 7},
      {"ABCDEFGHIJK12", -112, "Keyword exceeds 12 characters", 0, false, 0},
      {"ABCDEFGHIJKLM", -112, "Keyword exceeds 12 characters", 0, false, 0},
      {"A1234567", -112, "Suffix too long", 0, false, 0},
      {"", -102, "Illegal header", 0, false, 0},
      {":X", -102, "Illegal header", 0, false, 0},
      {"1AB", -102, "Illegal leading character in keyword", 0, false, 0},
      {"_AB", -102, "Illegal leading character in keyword", 0, false, 0},
      {"AB,C", -102, "Illegal character in keyword", 0, false, 0},
      {"AB C", -102, "Illegal character in keyword", 0, false, 0},
  };
  for (const ScanRow& row : rows) {
    SCOPED_TRACE(row.text);
    vond::StringCursor cursor(row.text);
    Keyword keyword;
    EeInfo result;
    result.SetError(-999);  // a success must clear it
    keyword.Scan(cursor, result);
    if (row.code == 0) {
      ASSERT_TRUE(result.IsOk());
      EXPECT_STREQ(keyword.Mnemonic(), row.detail);
      EXPECT_EQ(keyword.Suffix(), row.suffix);
      EXPECT_EQ(keyword.IsSuffixTyped(), row.typed);
      EXPECT_FALSE(keyword.IsFromDefinition());
      // The scan stops in front of the separator and leaves it to the caller: for "freq:cent" the
      // cursor stands at 4, on the colon.
      EXPECT_EQ(cursor.Position(), row.stop);
      keyword.CheckInvariants();
    } else {
      ASSERT_TRUE(result.IsError());
      EXPECT_EQ(result.GetCode(), row.code);
      EXPECT_STREQ(result.GetDetail(), row.detail);
    }
  }
}

// A new keyword counts as made from a definition and has suffix 0, unlike a scanned one without
// digits, whose suffix is 1.
TEST(Keyword, NewKeywordAndSuffixOperations) {
  Keyword keyword;
  EXPECT_STREQ(keyword.Mnemonic(), "");
  EXPECT_EQ(keyword.Suffix(), 0);
  EXPECT_FALSE(keyword.IsSuffixTyped());
  EXPECT_TRUE(keyword.IsFromDefinition());
  keyword.SetSuffix(4);
  EXPECT_EQ(keyword.Suffix(), 4);
  EXPECT_TRUE(keyword.IsSuffixTyped());
  // Setting 0 clears the typed mark, so this state differs from a scanned "CH0", which has suffix
  // 0 and is typed.
  keyword.SetSuffix(0);
  EXPECT_EQ(keyword.Suffix(), 0);
  EXPECT_FALSE(keyword.IsSuffixTyped());
  keyword.ResetSuffix();
  EXPECT_EQ(keyword.Suffix(), 1);
  EXPECT_FALSE(keyword.IsSuffixTyped());

  EeInfo result;
  // SetText does not apply Scan's rule that a keyword must start with a letter or '*': digits
  // alone give an empty mnemonic and suffix 123.
  keyword.SetText("123", 3, result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_STREQ(keyword.Mnemonic(), "");
  EXPECT_EQ(keyword.Suffix(), 123);
  keyword.SetText("mixedCase_x", 11, result);
  EXPECT_STREQ(keyword.Mnemonic(), "MIXEDCASE_X");
  // 13 characters, one more than the limit that Scan also applies.
  keyword.SetText("ABCDEFGHIJKLM", 13, result);
  EXPECT_EQ(result.GetCode(), -112);
  EXPECT_STREQ(result.GetDetail(), "Keyword exceeds 12 characters");
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed scan is
// therefore reported with its text, and the keyword is still returned.
Keyword Scanned(const char* text) {
  vond::StringCursor cursor(text);
  Keyword keyword;
  EeInfo result;
  keyword.Scan(cursor, result);
  EXPECT_TRUE(result.IsOk()) << text;
  return keyword;
}

TEST(Keyword, FormatAndEquals) {
  char buffer[16];
  // The mnemonic comes out in upper case, and the suffix is written just when it was typed, so
  // "TRACe" does not become "TRACE1".
  EXPECT_STREQ(Scanned("TRACe2").Format(buffer, sizeof buffer), "TRACE2");
  EXPECT_STREQ(Scanned("TRACe").Format(buffer, sizeof buffer), "TRACE");
  EXPECT_STREQ(Scanned("CH0").Format(buffer, sizeof buffer), "CH0");
  // "TRACE2" needs six characters plus the terminating zero. A size of 6 gives null, 7 is enough.
  EXPECT_EQ(Scanned("TRACe2").Format(buffer, 6), nullptr);
  EXPECT_NE(Scanned("TRACe2").Format(buffer, 7), nullptr);
  EXPECT_EQ(Scanned("TRACE").Format(buffer, 0), nullptr);

  struct Row {
    const char* a;
    const char* b;
    bool equal;
  };
  // Equality covers the typed mark too: "TRACE1" and "TRACE" both have suffix 1 and still differ.
  // Short and long forms are not equated here; that is the job of KeywordDef::Matches.
  const Row rows[] = {
      {"TRACE", "trace", true},   {"TRACE2", "TRACE2", true}, {"TRACE2", "TRACE3", false},
      {"TRACE1", "TRACE", false}, {"TRACE", "TRAC", false},   {"CH0", "CH0", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Scanned(row.a).Equals(Scanned(row.b)), row.equal) << row.a << " " << row.b;
  }
}

// The defaults describe a required keyword that accepts suffix 1 at most. shortLength counts the
// leading characters that make up the short form: 4 turns "CALCulate" into "CALC".
KeywordDef Def(const char* text, int shortLength, bool optional = false, int limit = 1, bool explicitSuffix = false,
               bool anySuffix = false) {
  KeywordDef definition;
  definition.Assign(text, shortLength, optional, limit, explicitSuffix, anySuffix);
  return definition;
}

TEST(Keyword, MadeFromADefinition) {
  const KeywordDef calculate = Def("CALCulate", 4, false, 4, true);
  const KeywordDef state = Def("STATe", 4, true);
  Keyword keyword;
  // The last argument chooses the form: false gives the short "CALC", true the long form, as with
  // "STATE" below.
  keyword.SetFromDefinition(calculate, 1, false);
  EXPECT_STREQ(keyword.Mnemonic(), "CALC");
  EXPECT_EQ(keyword.Suffix(), 1);
  EXPECT_TRUE(keyword.IsSuffixTyped());  // the definition takes a suffix
  EXPECT_TRUE(keyword.IsFromDefinition());

  keyword.SetFromDefinition(state, 1, true);
  EXPECT_STREQ(keyword.Mnemonic(), "STATE");
  EXPECT_EQ(keyword.Suffix(), 1);
  EXPECT_FALSE(keyword.IsSuffixTyped());
  // This definition takes no suffix, so 1 stays untyped above, but a suffix other than 1 is marked
  // as typed.
  keyword.SetFromDefinition(state, 3, true);
  EXPECT_EQ(keyword.Suffix(), 3);
  EXPECT_TRUE(keyword.IsSuffixTyped());

  // SetFrom joins two sources: the suffix 3 comes from the scanned keyword, the text from the
  // definition's long form. The result does not count as made from a definition.
  keyword.SetFrom(Scanned("calc3"), calculate, true);
  EXPECT_STREQ(keyword.Mnemonic(), "CALCULATE");
  EXPECT_EQ(keyword.Suffix(), 3);
  EXPECT_TRUE(keyword.IsSuffixTyped());
  EXPECT_FALSE(keyword.IsFromDefinition());

  Keyword copy;
  // A new Keyword starts with IsFromDefinition true, so the false below proves that assignment
  // carries the mark over.
  copy = keyword;
  EXPECT_TRUE(copy.Equals(keyword));
  EXPECT_FALSE(copy.IsFromDefinition());
}

TEST(KeywordDef, MatchesTheLongOrTheShortFormAndTheSuffixRange) {
  const KeywordDef calculate = Def("CALCulate", 4, false, 4, true);
  const KeywordDef frequency = Def("FREQuency", 4);
  const KeywordDef anyTrace = Def("TRACe", 4, false, 1, false, true);
  struct Row {
    const KeywordDef* definition;
    const char* typed;
    bool matches;
  };
  // The mnemonic must be exactly the short or the long form, so "CALCU" fails between the two.
  // Suffixes run from 1 to the limit: with limit 4, CALC4 passes while CALC0 and CALC5 fail. An
  // untyped suffix counts as 1, which is why "FREQ" and "FREQ1" both match at limit 1. The
  // any-suffix flag lifts both bounds and admits 0 and 999.
  const Row rows[] = {
      {&calculate, "CALC4", true},      {&calculate, "CALC5", false},   {&calculate, "CALCULATE", true},
      {&calculate, "CALC0", false},     {&calculate, "CALCU", false},   {&calculate, "CAL", false},
      {&frequency, "FREQ", true},       {&frequency, "FREQUENCY", true}, {&frequency, "FREQU", false},
      {&frequency, "FREQ1", true},      {&frequency, "FREQ2", false},   {&anyTrace, "TRAC999", true},
      {&anyTrace, "TRACE0", true},      {&anyTrace, "TRACES", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.definition->Matches(Scanned(row.typed)), row.matches) << row.typed;
  }
  // A definition that was never assigned must not match a new keyword, even though that keyword's
  // mnemonic is empty.
  EXPECT_FALSE(KeywordDef().Matches(Keyword()));
}

struct DataRow {
  const char* input;
  int32_t code;          // 0 success; for a driver event the event value
  bool mismatch;
  bool driverEvent;
  const char* mnemonic;  // success: mnemonic; error: detail
  int suffix;
  const char* next;      // what the driver holds afterwards
};


TEST(Keyword, ScanOfCharacterData) {
  // Character data skips leading blanks and reports excess length as -144, where a header gives
  // -112. Input that cannot start a keyword is a mismatch, and its first character past the blanks
  // stays in the driver: " #H1" leaves "#". An event in the middle of a word discards what was
  // read: "AB\&GETC" yields event 9 and no "AB".
  const DataRow rows[] = {
      {"  ABC_12,", 0, false, false, "ABC_", 12, ","},
      {"CH12 ", 0, false, false, "CH", 12, " "},
      {"ch12;", 0, false, false, "CH", 12, ";"},
      {"ABCDEFGHIJKL\n", 0, false, false, "ABCDEFGHIJKL", 1, "\n"},
      {"ABCDEFGHIJKLM", -144, false, false, "Exceeds 12 characters", 0, "M"},
      {"A1234567", -112, false, false, "Suffix too long", 0, "<10>"},
      {"1ABC", -104, true, false, "Unrecognized character data", 0, "1"},
      {" #H1", -104, true, false, "Unrecognized character data", 0, "#"},
      {"\n", -104, true, false, "Unrecognized character data", 0, "\n"},
      {"\\&EOI", -104, true, false, "Unrecognized character data", 0, "<2>"},
      {"", -104, true, false, "Unrecognized character data", 0, "<10>"},
      {" \\&DCL", 4, false, true, nullptr, 0, "<10>"},
      {"AB\\&GETC", 9, false, true, nullptr, 0, "C"},
  };
  for (const DataRow& row : rows) {
    SCOPED_TRACE(row.input);
    vondtest::ScriptedDevice primary;
    vond::BufferDriver driver(&primary, row.input, -1, false, true);
    Keyword keyword;
    EeInfo result;
    keyword.ScanCharacterData(driver, result);
    if (row.code == 0) {
      ASSERT_TRUE(result.IsOk());
      EXPECT_STREQ(keyword.Mnemonic(), row.mnemonic);
      EXPECT_EQ(keyword.Suffix(), row.suffix);
    } else if (row.driverEvent) {
      ASSERT_TRUE(result.IsDriverEvent());
      EXPECT_TRUE(result.IsError());
      EXPECT_EQ(result.GetEventValue(), row.code);
    } else {
      EXPECT_EQ(result.IsMismatch(), row.mismatch);
      // A mismatch is not an error, so exactly one of the two holds in this branch.
      EXPECT_EQ(result.IsError(), !row.mismatch);
      EXPECT_EQ(result.GetCode(), row.code);
      EXPECT_STREQ(result.GetDetail(), row.mnemonic);
    }
    // Checked after failures as well, because whoever reads next depends on what the driver still
    // holds.
    EXPECT_EQ(Describe(driver.Current()), row.next);
  }
}

TEST(Keyword, EndOfKeywordTest) {
  // The origin defaults to 1; the '\r' with origin 2 below shows that a carriage return ends a
  // keyword with either value.
  auto charMessage = [](char c, int32_t origin = 1) {
    DriverMsg message;
    message.SetChar(static_cast<uint8_t>(c), origin);
    return message;
  };
  EXPECT_TRUE(Keyword::IsEndOfKeyword(charMessage(';')));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(charMessage(' ')));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(charMessage('\r')));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(charMessage('\r', 2)));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(charMessage('\n')));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(DriverMsg::MakeEvent(DriverMsg::kEnd)));
  EXPECT_TRUE(Keyword::IsEndOfKeyword(DriverMsg::MakeEvent(DriverMsg::kEndOfMessages)));
  // Comma and colon do not count as ends here, although a comma does stop the character data scan
  // above.
  EXPECT_FALSE(Keyword::IsEndOfKeyword(charMessage(',')));
  EXPECT_FALSE(Keyword::IsEndOfKeyword(charMessage(':')));
  // Of the events, kEnd and kEndOfMessages end a keyword, but a trigger does not.
  EXPECT_FALSE(Keyword::IsEndOfKeyword(DriverMsg::MakeEvent(DriverMsg::kTrigger)));
}

}  // namespace
