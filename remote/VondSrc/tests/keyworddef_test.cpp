#include "keyworddef.h"

#include <gtest/gtest.h>

#include <string>

#include "eeinfo.h"
#include "headerdef.h"
#include "helpbuffer.h"
#include "keywords.h"
#include "pterror.h"
#include "utils.h"

namespace {

using vond::AliasKeywordDef;
using vond::HeaderDef;
using vond::HelpBuffer;
using vond::Keyword;
using vond::KeywordDef;
using vond::PtError;
using vond::StringCursor;

// A keyword as a controller types it ("CALC4": mnemonic CALC, suffix 4).
Keyword Typed(const char* text) {
  StringCursor cursor(text);
  Keyword keyword;
  vond::EeInfo result;
  keyword.Scan(cursor, result);
  EXPECT_TRUE(result.IsOk()) << text;
  return keyword;
}

// One pattern keyword parsed alone; the error code is returned.
int ParseKeyword(const char* text, KeywordDef& definition, int* consumed = nullptr) {
  StringCursor cursor(text);
  PtError error;
  definition.Parse(cursor, error);
  if (consumed != nullptr) *consumed = cursor.Position();
  return error.GetCode();
}

KeywordDef Parsed(const char* text) {
  KeywordDef definition;
  EXPECT_EQ(ParseKeyword(text, definition), 0) << text;
  return definition;
}

AliasKeywordDef ParsedAlias(const char* text) {
  AliasKeywordDef definition;
  EXPECT_EQ(ParseKeyword(text, definition), 0) << text;
  return definition;
}

TEST(KeywordDef, ParsesPatternKeywords) {
  struct Row {
    const char* text;
    const char* longForm;
    int shortLength;
    bool optional;
    int limit;
    bool explicitSuffix;
    bool anySuffix;
    int consumed;
  };
  const Row rows[] = {
      {"[:SENSe]", "SENSE", 4, true, 1, false, false, 8},
      {":FREQuency", "FREQUENCY", 4, false, 1, false, false, 10},
      {":CALCulate4", "CALCULATE", 4, false, 4, true, false, 11},
      {":MARKer2", "MARKER", 4, false, 2, true, false, 8},
      {":DL3Gpp", "DL3GPP", 4, false, 1, false, false, 7},
      {":DLR5_3gpp", "DLR5_3GPP", 6, false, 1, false, false, 10},
      {"*IDN", "*IDN", 4, false, 1, false, false, 4},
      {":FREQ", "FREQ", 4, false, 1, false, false, 5},
      {":TRACe2:MODE", "TRACE", 4, false, 2, true, false, 7},
      {":MARKer?", "MARKER", 4, false, 1, false, true, 8},
      {":CH0", "CH", 2, false, 1, false, false, 4},
      {":ABCDEFGHIJKL", "ABCDEFGHIJKL", 12, false, 1, false, false, 13},
      {":ABCDefghijk9", "ABCDEFGHIJK", 4, false, 9, true, false, 13},
  };
  for (const Row& row : rows) {
    KeywordDef definition;
    int consumed = 0;
    ASSERT_EQ(ParseKeyword(row.text, definition, &consumed), 0) << row.text;
    EXPECT_STREQ(definition.Text(), row.longForm) << row.text;
    EXPECT_EQ(definition.ShortLength(), row.shortLength) << row.text;
    EXPECT_EQ(definition.IsOptional(), row.optional) << row.text;
    EXPECT_EQ(definition.SuffixLimit(), row.limit) << row.text;
    EXPECT_EQ(definition.HasExplicitSuffix(), row.explicitSuffix) << row.text;
    EXPECT_EQ(definition.AcceptsAnySuffix(), row.anySuffix) << row.text;
    EXPECT_EQ(consumed, row.consumed) << row.text;
  }
}

TEST(KeywordDef, RefusesIllegalPatternKeywords) {
  const char* const refused[] = {
      "",                // end of text
      "SENSe",           // no leading colon
      "[SENSe]",         // bracket without colon
      "[:SENSe",         // optional keyword not closed
      "[:SENSe:",        // optional keyword not closed directly after the mnemonic
      "[:",              ":",
      ":sense",          // must begin with a capital
      ":FREqUency",      // capital after a small letter
      ":ABCDEFGHIJKLM",  // 13 capitals
      ":ABCDefghijklm",  // 13 letters
      ":ABCDEFGHIJK12",  // 13 with the suffix digits
      ":CALC4?",         // "?" after suffix digits
      ":FReq,",          // a character no mnemonic may be followed by
      ":FREQ2A?x",       // text after the "?"
      ":9ABC",           ":_ABC",
      ":Freq2X",         // capital after digits of the long form
      ":A99999999999",   // suffix beyond any int
  };
  for (const char* text : refused) {
    KeywordDef definition;
    EXPECT_EQ(ParseKeyword(text, definition), PtError::kIllegalKeywordDefinition) << text;
  }
}

TEST(KeywordDef, DigitsBelongToTheFormTheyStandIn) {
  struct Row {
    const char* pattern;
    const char* longForm;
    int shortLength;
    int limit;
  };
  const Row rows[] = {
      {":ABC1def", "ABC1DEF", 4, 1},        // digits after capitals: short form
      {":ABcd1ef", "ABCD1EF", 2, 1},        // digits after small letters: long form
      {":FREQ1uency", "FREQ1UENCY", 5, 1},
      {":STAT_us", "STAT_US", 5, 1},        // "_" after capitals: short form
      {":STat_us", "STAT_US", 2, 1},        // "_" after small letters: long form
      {":CH0", "CH", 2, 1},                 // a zero suffix is no suffix
  };
  for (const Row& row : rows) {
    const KeywordDef definition = Parsed(row.pattern);
    EXPECT_STREQ(definition.Text(), row.longForm) << row.pattern;
    EXPECT_EQ(definition.ShortLength(), row.shortLength) << row.pattern;
    EXPECT_EQ(definition.SuffixLimit(), row.limit) << row.pattern;
    EXPECT_FALSE(definition.HasExplicitSuffix()) << row.pattern;
  }
}

TEST(KeywordDef, BareMnemonicsMustBeginWithACapital) {
  struct Row {
    const char* text;
    int code;
    const char* longForm;
  };
  const Row rows[] = {{"OFF", 0, "OFF"}, {"ONCE|", 0, "ONCE"}, {":ON", 5, ""}, {"on", 5, ""}, {"*X", 5, ""}};
  for (const Row& row : rows) {
    StringCursor cursor(row.text);
    PtError error;
    KeywordDef definition;
    definition.ParseBare(cursor, error);
    EXPECT_EQ(error.GetCode(), row.code) << row.text;
    if (row.code == 0) {
      EXPECT_STREQ(definition.Text(), row.longForm);
    }
  }
}

TEST(KeywordDef, MatchesLongOrShortFormAndSuffixRange) {
  struct Row {
    const char* pattern;
    const char* typed;
    bool matches;
  };
  const Row rows[] = {
      {":FREQuency", "FREQ", true},      {":FREQuency", "FREQUENCY", true}, {":FREQuency", "FREQU", false},
      {":FREQuency", "FRE", false},      {":CALCulate4", "CALC4", true},    {":CALCulate4", "CALC5", false},
      {":CALCulate4", "CALCULATE", true}, {":CALCulate4", "CALC0", false},  {":CALCulate4", "CALC1", true},
      {":MARKer2", "MARK2", true},       {":MARKer2", "MARK3", false},      {":STATe", "STAT1", true},
      {":STATe", "STAT2", false},        {":MARKer?", "MARK99", true},      {":MARKer?", "MARK0", true},
      {"*IDN", "*IDN", true},            {"*IDN", "*ID", false},            {":DL3Gpp", "DL3G", true},
      {":DL3Gpp", "DL3GPP", true},       {":DL3Gpp", "DL", false},
      // Typed digits are first tried as part of the mnemonic, then as a suffix.
      {":DLR5_3gpp", "DLR5_3", true},    {":DLR5_3gpp", "DLR5_3GPP", true}, {":DLR5_3gpp", "DLR5_31", false},
      {":DLR5_3gpp", "DLR5_", false},    {":ABC1def", "ABC1", true},        {":ABC1def", "ABC12", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Parsed(row.pattern).Matches(Typed(row.typed)), row.matches) << row.pattern << " " << row.typed;
  }
  EXPECT_FALSE(KeywordDef().Matches(Typed("A")));
}

TEST(KeywordDef, OnlyDigitsThatBelongToAFormMatchLiterally) {
  EXPECT_TRUE(Parsed(":DLR5_3gpp").MatchesLiterally(Typed("DLR5_3")));
  EXPECT_FALSE(Parsed(":CALCulate4").MatchesLiterally(Typed("CALC4")));
  EXPECT_FALSE(Parsed(":FREQuency").MatchesLiterally(Typed("FREQ")));
  EXPECT_TRUE(ParsedAlias("(:SELect|:AB1cd)").MatchesLiterally(Typed("AB1")));
  Keyword typed = Typed("dlr5_3");
  EXPECT_STREQ(typed.Literal(), "DLR5_3");
  EXPECT_STREQ(typed.Mnemonic(), "DLR5_");
  typed.ResetSuffix();
  EXPECT_STREQ(typed.Literal(), "");
  EXPECT_STREQ(Typed("FREQ").Literal(), "");
}

TEST(KeywordDef, EqualsAndConflicts) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
    bool conflict;
  };
  const Row rows[] = {
      {":FREQuency", ":FREQuency", true, false},
      {":FREQ", ":FREQuency", false, true},        // short forms equal
      {":CALibration", ":CALCulate", false, false},
      {":CAL", ":CALibration", false, true},       // long form = other's short form
      {":CALibration", ":CAL", false, true},
      {":STATe", ":STATus", false, true},
      {":MARKer2", ":MARKer4", false, true},       // the limit makes them different
      {":MARKer2", ":MARKer", false, true},
      {"[:SENSe]", ":SENSe", false, true},         // optional flag differs
      {":SENSe", ":SENSe", true, false},
      {":POWer", ":POINts", false, false},
      {":ABC", ":ABCDef", false, false},           // ABC, ABCD and ABCDEF differ
      {":AB", ":ABCDef", false, false},
      {":ABCD", ":ABcdef", false, false},         // ABCD against AB and ABCDEF
      {":ABCDef", ":ABCDefg", false, true},        // short forms equal
      {":ABCDef", ":ABCDef", true, false},
      {":ABcdef", ":ABCDef", false, true},         // long forms equal
  };
  for (const Row& row : rows) {
    const KeywordDef a = Parsed(row.a);
    const KeywordDef b = Parsed(row.b);
    EXPECT_EQ(a.Equals(b), row.equal) << row.a << " " << row.b;
    EXPECT_EQ(a.ConflictsWith(b), row.conflict) << row.a << " " << row.b;
    EXPECT_EQ(b.ConflictsWith(a), row.conflict) << row.b << " " << row.a;
  }
}

TEST(AliasKeywordDef, ParsesAlternatives) {
  int consumed = 0;
  AliasKeywordDef alias;
  ASSERT_EQ(ParseKeyword("([:SELect]|:CHOose|:PICK3):X", alias, &consumed), 0);
  EXPECT_EQ(consumed, 26);
  EXPECT_STREQ(alias.Text(), "SELECT");
  EXPECT_TRUE(alias.IsOptional());
  ASSERT_EQ(alias.AlternativeCount(), 2);
  EXPECT_STREQ(alias.Alternative(0).Text(), "CHOOSE");
  EXPECT_FALSE(alias.Alternative(0).IsOptional());
  EXPECT_EQ(alias.Alternative(1).SuffixLimit(), 3);
  EXPECT_TRUE(alias.IsAlias());
  EXPECT_FALSE(alias.IsPlain());
  EXPECT_EQ(alias.AsAlias(), &alias);
  EXPECT_EQ(Parsed(":A").AsAlias(), nullptr);

  EXPECT_TRUE(alias.Matches(Typed("SEL")));
  EXPECT_TRUE(alias.Matches(Typed("CHO")));
  EXPECT_TRUE(alias.Matches(Typed("PICK3")));
  EXPECT_FALSE(alias.Matches(Typed("PICK4")));
  EXPECT_FALSE(alias.Matches(Typed("CHOOS")));
}

TEST(AliasKeywordDef, RefusesMalformedAliases) {
  const char* const rows[] = {
      "(:A|B)",  "(:A:B)", "(:A|:b)", "(:A|:B", "(:A|)", ":A|:B)", "(A|:B)",
      "(:A|:B|:C|:D|:E|:F|:G|:H|:I|:J|:K|:L)",  // 11 alternatives
  };
  for (const char* row : rows) {
    AliasKeywordDef alias;
    EXPECT_EQ(ParseKeyword(row, alias), PtError::kIllegalKeywordDefinition) << row;
    EXPECT_EQ(alias.AlternativeCount(), 0) << row;
    EXPECT_STREQ(alias.Text(), "") << row;
  }
  AliasKeywordDef ten;
  EXPECT_EQ(ParseKeyword("(:A|:B|:C|:D|:E|:F|:G|:H|:I|:J|:K)", ten), 0);
  EXPECT_EQ(ten.AlternativeCount(), 10);
}

TEST(AliasKeywordDef, EqualityAndConflicts) {
  const AliasKeywordDef alias = ParsedAlias("(:SELect|:CHOose)");
  EXPECT_TRUE(alias.Equals(ParsedAlias("(:SELect|:CHOose)")));
  EXPECT_FALSE(alias.Equals(ParsedAlias("(:SELect|:PICK)")));
  EXPECT_FALSE(alias.Equals(ParsedAlias("(:SELect|:CHOose|:PICK)")));
  EXPECT_FALSE(alias.Equals(Parsed(":SELect")));
  EXPECT_FALSE(Parsed(":SELect").Equals(alias));
  EXPECT_FALSE(alias.ConflictsWith(ParsedAlias("(:SELect|:CHOose)")));

  struct Row {
    const char* other;
    bool conflict;
  };
  const Row rows[] = {
      {":SELect", true},   // same first mnemonic
      {":SEL", true},      // overlaps the first mnemonic
      {":CHOose", true},   // equals an alternative
      {":CHO", true},      // conflicts with an alternative
      {":PICK", false},
      {":CHOOSER", false},
  };
  for (const Row& row : rows) {
    const KeywordDef other = Parsed(row.other);
    EXPECT_EQ(alias.ConflictsWith(other), row.conflict) << row.other;
    EXPECT_EQ(other.ConflictsWith(alias), row.conflict) << row.other;
  }
  EXPECT_TRUE(alias.ConflictsWith(ParsedAlias("(:PICK|:CHOose)")));
  EXPECT_FALSE(alias.ConflictsWith(ParsedAlias("(:PICK|:TAKE)")));
}

TEST(KeywordDef, CopyKeepsTheKind) {
  const AliasKeywordDef alias = ParsedAlias("(:SELect|:CHOose)");
  AliasKeywordDef copy;
  copy.CopyFrom(alias);
  EXPECT_TRUE(copy.Equals(alias));
  copy.CopyFrom(Parsed(":SELect"));
  EXPECT_EQ(copy.AlternativeCount(), 0);
  KeywordDef plain;
  plain.CopyFrom(Parsed("[:CALCulate4]"));
  EXPECT_TRUE(plain.Equals(Parsed("[:CALCulate4]")));
  plain.Clear();
  EXPECT_STREQ(plain.Text(), "");
  EXPECT_FALSE(plain.IsOptional());
  EXPECT_EQ(plain.SuffixLimit(), 1);
}

std::string Canonical(const KeywordDef& definition, const Keyword& typed, bool showRange) {
  HelpBuffer buffer;
  definition.AppendCanonical(typed, buffer, showRange);
  return buffer.Text();
}

TEST(KeywordDef, AppendCanonicalWritesTheHelpForm) {
  Keyword fromDefinition;  // asks for all forms
  struct Row {
    const char* pattern;
    const char* typed;  // nullptr: a keyword made from a definition
    bool showRange;
    const char* expected;
  };
  const Row rows[] = {
      {"[:SENSe]", "SENS", false, "[:SENSe]"},
      {":FREQuency", "FREQ", true, ":FREQuency"},
      {":CALCulate4", "CALC3", false, ":CALCulate3"},
      {":CALCulate4", "CALC", false, ":CALCulate[1]"},
      {":CALCulate4", nullptr, true, ":CALCulate[4]"},
      {":CALCulate4", nullptr, false, ":CALCulate[1]"},
      {":MARKer?", nullptr, true, ":MARKer[?]"},
      {"[:MARKer2]", "MARK2", true, "[:MARKer2]"},
      {"*IDN", "*IDN", false, "*IDN"},
      {":DL3Gpp", "DL3G", false, ":DL3Gpp"},
      {":FREQ", "FREQ", false, ":FREQ"},
  };
  for (const Row& row : rows) {
    const Keyword typed = row.typed != nullptr ? Typed(row.typed) : fromDefinition;
    EXPECT_EQ(Canonical(Parsed(row.pattern), typed, row.showRange), row.expected) << row.pattern;
  }
  const AliasKeywordDef alias = ParsedAlias("([:SELect]|:CHOose|:PICK3)");
  EXPECT_EQ(Canonical(alias, fromDefinition, true), "[:SELect | :CHOose | :PICK[3]]");
  EXPECT_EQ(Canonical(alias, Typed("CHOOSE"), true), "[:CHOose]");
  EXPECT_EQ(Canonical(alias, Typed("PICK2"), true), "[:PICK2]");
  EXPECT_EQ(Canonical(alias, Typed("SEL"), true), "[:SELect]");
}

TEST(HeaderDef, ParsesPatterns) {
  HeaderDef header;
  PtError error(7);
  header.Parse("[:SENSe]:FREQuency:CENTer", error);
  ASSERT_FALSE(error.IsError());
  ASSERT_EQ(header.Count(), 3);
  EXPECT_STREQ(header.Keyword(0).Text(), "SENSE");
  EXPECT_TRUE(header.Keyword(0).IsOptional());
  EXPECT_EQ(header.Keyword(0).ShortLength(), 4);
  EXPECT_STREQ(header.Keyword(2).Text(), "CENTER");
  EXPECT_FALSE(header.IsCommon());
  EXPECT_EQ(header.CountMandatory(), 2);
  EXPECT_FALSE(header.AllOptionalFrom(0));
  EXPECT_FALSE(header.AllOptionalFrom(2));
  EXPECT_TRUE(header.AllOptionalFrom(3));

  header.Parse(":CALCulate4:MARKer2[:STATe]", error);
  ASSERT_FALSE(error.IsError());
  EXPECT_EQ(header.Count(), 3);
  EXPECT_TRUE(header.AllOptionalFrom(2));
  EXPECT_FALSE(header.AllOptionalFrom(1));

  header.Parse("*IDN", error);
  ASSERT_FALSE(error.IsError());
  EXPECT_TRUE(header.IsCommon());
  ASSERT_EQ(header.Count(), 1);
  EXPECT_STREQ(header.Keyword(0).Text(), "*IDN");

  header.Parse(":INSTrument(:SELect|:CHOose)", error);
  ASSERT_FALSE(error.IsError());
  ASSERT_EQ(header.Count(), 2);
  EXPECT_TRUE(header.Keyword(1).IsAlias());
  header.CheckInvariants();

  header.Parse("", error);
  EXPECT_FALSE(error.IsError());
  EXPECT_EQ(header.Count(), 0);
}

TEST(HeaderDef, RefusesBadPatterns) {
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += ":K";
  struct Row {
    std::string pattern;
    int code;
  };
  const Row rows[] = {
      {thirteen, 0},
      {thirteen + ":K", PtError::kTooManyKeywords},
      {":ABCDEFGHIJKL", 0},
      {":ABCDEFGHIJKLM", PtError::kIllegalKeywordDefinition},
      {":FREqUency", PtError::kIllegalKeywordDefinition},
      {"SENSe:FREQuency", PtError::kIllegalKeywordDefinition},
      {":SYSTem:*IDN", PtError::kIllegalKeywordDefinition},
      {"[:SENSe]*IDN", PtError::kIllegalKeywordDefinition},
      {":SYSTem::ERRor", PtError::kIllegalKeywordDefinition},
      {":SYSTem:", PtError::kIllegalKeywordDefinition},
  };
  for (const Row& row : rows) {
    HeaderDef header;
    PtError error;
    header.Parse(row.pattern.c_str(), error);
    EXPECT_EQ(error.GetCode(), row.code) << row.pattern;
  }
}

TEST(HeaderDefDeathTest, TextAfterACommonKeywordIsAProgrammingError) {
  EXPECT_EXIT(
      {
        HeaderDef header;
        PtError error;
        header.Parse("*IDN:X", error);
      },
      testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
