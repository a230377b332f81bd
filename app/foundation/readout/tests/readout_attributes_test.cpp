#include <gtest/gtest.h>

#include "readout/readout_attributes.h"

namespace tavik {
namespace {

TEST(ColorPairTest, ParsesOneOrTwoColoursAndResets) {
  struct Case {
    const char* value;
    bool accepted;
    const char* text;  // read back afterwards, starting from Lime,Lime
  };
  const Case cases[] = {
      {"Red,Blue", true, "Red,Blue"},
      {"clRed, navy", true, "Red,Navy"},
      {"Red", true, "Red,Red"},
      {"Red,NoSuchColour", true, "Red,Red"},
      {"NoSuchColour,Red", false, "Lime,Lime"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    ColorPair pair;
    ASSERT_TRUE(pair.Parse("Lime"));
    EXPECT_EQ(pair.Parse(c.value), c.accepted) << c.value;
    EXPECT_EQ(pair.Text(), c.text) << c.value;
  }
}

TEST(ColorPairTest, SchemePicksFirstOnBlackAndSecondOtherwise) {
  ColorPair pair;
  pair.Parse("Red,Blue");
  EXPECT_EQ(pair.For(false), ui::clRed);
  EXPECT_EQ(pair.For(true), ui::clBlue);
}

TEST(PartAttributesTest, ValuesReadBackInTheirForm) {
  struct Case {
    const char* name;
    const char* value;
    const char* readBack;
  };
  const Case cases[] = {
      {"Font", "Courier New,GREEK_CHARSET", "Courier New,GREEK_CHARSET"},
      {"font", "Arial,204", "Arial,RUSSIAN_CHARSET"},
      {"Font", "Arial,99", "Arial,99"},
      {"Font", "Arial", "Arial,DEFAULT_CHARSET"},
      {"Font", "Arial,whatever", "Arial,DEFAULT_CHARSET"},
      {"FontHeight", "-13", "-13"},
      {"FontHeight", "abc", "0"},
      {"FONTSIZE", "12", "12"},
      {"FontStyle", "UBx", "BU"},
      {"FontStyle", "SIBU", "BISU"},
      {"FontStyle", "b", ""},  // lower case letters are not styles
      {"FontColor", "Yellow,Black", "Yellow,Black"},
      {"Color", "", ""},
  };
  for (const Case& c : cases) {
    PartAttributes attributes;
    EXPECT_TRUE(attributes.Set(c.name, c.value)) << c.name;
    EXPECT_EQ(attributes.Get(c.name), c.readBack) << c.name << "=" << c.value;
  }
  PartAttributes attributes;
  EXPECT_FALSE(attributes.Set("Caption", "x"));
  EXPECT_EQ(attributes.Get("Caption"), "");
}

TEST(PartAttributesTest, UnsetAttributesFollowTheLevelAbove) {
  ui::TFont above;
  above.name = "Tahoma";
  above.height = -15;
  above.color = ui::clWhite;
  PartAttributes attributes;
  EXPECT_EQ(attributes.FontFor(false, above), above);
  EXPECT_EQ(attributes.ColorFor(true, ui::clGreen), ui::clGreen);

  attributes.Set("FontStyle", "BI");
  attributes.Set("FontHeight", "-20");
  attributes.Set("FontColor", "Red,Blue");
  ui::TFont font = attributes.FontFor(true, above);
  EXPECT_TRUE(font.bold && font.italic && !font.underline && !font.strikeOut);
  EXPECT_EQ(font.height, -20);
  EXPECT_EQ(font.color, ui::clBlue);
  EXPECT_EQ(font.name, "Tahoma");

  // The size given later takes the place of the height.
  attributes.Set("FontSize", "12");
  EXPECT_EQ(attributes.Get("FontHeight"), "");
  ui::TFont sized;
  sized.SetSize(12);
  EXPECT_EQ(attributes.FontFor(false, above).height, sized.height);
}

TEST(CharsetTest, NamesAndNumbers) {
  EXPECT_EQ(CharsetFromText("OEM_CHARSET"), 255);
  EXPECT_EQ(CharsetFromText(" 238 "), 238);
  EXPECT_EQ(CharsetFromText(""), 1);
  EXPECT_EQ(CharsetToText(77), "MAC_CHARSET");
  EXPECT_EQ(CharsetToText(5), "5");
}

}  // namespace
}  // namespace tavik
