#include <gtest/gtest.h>

#include "widgets/colors.h"

namespace tavik::ui {
namespace {

TEST(Colors, IdentifiersAndNumbers) {
  const struct {
    const char* text;
    std::optional<TColor> color;
  } kRows[] = {
      {"clRed", 0x0000FF},        {"CLRED", 0x0000FF},        {"clNavy", 0x800000},
      {"clBtnFace", SystemColor(15)}, {"clNone", 0x1FFFFFFF}, {"clDkGray", 0x808080},
      {"$00FF8000", 0x00FF8000},  {"255", 255},               {"clNoSuchColour", std::nullopt},
      {"", std::nullopt},         {"Red", std::nullopt},
  };
  for (const auto& row : kRows) EXPECT_EQ(IdentToColor(row.text), row.color) << row.text;
}

TEST(Colors, NamesAsScriptsWriteThem) {
  EXPECT_EQ(ColorFromName("Red"), clRed);
  EXPECT_EQ(ColorFromName(" navy "), clNavy);
  EXPECT_EQ(ColorFromName("clYellow"), clYellow);
  EXPECT_EQ(ColorFromName("None"), clNone);
  EXPECT_EQ(ColorFromName("Mauve"), std::nullopt);
  EXPECT_EQ(ColorToName(clLime), "Lime");
  EXPECT_EQ(ColorToName(clSilver), "Silver");  // not its alias LtGray
  EXPECT_EQ(ColorToName(0x123456), "$00123456");
  EXPECT_EQ(ColorToIdent(clBtnFace), "clBtnFace");
}

TEST(Colors, QtColoursResolveSystemColours) {
  EXPECT_EQ(ToQColor(clRed).rgb(), qRgb(255, 0, 0));
  EXPECT_EQ(ToQColor(RGB(1, 2, 3)).rgb(), qRgb(1, 2, 3));
  EXPECT_EQ(ToQColor(clBtnHighlight).rgb(), qRgb(255, 255, 255));
  EXPECT_EQ(ToQColor(clWindowText).rgb(), qRgb(0, 0, 0));
  EXPECT_EQ(FromQRgb(qRgb(1, 2, 3)), RGB(1, 2, 3));
}

}  // namespace
}  // namespace tavik::ui
