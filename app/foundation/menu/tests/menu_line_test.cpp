/*
 * Checks the text functions below the menu with literal input, without a menu or a script. They
 * cut a menu line into its fields, decode backslash escapes, split item and range lists, read
 * captions and levels from a path, and keep name=value lines in a list. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include "menu/menu_line.h"
#include "menu/put_entry.h"

namespace tavik {
namespace {

// Only the first equals sign separates the path, so a later one stays in the type, as in "b=c".
// Fields after the fifth are dropped. Joining writes all the commas, so a short line does not come
// back as it was.
TEST(MenuLine, FieldsAreCutAtEqualsThenCommas) {
  struct Case {
    const char* line;
    MenuLine fields;
  };
  const Case cases[] = {
      {"Main:Freq=TNumber,Freq,x,h,d", {"Main:Freq", "TNumber", "Freq", "x", "h", "d"}},
      {"Main=TMenu", {"Main", "TMenu", "", "", "", ""}},
      {"Main:A=b=c,n", {"Main:A", "b=c", "n", "", "", ""}},
      {"P=T,n,e,h,d,sixth,seventh", {"P", "T", "n", "e", "h", "d"}},
      {"NoEquals", {"NoEquals", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    const MenuLine got = ParseMenuLine(c.line);
    EXPECT_EQ(got.path, c.fields.path) << c.line;
    EXPECT_EQ(got.type, c.fields.type) << c.line;
    EXPECT_EQ(got.name, c.fields.name) << c.line;
    EXPECT_EQ(got.extra, c.fields.extra) << c.line;
    EXPECT_EQ(got.hidden, c.fields.hidden) << c.line;
    EXPECT_EQ(got.disabled, c.fields.disabled) << c.line;
  }
  EXPECT_EQ(JoinMenuLine(ParseMenuLine("Main=TMenu")), "Main=TMenu,,,,");
}

// Three digits are weighted 64, 8 and 1 and taken modulo 256: 999 gives 657, which is 145.
TEST(MenuLine, EscapeRule) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"\\260", "\xB0"},               // 2*64 + 6*8 + 0 = 176
      {"a\\,b", "a,b"},               // any other character stands for itself
      {"\\\\", "\\"},
      {"\\101BC", "ABC"},
      {"\\12x", "x"},                 // fewer than three digits: the digits are dropped
      {"abc\\", "abc"},               // backslash at the end gives nothing
      {"abc\\12", "abc"},             // digits cut off by the end give nothing
      {"\\999", std::string(1, char((9 * 64 + 9 * 8 + 9) % 256))},  // 8 and 9 at face value
      {"\\777", std::string(1, char(0xFF))},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeEscapes(c.text), c.shown) << c.text;
}

TEST(MenuLine, ItemsAndRanges) {
  // The list ends at its first empty item, so "20" is lost here and ",a" holds nothing at all.
  EXPECT_EQ(SplitItems("100,50,,20"), (std::vector<std::string>{"100", "50"}));
  EXPECT_TRUE(SplitItems("   ").empty());
  EXPECT_TRUE(SplitItems("").empty());
  EXPECT_TRUE(SplitItems(",a").empty());
  const RangeFields r = SplitRange("INT,0");
  EXPECT_EQ(r.type, "INT");
  EXPECT_EQ(r.minimum, "0");
  EXPECT_EQ(r.maximum, "");
  EXPECT_EQ(PathLevels("Main:Freq:Center"), 3);
  EXPECT_EQ(PathCaption("Main:Center  "), "Center");
  EXPECT_EQ(SecondToLastLevel("Main:Freq:Step Size"), "Freq");
  // Pinning takes exactly two blanks before the star; three leading blanks make a caption blank.
  EXPECT_TRUE(IsPinnedCaption("  *Preset"));
  EXPECT_FALSE(IsPinnedCaption(" *Preset"));
  EXPECT_TRUE(IsBlankCaption("   x"));
}

// Names are matched without regard to case. An empty value moves its line to the end unless that
// exact line is there already, while other values are replaced in place.
TEST(PutEntry, EmptyValuesAreStoredAtTheEnd) {
  TMyStringList t;
  PutEntry(t, "A", "1");
  PutEntry(t, "B", "2");
  PutEntry(t, "a", "");  // replaced by an empty line at the end
  EXPECT_EQ(t.Lines(), (std::vector<std::string>{"B=2", "a="}));
  PutEntry(t, "A", "");  // "a=" is not exactly "A=": moved again
  EXPECT_EQ(t.Lines(), (std::vector<std::string>{"B=2", "A="}));
  PutEntry(t, "A", "");  // already there: stays
  PutEntry(t, "B", "3");
  EXPECT_EQ(t.Lines(), (std::vector<std::string>{"B=3", "A="}));
  PutEntry(t, "C", "");
  EXPECT_EQ(t.IndexOfName("C"), 2);
}

}  // namespace
}  // namespace tavik
