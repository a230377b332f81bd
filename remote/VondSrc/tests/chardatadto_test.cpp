// Character data, enumerations, strings and booleans.
#include <gtest/gtest.h>

#include <string>

#include "blockdto.h"
#include "booldto.h"
#include "chardto.h"
#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtable.h"
#include "helpbuffer.h"
#include "keyworddef.h"
#include "nondecimaldto.h"
#include "numericdto.h"
#include "stringdto.h"
#include "suffixdto.h"
#include "utils.h"

namespace {

using vond::BoolDto;
using vond::BoolOnceDto;
using vond::CharDto;
using vond::EnumDto;
using vond::EnumTable;
using vond::StringDto;
using vondtest::Outcome;
using vondtest::ParseText;
using vondtest::Written;

TEST(KeywordDefParseBare, ReadsDeclaredMnemonics) {
  struct Case {
    const char* text;
    bool valid;
    const char* longForm;
    int shortLength;
    int suffixLimit;
    bool explicitSuffix;
    const char* rest;  // the text left unread
  };
  // The leading capitals form the short form: INTernal has length 3, and DL3Gpp has 4 because a
  // capital may follow digits. Once a small letter has appeared, another capital makes the
  // mnemonic invalid, as in FREQuEncy. Twelve characters are accepted and thirteen are not. A
  // colon may end a mnemonic, but the comma in "AB," makes it invalid. Without declared digits the
  // suffix limit is 1.
  const Case cases[] = {
      {"INTernal", true, "INTERNAL", 3, 1, false, ""},
      {"CALCulate4", true, "CALCULATE", 4, 4, true, ""},
      {"DL3Gpp", true, "DL3GPP", 4, 1, false, ""},
      {"GSM850", true, "GSM", 3, 850, true, ""},
      {"GSM850xyz", true, "GSM850XYZ", 6, 1, false, ""},
      {"S14abc", true, "S14ABC", 3, 1, false, ""},
      {"W128L", true, "W128L", 5, 1, false, ""},
      {"DQPSk", true, "DQPSK", 4, 1, false, ""},
      {"BTEMperature", true, "BTEMPERATURE", 4, 1, false, ""},
      {"MARKer2:X", true, "MARKER", 4, 2, true, ":X"},
      {"ABCDEFGHIJKL", true, "ABCDEFGHIJKL", 12, 1, false, ""},
      {"ABCDEFGHIJKLM", false, "", 0, 1, false, ""},
      {"FREQuEncy", false, "", 0, 1, false, ""},
      {"freq", false, "", 0, 1, false, ""},
      {"S14A", true, "S14A", 4, 1, false, ""},
      {"ABc1D", false, "", 0, 1, false, ""},
      {"AB,", false, "", 0, 1, false, ""},
  };
  for (const Case& c : cases) {
    vond::StringCursor cursor(c.text);
    vond::KeywordDef definition;
    EXPECT_EQ(definition.ParseBare(cursor), c.valid) << c.text;
    EXPECT_STREQ(definition.Text(), c.longForm) << c.text;
    EXPECT_EQ(definition.ShortLength(), c.shortLength) << c.text;
    EXPECT_EQ(definition.SuffixLimit(), c.suffixLimit) << c.text;
    EXPECT_EQ(definition.HasExplicitSuffix(), c.explicitSuffix) << c.text;
    // The unread rest is compared only after success; where the cursor stands after a refused
    // mnemonic is left open.
    if (c.valid) {
      char rest[32];
      EXPECT_STREQ(cursor.CopyRest(rest, sizeof rest), c.rest) << c.text;
    }
  }
}

// The table is static, so it outlives the values that refer to it and its reference count carries
// over from one test to the next.
EnumTable& SourceTable() {
  static EnumTable table{{"INTernal", 0}, {"EXTernal", 1}};
  return table;
}

TEST(EnumDto, MatchesMnemonicsOfItsTable) {
  struct Case {
    std::string text;
    std::string outcome;
    int32_t value;
  };
  // Only the complete short or long form matches, in either case: INTE lies between the two and is
  // refused. INT2 fails because INTernal declares no suffix beyond 1. INTERNALEXTERNAL has 16
  // characters and is stopped by the length limit, with a different error code from a failed
  // lookup.
  const Case cases[] = {
      {"int", "ok", 0},
      {"INT", "ok", 0},
      {"internal", "ok", 0},
      {" INTERNAL;", "ok", 0},
      {"EXT", "ok", 1},
      {"INTE", "error -141 Invalid enumeration", -1},
      {"INT2", "error -141 Invalid enumeration", -1},
      {"INTERNALEXTERNAL", "error -144 Exceeds 12 characters", -1},
      {"1", "mismatch -104 Unrecognized character data", -1},
  };
  for (const Case& c : cases) {
    EnumDto dto(&SourceTable());
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    EXPECT_EQ(dto.GetValue(), c.value) << c.text;
    dto.CheckInvariants();
  }
  // No EnumDto of the loop is alive at this point, so a value that failed to give back its
  // reference would show as a count above 1.
  EXPECT_EQ(SourceTable().References(), 1) << "every value gave its reference back";
}

TEST(EnumDto, WritesTheMnemonicOfAValue) {
  EnumDto dto(&SourceTable());
  vond::EeInfo info;
  dto.SetValue(1, info);
  ASSERT_TRUE(info.IsOk());
  dto.SetResponseForm(vond::BaseDto::kShortForm);
  EXPECT_EQ(Written(dto), "EXT");
  EXPECT_FALSE(dto.IsBusy());
  dto.SetResponseForm(vond::BaseDto::kLongForm);
  EXPECT_EQ(Written(dto), "EXTERNAL");
  // No entry has the value 7, so the error comes from SetValue itself, before anything is written.
  dto.SetValue(7, info);
  EXPECT_EQ(Outcome(info), "error -120 Invalid Token Value");
  // The same info still holds the error of SetValue(7), so SetText has to reset it for the next
  // check to pass.
  dto.SetText("Internal", info);
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(dto.GetValue(), 0);
  dto.SetText("intern", info);
  EXPECT_EQ(Outcome(info), "error -141 Invalid Enumeration");
  // A failed SetText does not keep the earlier value: the 0 set by "Internal" is replaced by -1.
  EXPECT_EQ(dto.GetValue(), -1);
}

// Mnemonics with digits: trailing digits declare a numeric suffix, digits
// before a small letter belong to the short form.
TEST(EnumDto, MnemonicsWithDigits) {
  // Both GSM entries have the keyword text GSM and differ only in their suffix, so the number
  // received has to select between them. 1000 belongs to neither.
  static EnumTable parsing{{"GSM850", 0}, {"GSM900", 1}, {"DCS1800", 2}, {"PCS1900", 3}};
  // The small letters after the digits keep the number in the short form, so value 2 is answered
  // as DCS1800, without "xyz".
  static EnumTable answers{{"GSM850xyz", 0}, {"GSM900xyz", 1}, {"DCS1800xyz", 2}, {"PCS1900xyz", 3}};
  EnumDto received(&parsing);
  ASSERT_EQ(Outcome(ParseText(received, "GSM900").info), "ok");
  EXPECT_EQ(received.GetValue(), 1);
  received.SetResponseForm(vond::BaseDto::kShortForm);
  EXPECT_EQ(Written(received), "GSM900");
  EXPECT_EQ(Outcome(ParseText(received, "GSM1000").info), "error -141 Invalid enumeration");

  EnumDto answer(&answers);
  vond::EeInfo info;
  answer.SetValue(2, info);
  answer.SetResponseForm(vond::BaseDto::kShortForm);
  EXPECT_EQ(Written(answer), "DCS1800");

  vond::HelpBuffer help;
  parsing.AppendSyntax(help);
  // The syntax shows a declared suffix as [1], whatever its number, so the two GSM entries look
  // alike here.
  EXPECT_STREQ(help.Text(), "GSM[1]|GSM[1]|DCS[1]|PCS[1]");
}

TEST(EnumDto, SyntaxAndPrivateTables) {
  vond::HelpBuffer help;
  EnumDto own("ON", "OFF", "ONCE");
  own.AppendSyntax(help);
  EXPECT_STREQ(help.Text(), "ON|OFF|ONCE");
  // AppendSyntax adds to what the buffer holds, so the text of the first value has to go first.
  help.Clear();
  static EnumTable skipped{{"AUTO", 0}, {"MANual", EnumTable::kNoValue}, {"MANual", 2}};
  EnumDto dto(&skipped, "MAN");
  EXPECT_EQ(dto.GetValue(), 2) << "an entry of value -1 is never found";
  dto.AppendSyntax(help);
  // The syntax lists entries without regard to their value, so MANual appears twice although the
  // lookup passes over the first one.
  EXPECT_STREQ(help.Text(), "AUTO|MANual|MANual");
}

TEST(CharDto, ReadsUpToTwelveCharacters) {
  struct Case {
    std::string text;
    std::string outcome;
    std::string value;
    std::string rest;
  };
  // Leading spaces are skipped and letters become capitals; digits and underscores are allowed,
  // but a digit cannot come first. Of the 13 letters in ABCDEFGHIJKLM, 12 are consumed before the
  // error, which leaves the M unread.
  const Case cases[] = {
      {"abc_12", "ok", "ABC_12", "<2>"},
      {"  Trace1,2", "ok", "TRACE1", ",2<2>"},
      {"ABCDEFGHIJKL", "ok", "ABCDEFGHIJKL", "<2>"},
      {"ABCDEFGHIJKLM", "error -144 Exceeds 12 characters", "", "M<2>"},
      {"1ABC", "mismatch -104 Unrecognized character data", "", "1ABC<2>"},
  };
  for (const Case& c : cases) {
    CharDto dto;
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    EXPECT_EQ(outcome.rest, c.rest) << c.text;
    if (outcome.info.IsOk()) {
      EXPECT_STREQ(dto.GetText(), c.value.c_str()) << c.text;
      EXPECT_EQ(Written(dto), c.value);
    }
    dto.CheckInvariants();
  }
}

TEST(StringDto, ReadsQuotedText) {
  struct Case {
    std::string text;
    std::string outcome;
    std::string value;
    std::string rest;
  };
  // Either quote may enclose the text; inside, that quote is written twice and the other kind
  // stands for itself. With room for 255 characters, the 256th x stays unread along with the
  // closing quote. In the row ending in three quotes, the doubled quote would be character 256:
  // its first half is consumed, and two quotes remain.
  const Case cases[] = {
      {"'abc'", "ok", "abc", "<2>"},
      {"\"abc\"", "ok", "abc", "<2>"},
      {"'it''s'", "ok", "it's", "<2>"},
      {"\"say \"\"hi\"\"\",1", "ok", "say \"hi\"", ",1<2>"},
      {"'a\"b'", "ok", "a\"b", "<2>"},
      {"'two\nlines'", "ok", "two\nlines", "<2>"},
      {"''", "ok", "", "<2>"},
      {"'" + std::string(255, 'x') + "'", "ok", std::string(255, 'x'), "<2>"},
      {"'" + std::string(256, 'x') + "'", "error -150 String too large", "", "x'<2>"},
      {"'" + std::string(255, 'x') + "'''", "error -150 String too large", "", "''<2>"},
      {"'abc", "error -151 Premature termination", "", "<2>"},
      {"abc", "mismatch -104 Unrecognized string data", "", "abc<2>"},
  };
  for (const Case& c : cases) {
    StringDto dto(255);
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    EXPECT_EQ(outcome.rest, c.rest) << c.text;
    if (outcome.info.IsOk()) {
      const char* data = nullptr;
      int32_t length = -1;
      dto.GetText(data, length);
      EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), c.value) << c.text;
    }
    dto.CheckInvariants();
  }
}

TEST(StringDto, ResponsesDoubleTheirQuotes) {
  // A length of -1 takes the text up to its terminating zero.
  StringDto dto("say \"hi\"", -1, true, true);
  EXPECT_EQ(Written(dto), "\"say \"\"hi\"\"\"");
  // Responses are enclosed in double quotes, so the apostrophe in "it's" is not doubled.
  vond::StringRefDto reference("it's", -1);
  EXPECT_EQ(Written(reference), "\"it's\"");
  StringDto empty(10);
  EXPECT_EQ(Written(empty), "\"\"");
}

TEST(BoolDto, ReadsOnOffAndNumbers) {
  struct Case {
    std::string text;
    std::string outcome;
    int32_t value;
  };
  // A number is ON when it rounds to something other than 0: 0.4 and -0.4 give 0, while 0.5 and -3
  // give 1. The value -1 marks rows in which parsing fails and the earlier value has to stay.
  const Case cases[] = {
      {"ON", "ok", 1},     {"on", "ok", 1},      {"OFF", "ok", 0},   {"1", "ok", 1},
      {"0", "ok", 0},      {"0.4", "ok", 0},     {"0.5", "ok", 1},   {"-3", "ok", 1},
      {" -0.4", "ok", 0},  {"TRUE", "error -140 Expected ON|OFF value", -1},
      {"ONCE", "error -140 Expected ON|OFF value", -1},
      {"'1'", "mismatch -104 Unrecognized boolean data", -1},
  };
  for (const Case& c : cases) {
    // Each row runs from both starting values. With a single one, a parse that stored nothing
    // could still pass whenever the expected value happened to be the initial one.
    for (int32_t initial : {0, 1}) {
      BoolDto dto(initial);
      const auto outcome = ParseText(dto, c.text);
      EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
      EXPECT_EQ(dto.GetValue(), c.value < 0 ? initial : c.value) << c.text;
    }
  }
}

TEST(BoolOnceDto, OnceLeavesTheValue) {
  // ONCE is a flag kept beside the value: it leaves the 1 in place but takes precedence when the
  // value is written. The OFF that follows clears the flag and stores 0.
  BoolOnceDto dto(0, 1);
  EXPECT_EQ(Outcome(ParseText(dto, "once").info), "ok");
  EXPECT_TRUE(dto.IsOnce());
  EXPECT_EQ(dto.GetValue(), 1);
  EXPECT_EQ(Written(dto), "ONCE");
  EXPECT_EQ(Outcome(ParseText(dto, "OFF").info), "ok");
  EXPECT_FALSE(dto.IsOnce());
  EXPECT_EQ(Written(dto), "0");
  EXPECT_EQ(Outcome(ParseText(dto, "twice").info), "error -140 Expected ON|OFF|ONCE value");
  dto.CheckInvariants();
  vond::HelpBuffer help;
  dto.AppendSyntax(help);
  EXPECT_STREQ(help.Text(), "<Boolean>|ONCE");
}

// Values whose written text the output copies are free at once; the others
// stay busy until their response message is done.
TEST(FormatResponse, WhichValuesStayBusy) {
  vond::EeInfo info;
  EnumDto enumeration(&SourceTable(), "INT");
  const char bytes[] = "xy";
  struct Case {
    const char* name;
    vond::BaseDto* value;
    bool staysBusy;
  };
  vond::NumericDto number(1.0, vond::NrfDto::kExponentialFormat);
  vond::NonDecimalDto nonDecimal(16, 255);
  vond::SuffixDto unit("HZ");
  BoolDto boolean(1);
  StringDto string("s", -1, true, true);
  CharDto word("WORD");
  vond::BlockDto block(bytes, 2, true, true);
  vond::BlockDto emptyBlock(nullptr, 0, true, true);
  // The two blocks show that content matters as well as type: with two bytes the value stays busy,
  // with none it is free at once.
  const Case cases[] = {
      {"number", &number, false},          {"enumeration", &enumeration, false}, {"string", &string, false},
      {"empty block", &emptyBlock, false}, {"non-decimal", &nonDecimal, true},    {"suffix", &unit, true},
      {"boolean", &boolean, true},         {"character data", &word, true},      {"block", &block, true},
  };
  for (const Case& c : cases) {
    vondtest::ScriptedDevice driver;
    // Acquire makes the value busy and adds a lock count. Writing may end the busy state but not
    // the lock count, so each row needs a Release; the test calls it by hand instead of taking the
    // driver's marker back.
    c.value->Acquire(driver, info);
    ASSERT_TRUE(c.value->IsBusy()) << c.name;
    c.value->WriteResponse(driver, info);
    EXPECT_TRUE(info.IsOk()) << c.name;
    EXPECT_EQ(c.value->IsBusy(), c.staysBusy) << c.name;
    if (c.value->IsBusy()) {
      c.value->Release();
    } else {
      // The value is already idle, and clearing it again must not touch the lock count, which is
      // still 1.
      c.value->ClearBusy();
      EXPECT_EQ(c.value->LockCount(), 1) << c.name;
      c.value->Release();  // gives the lock count back
    }
    // Both branches end with nothing held, which also lets the values be destroyed without a fault
    // at the end of the test.
    EXPECT_EQ(c.value->LockCount(), 0) << c.name;
  }
}

}  // namespace
