#include "graphs/marker_sprites.h"

#include <gtest/gtest.h>

namespace tavik::graphs {
namespace {

TEST(MarkerSpritesTest, NamesCarryTheGraphsPrefix) {
  struct Case {
    const char* prefix;
    QPoint position;
    const char* name;
  };
  const Case cases[] = {
      {"TAVIKCOLOR", {50, 20}, "TAVIKCOLORMKR"},   {"TAVIKCOLOR", {-3, 20}, "TAVIKCOLORMKRL"},
      {"TAVIKWAVE", {120, -1}, "TAVIKWAVEMKRTR"},  {"TAVIKWAVE", {50, 60}, "TAVIKWAVEMKRB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ActiveMarkerSprite(c.prefix, c.position, 100, 50).name, c.name);
}

TEST(MarkerSpritesTest, DrawsKnownNamesOnly) {
  for (const char* name : {"TAVIKCOLORMKR", "TAVIKWAVEMKR", "OTHERMKR", "TAVIKCOLORXYZ"}) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    DrawSprite(image, name, QPoint(20, 20));
    const bool drawn = image.pixel(20, 12) == qRgb(255, 0, 0);
    EXPECT_EQ(drawn, std::string_view(name).substr(0, 5) == "TAVIK" && std::string_view(name).ends_with("MKR"))
        << name;
  }
}

}  // namespace
}  // namespace tavik::graphs
