#include <gtest/gtest.h>

#include "graphs/graph_colors.h"
#include "graphs/graph_formats.h"
#include "graphs/readout_titles.h"

namespace tavik::graphs {
namespace {

TEST(GraphFormats, DefaultsByUnit) {
  struct Case {
    const char* header;
    const char* unit;
    const char* format;
    const char* label;
  } cases[] = {
      {"", "Hz", "ENG;0.##########", "ENG;0.######"}, {"", "S", "ENG;0.##########", "ENG;0.######"},
      {"", "dB", "FLT;0.###", "FLT;0.###"},           {"", "pi", "FLT;0.###", "FLT;0.###"},
      {"", "V", "ENG;0.###", "ENG;0.###"},            {"INT;0", "Hz", "INT;0", "INT;0"},
  };
  for (const Case& c : cases) {
    XFormats f = DefaultXFormats(c.header, c.unit);
    EXPECT_EQ(f.format, c.format) << c.unit;
    EXPECT_EQ(f.labelFormat, c.label) << c.unit;
  }
  struct YCase {
    const char* header;
    const char* unit;
    const char* middle;
    const char* format;
    const char* shortFormat;
  } yCases[] = {
      {"", "s", "", "ENG;0.##########", "ENG;0.###"}, {"", "V", "dB", "FLT;0.###", "FLT;0.###"},
      {"", "dB", "", "FLT;0.###", "FLT;0.###"},       {"", "dB", "V", "ENG;0.###", "ENG;0.###"},
      {"", "PI", "", "FLT;0.###", "FLT;0.###"},       {"INT;0", "V", "", "INT;0", "INT;0"},
  };
  for (const YCase& c : yCases) {
    std::string format = DefaultYFormat(c.header, c.unit, c.middle);
    EXPECT_EQ(format, c.format) << c.unit << "/" << c.middle;
    EXPECT_EQ(ShortFormat(format), c.shortFormat);
  }
}

TEST(GraphColors, SchemesOfBothBackgrounds) {
  EXPECT_EQ(BlackBackground().trace1, ui::clYellow);
  EXPECT_EQ(BlackBackground().trace2, ui::clLime);
  EXPECT_EQ(WhiteBackground().trace1, ui::clLime);
  EXPECT_EQ(WhiteBackground().trace2, ui::clMaroon);
  EXPECT_EQ(BlackBackground().zeroBand, ui::RGB(0, 64, 64));
  EXPECT_EQ(WhiteBackground().zeroBand, ui::RGB(0, 192, 192));
  ASSERT_TRUE(SchemeByName("white"));
  EXPECT_EQ(SchemeByName("white")->background, ui::clWhite);
  EXPECT_FALSE(SchemeByName("Grey"));
}

TEST(ReadoutTitles, FromReadoutTypes) {
  struct Case {
    const char* type1;
    const char* type2;
    ReadoutTitles titles;
  } cases[] = {
      {"", "", {"", "", ""}},
      {"1", "", {"", " Marker: ", ""}},
      {"1-R", "R", {" D", "1-R: ", " Ref: "}},
      {"2", "1", {"", " Marker: ", " Marker: "}},
  };
  for (const Case& c : cases) {
    ReadoutTitles t = MakeReadoutTitles(c.type1, c.type2);
    EXPECT_EQ(t.deltaTitle, c.titles.deltaTitle);
    EXPECT_EQ(t.markerTitle, c.titles.markerTitle);
    EXPECT_EQ(t.title2, c.titles.title2);
  }
}

}  // namespace
}  // namespace tavik::graphs
