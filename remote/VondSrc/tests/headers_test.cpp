/*
 * Checks the header object that command parsing is built on: reading it from a driver, joining it
 * to the current path, and writing it out again. Scan takes characters up to the first one that
 * cannot belong to the header and leaves that message as the driver's current one for the next
 * parsing step. AppendRelative then applies the rule for compound commands to two scanned headers.
 * Bad input comes back as a code and detail in EeInfo, whereas misuse by the program ends the
 * process with a failed assertion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bufferdriver.h"
#include "eeinfo.h"
#include "headers.h"
#include "keyworddef.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"
#include "utils.h"

namespace {

using vondtest::Describe;
using vondtest::Keywords;
using vondtest::Scan;

using vond::CanonicalHead;
using vond::DriverMsg;
using vond::EeInfo;



// A header of exactly length characters made of colons and 12-letter keywords.
std::string HeaderOfLength(int length) {
  // Each piece is 13 characters long. For length 100, eight pieces give 104 characters, which are
  // cut to seven whole pieces and a colon with 8 letters. No keyword exceeds 12 letters and there
  // are just 8 of them, so the total length is the one limit such a header can break. The length
  // must be at least 1.
  std::string text;
  while (static_cast<int>(text.size()) < length) {
    text += ':';
    text += std::string(12, 'K');
  }
  text.resize(static_cast<std::size_t>(length));
  // A cut right after a colon would leave a trailing colon, which is an error of its own and would
  // hide the one under test.
  if (text.back() == ':') text.back() = 'Z';
  return text;
}

struct HeaderRow {
  std::string input;
  int32_t code;        // 0 success
  std::string detail;  // error detail, or on success the keywords
  bool rooted;
  bool query;
  bool common;
  // Characters stand for themselves and other messages appear as their number: "\&EOI" as <2>,
  // "\&EOM" as <11>, and the end of the text without either as <10>.
  std::string next;    // the message that follows, after the scan
};

TEST(CanonicalHead, ScanAcceptsHeadersAndLeavesWhatFollows) {
  const HeaderRow rows[] = {
      {":SENSe:FREQuency:CENTer? ", 0, "SENSE FREQUENCY CENTER", true, true, false, " "},
      {"FREQ:CENT 1E6", 0, "FREQ CENT", false, false, false, " "},
      {"TRACe2;", 0, "TRACE#2", false, false, false, ";"},
      {"trace\n", 0, "TRACE", false, false, false, "\n"},
      {"CALC4:MARK12:X\\&EOI", 0, "CALC#4 MARK#12 X", false, false, false, "<2>"},
      {"*IDN?", 0, "*IDN", false, true, true, "<10>"},
      {"*rst\t", 0, "*RST", false, false, true, "\t"},
      {":A:B:C:D:E:F:G:H:I:J:K:L:M", 0, "A B C D E F G H I J K L M", true, false, false, "<10>"},
      {"ABCDEFGHIJ12", 0, "ABCDEFGHIJ#12", false, false, false, "<10>"},
      {"SYST:ERR?\\&EOM", 0, "SYST ERR", false, true, false, "<11>"},
      {"A\\0d\\&EOI", 0, "A", false, false, false, "\r"},
  };
  for (const HeaderRow& row : rows) {
    SCOPED_TRACE(row.input);
    vondtest::ScriptedDevice primary;
    vond::BufferDriver driver(&primary, row.input.c_str(), -1, false, true);
    CanonicalHead header;
    EeInfo result;
    // Starting from an error proves that a successful Scan clears the result it is given.
    result.SetError(-999);
    header.Scan(driver, result);
    // The detail is fetched only for a real error, because an event record has none to read.
    ASSERT_TRUE(result.IsOk()) << (result.IsError() && !result.IsDriverEvent() ? result.GetDetail() : "");
    EXPECT_EQ(Keywords(header), row.detail);
    EXPECT_EQ(header.IsRooted(), row.rooted);
    EXPECT_EQ(header.IsQuery(), row.query);
    EXPECT_EQ(header.IsCommon(), row.common);
    // The character that ended the header is still current and has not been skipped.
    EXPECT_EQ(Describe(driver.Current()), row.next);
    header.CheckInvariants();
  }
}

struct ErrorRow {
  std::string input;
  int32_t code;
  std::string detail;
};

// The same character can give different details depending on its place: "1FREQ" fails on its
// leading character, while ":1FREQ" has already begun and fails inside the header. Doubled colons
// have their own code, -102. The star counts towards the 12 characters of a keyword, so
// "*ABCDEFGHIJKL" with its 12 letters is one too long.
TEST(CanonicalHead, ScanErrorTable) {
  const ErrorRow rows[] = {
      {"1FREQ", -110, "Illegal leading character"},
      {" FREQ", -110, "Illegal leading character"},
      {"?", -110, "Illegal leading character"},
      {"_A", -110, "Illegal leading character"},
      {"\n", -110, "Illegal leading character"},
      {HeaderOfLength(100), -112, "Command header too long"},
      {HeaderOfLength(100) + "ABC", -112, "Command header too long"},
      {"FREQ,1", -110, "Illegal character in header"},
      {"FREQ#", -110, "Illegal character in header"},
      {"FREQ.CENT", -110, "Illegal character in header"},
      {"*IDN?X", -110, "Illegal character in header"},
      {"FREQ?:CENT", -110, "Illegal character in header"},
      {"FREQ??", -110, "Illegal character in header"},
      {":1FREQ", -110, "Illegal character in header"},
      {"A:_B", -110, "Illegal character in header"},
      {"FREQ:", -110, "Illegal trailing colon on header"},
      {":", -110, "Illegal trailing colon on header"},
      {":A:B:C:D:E:F:G:H:I:J:K:L:M:N", -110, "Too many keywords in header"},
      {"*IDN:X", -110, "Colons are not allowed in common commands"},
      {"A::B", -102, "Illegal header"},
      {"::A", -102, "Illegal header"},
      {":?", -110, "Illegal character in header"},
      {"ABCDEFGHIJKLM", -112, "Keyword exceeds 12 characters"},
      {"*ABCDEFGHIJKL", -112, "Keyword exceeds 12 characters"},
      {"CH1234567", -112, "Suffix too long"},
      {"*ABC1234567", -112, "Suffix too long"},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.input);
    EeInfo result;
    vondtest::ScanHeader(row.input.c_str(), result);
    ASSERT_TRUE(result.IsError());
    // Without this check, reading the code of an event record would end the whole test program.
    ASSERT_FALSE(result.IsDriverEvent());
    EXPECT_EQ(result.GetCode(), row.code);
    EXPECT_STREQ(result.GetDetail(), row.detail.c_str());
  }
}

TEST(CanonicalHead, HeaderOf99CharactersIsAccepted) {
  const std::string text = HeaderOfLength(99);
  ASSERT_EQ(text.size(), 99u);
  vondtest::ScriptedDevice primary;
  vond::BufferDriver driver(&primary, text.c_str(), -1, false, true);
  CanonicalHead header;
  EeInfo result;
  header.Scan(driver, result);
  EXPECT_TRUE(result.IsOk());
  // Seven pieces of 13 characters make 91; a colon and 7 letters complete the 99 and form the
  // eighth keyword.
  EXPECT_EQ(header.Count(), 8);
  char recent[128];
  // The string is built from the returned count, so the buffer needs no terminator. The match also
  // shows that the end of input adds no character to the history.
  EXPECT_EQ(std::string(recent, static_cast<std::size_t>(driver.RecentInput(recent, 99))), text);
}

TEST(CanonicalHead, EventAfterTheHeaderBecomesTheErrorAndIsConsumed) {
  vondtest::ScriptedDevice primary;
  vond::BufferDriver driver(&primary, "FREQ\\&DCL;", -1, false, true);
  CanonicalHead header;
  EeInfo result;
  header.Scan(driver, result);
  // Unlike the end messages above, which stay current for the next step, a device clear turns the
  // finished header into an event result. Scan moves past it, so the semicolon is current
  // afterwards.
  ASSERT_TRUE(result.IsDriverEvent());
  EXPECT_EQ(result.GetEventValue(), DriverMsg::kDeviceClear);
  EXPECT_TRUE(driver.Current().IsChar(';'));
}

TEST(CanonicalHead, ScanOverTheBusDriverWithEightBitBytes) {
  vondtest::ScriptedDevice device;
  // The driver drops bit 7: 0xC6 - 0x80 = 0x46, which is 'F'. The hex escape ends after C6 because
  // R is not a hex digit.
  device.FeedText("\xC6REQ ");  // 0xC6 is 'F' with bit 7 set
  CanonicalHead header;
  EeInfo result;
  header.Scan(device, result);
  ASSERT_TRUE(result.IsOk());
  EXPECT_EQ(Keywords(header), "FREQ");
  EXPECT_TRUE(device.Current().IsChar(' '));
}


// The last keyword of the current path is dropped and the typed ones are added: "A:B" followed by
// "C:D" gives A C D. As soon as something of the path is kept, the result counts as rooted. A path
// of one keyword keeps nothing, so "SPAN" after "FREQ" stays unrooted. The query flag comes from
// the typed header.
TEST(CanonicalHead, CompoundHeaderRule) {
  struct Row {
    const char* current;  // "" for an empty path
    const char* typed;
    const char* keywords;
    bool rooted;
    bool query;
  };
  const Row rows[] = {
      {"", "FREQ:CENT?", "FREQ CENT", false, true},
      {"FREQ", "SPAN", "SPAN", false, false},
      {":SENS:FREQ:CENT", "SPAN?", "SENS FREQ SPAN", true, true},
      {"SENS:FREQ:CENT", "STAR", "SENS FREQ STAR", true, false},
      {"CALC2:MARK3:X", "Y4", "CALC#2 MARK#3 Y#4", true, false},
      {"A:B", "C:D", "A C D", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    CanonicalHead current;
    // Scanning an empty text would be an error, so the empty path is left as constructed.
    if (*row.current != '\0') current = Scan(row.current);
    const CanonicalHead typed = Scan(row.typed);
    EeInfo result;
    current.AppendRelative(typed, result);
    EXPECT_TRUE(result.IsOk());
    EXPECT_EQ(Keywords(current), row.keywords);
    EXPECT_EQ(current.IsRooted(), row.rooted);
    EXPECT_EQ(current.IsQuery(), row.query);
  }

  CanonicalHead current = Scan("A:B:C");
  EeInfo result;
  // An empty typed header changes nothing; even the last keyword stays.
  current.AppendRelative(CanonicalHead(), result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(Keywords(current), "A B C");
}

TEST(CanonicalHead, CompoundHeaderOfMoreThan13KeywordsIsRefused) {
  CanonicalHead current = Scan(":A:B:C:D:E:F:G:H");
  const CanonicalHead fits = Scan("I:J:K:L:M:N");        // 7 kept + 6 = 13
  const CanonicalHead tooLong = Scan("I:J:K:L:M:N:O");   // 7 kept + 7 = 14
  // AppendRelative changes the header it is called on, so the case that fits works on a copy and
  // leaves the 8 keywords for the refused one.
  CanonicalHead copy;
  copy.CopyFrom(current);
  EeInfo result;
  copy.AppendRelative(fits, result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(copy.Count(), 13);

  current.AppendRelative(tooLong, result);
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(result.GetCode(), -110);
  EXPECT_STREQ(result.GetDetail(), "Too many keywords in header");
  // The refusal comes before any change: H, which a successful call would have dropped, is still
  // there.
  EXPECT_EQ(Keywords(current), "A B C D E F G H");
  current.CheckInvariants();
}

// Format puts a colon in front even if none was typed and leaves out the question mark. Write puts
// the colon only before a rooted header, so that a relative one stays relative.
TEST(CanonicalHead, FormatAndWrite) {
  char buffer[64];
  EXPECT_STREQ(Scan("SENS:FREQ2:CENT?").Format(buffer, sizeof buffer), ":SENS:FREQ2:CENT");
  EXPECT_STREQ(Scan("*IDN?").Format(buffer, sizeof buffer), ":*IDN");
  // ":SENS:FREQ2" has 11 characters and needs a twelfth byte for the terminator. A buffer that is
  // too small gives nullptr instead of a shortened text.
  EXPECT_EQ(Scan("SENS:FREQ2").Format(buffer, 11), nullptr);
  EXPECT_STREQ(Scan("SENS:FREQ2").Format(buffer, 12), ":SENS:FREQ2");
  EXPECT_STREQ(CanonicalHead().Format(buffer, 1), "");

  vondtest::ScriptedDevice device;
  Scan("SENS:FREQ2:CENT").Write(device);
  device.PutChar(';');
  Scan(":CALC3:MARK").Write(device);
  EXPECT_EQ(device.output, "SENS:FREQ2:CENT;:CALC3:MARK");
}

TEST(CanonicalHead, SuffixOperationsAndClear) {
  CanonicalHead header = Scan("CALC2:MARK");
  EXPECT_TRUE(header.HasTypedSuffix());
  // Resetting sets the suffix back to 1 and also forgets that a number was typed, so CALC2 then
  // looks like plain CALC.
  header.ResetSuffixes();
  EXPECT_FALSE(header.HasTypedSuffix());
  EXPECT_EQ(header.GetKeyword(0).Suffix(), 1);
  EXPECT_FALSE(Scan("CALC:MARK").HasTypedSuffix());

  vond::KeywordDef marker;
  marker.Assign("MARKer", 4, false, 4, true, false);
  // A keyword added from a definition appears in its short form, and the explicit suffix of this
  // one makes the 1 visible.
  header.AddKeyword(marker);
  EXPECT_EQ(Keywords(header), "CALC MARK MARK#1");

  header = Scan(":CALC2:MARK?");
  header.Clear();
  EXPECT_TRUE(header.IsEmpty());
  // Clear has to drop the flags as well as the keywords, or a reused header would still pass for a
  // rooted query.
  EXPECT_FALSE(header.IsRooted() || header.IsQuery() || header.IsCommon());
}

// Valid levels run from 0 to Count() - 1, here 0 and 1. Scan and AppendRelative report a 14th
// keyword as error -110, since it comes from input, but AddKeyword expects its caller to have left
// room and treats a full header as an internal error.
TEST(CanonicalHeadDeathTest, LevelsOutsideTheHeaderAndFullHeadersAreInternalErrors) {
  CanonicalHead header = Scan("A:B");
  EXPECT_DEATH(header.GetKeyword(2), "assert failed: ");
  EXPECT_DEATH(header.GetKeyword(-1), "assert failed: ");
  CanonicalHead full = Scan("A:B:C:D:E:F:G:H:I:J:K:L:M");
  vond::KeywordDef definition;
  definition.Assign("X", 1, false, 1, false, false);
  EXPECT_DEATH(full.AddKeyword(definition), "assert failed: ");
}

}  // namespace
