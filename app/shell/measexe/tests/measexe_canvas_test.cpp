#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

#include "main_window_fake.h"
#include "widgets/canvas.h"
#include "widgets/canvas_registry.h"

namespace tavik::testing {
namespace {

// A canvas on a white image with a live handle, as a drawing event hands it.
class MeasexeCanvasTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    image.fill(Qt::white);
    handle = std::make_unique<ui::CanvasHandle>(canvas);
    Exec({"c = " + std::to_string(handle->Value())});
  }
  void TearDown() override {
    handle.reset();
    ModuleTest::TearDown();
  }
  std::string Call(const std::string& call) { return Eval("measexe." + call); }

  QImage image{40, 40, QImage::Format_RGB32};
  ui::TCanvas canvas{&image};
  std::unique_ptr<ui::CanvasHandle> handle;
};

TEST_F(MeasexeCanvasTest, ColourTextsAreNamesWithoutPrefixOrIntegers) {
  struct Case {
    const char* text;
    ui::TColor expected;  // clNone where the text is no colour
    bool valid;
  };
  for (const Case c : {Case{" red ", ui::clRed, true}, Case{"$0000FF", ui::clRed, true}, Case{"255", ui::clRed, true},
                       Case{"BTNFACE", ui::SystemColor(15), true}, Case{"InfoBk", ui::SystemColor(24), true},
                       Case{"none", ui::clNone, true}, Case{"$80000005", ui::SystemColor(5), true},
                       Case{"clRed", 0, false}, Case{"MoneyGreen", 0, false}, Case{"12a", 0, false},
                       Case{"", 0, false}}) {
    SCOPED_TRACE(c.text);
    canvas.pen.color = ui::clLime;
    const std::string result = Call(std::string("CanvasPenColor(c, '") + c.text + "')");
    if (c.valid) {
      EXPECT_EQ(result, "None");
      EXPECT_EQ(canvas.pen.color, c.expected);
    } else {
      EXPECT_EQ(result, std::string("<error ValueError: ") + c.text + " is not color>");
      EXPECT_EQ(canvas.pen.color, ui::clLime);
    }
  }
  EXPECT_EQ(Call("CanvasFontColor(c, 'navy')"), "None");
  EXPECT_EQ(canvas.font.color, 0x800000);
  EXPECT_EQ(Call("CanvasBrushColor(c, '$ff')"), "None");
  EXPECT_EQ(canvas.brush.color, ui::clRed);
}

TEST_F(MeasexeCanvasTest, FontStyleLettersAreCapitalsOnly) {
  struct Case {
    const char* letters;
    bool bold, italic, underline, strikeOut;
  };
  for (const Case c : {Case{"BI", true, true, false, false}, Case{"", false, false, false, false},
                       Case{"b", false, false, false, false}, Case{"xSU", false, false, true, true}}) {
    SCOPED_TRACE(c.letters);
    canvas.font.bold = canvas.font.italic = canvas.font.underline = canvas.font.strikeOut = true;
    ASSERT_EQ(Call(std::string("CanvasFontStyle(c, '") + c.letters + "')"), "None");
    EXPECT_EQ(canvas.font.bold, c.bold);
    EXPECT_EQ(canvas.font.italic, c.italic);
    EXPECT_EQ(canvas.font.underline, c.underline);
    EXPECT_EQ(canvas.font.strikeOut, c.strikeOut);
  }
}

TEST_F(MeasexeCanvasTest, StyleNamesInAnyCaseAndUnknownNamesLeaveTheStyle) {
  EXPECT_EQ(Call("CanvasBrushStyle(c, 'cross')"), "None");
  EXPECT_EQ(canvas.brush.style, ui::BrushStyle::Cross);
  EXPECT_EQ(Call("CanvasBrushStyle(c, 'Checkered')"), "None");
  EXPECT_EQ(canvas.brush.style, ui::BrushStyle::Cross);
  EXPECT_EQ(Call("CanvasPenStyle(c, 'INSIDEFRAME')"), "None");
  EXPECT_EQ(canvas.pen.style, ui::PenStyle::InsideFrame);
  EXPECT_EQ(Call("CanvasPenStyle(c, 'dashed')"), "None");
  EXPECT_EQ(canvas.pen.style, ui::PenStyle::InsideFrame);
}

TEST_F(MeasexeCanvasTest, DrawingReachesTheCanvas) {
  Exec({"measexe.CanvasPenColor(c, 'red')", "measexe.CanvasBrushColor(c, 'blue')", "measexe.CanvasMoveTo(c, 0, 5)",
        "measexe.CanvasLineTo(c, 10, 5)", "measexe.CanvasFillRect(c, 20, 20, 22, 22)",
        "measexe.CanvasRectangle(c, 30, 30, 35, 35)", "measexe.CanvasTransparent(c, 1)",
        "measexe.CanvasFontHeight(c, -14)"});
  EXPECT_EQ(image.pixel(0, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(9, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255));  // the end point is left out
  EXPECT_EQ(canvas.PenPos(), QPoint(10, 5));
  EXPECT_EQ(image.pixel(21, 21), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(22, 22), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(32, 32), qRgb(0, 0, 255));
  EXPECT_FALSE(canvas.opaqueBackground);
  EXPECT_EQ(canvas.font.height, -14);
  EXPECT_EQ(Eval("measexe.CanvasGetTextWidth(c, 'WWW') > measexe.CanvasGetTextWidth(c, 'W') > 0"), "True");
  EXPECT_EQ(Eval("measexe.CanvasGetTextHeight(c, 'x')"), std::to_string(canvas.TextHeight("x")));
  Exec({"measexe.CanvasTextOut(c, 2, 2, 'ab')"});
  EXPECT_EQ(canvas.PenPos(), QPoint(2 + canvas.TextWidth("ab"), 2));
}

// The upper right quarter from the right to the top; its chord filled.
TEST_F(MeasexeCanvasTest, ArcAndChordEndPoints) {
  const QRgb red = qRgb(255, 0, 0);
  auto redNear = [&](int x0, int y0) {
    for (int y = std::max(0, y0 - 1); y <= std::min(39, y0 + 1); ++y)
      for (int x = std::max(0, x0 - 1); x <= std::min(39, x0 + 1); ++x)
        if (image.pixel(x, y) == red) return true;
    return false;
  };
  Exec({"measexe.CanvasPenColor(c, 'red')", "measexe.CanvasArc(c, 0, 0, 40, 40, 40, 19, 19, 0)"});
  EXPECT_TRUE(redNear(38, 19));   // start, on the right
  EXPECT_TRUE(redNear(19, 0));    // end, at the top
  EXPECT_FALSE(redNear(1, 19));   // left
  EXPECT_FALSE(redNear(19, 38));  // bottom
  image.fill(Qt::white);
  Exec({"measexe.CanvasBrushColor(c, 'lime')", "measexe.CanvasChord(c, 0, 0, 40, 40, 40, 19, 19, 0)"});
  EXPECT_EQ(image.pixel(32, 8), qRgb(0, 255, 0));  // inside the chord
  EXPECT_EQ(image.pixel(15, 25), qRgb(255, 255, 255));
  EXPECT_TRUE(redNear(38, 19));
  EXPECT_TRUE(redNear(19, 0));
  EXPECT_TRUE(redNear(29, 10));  // the chord itself
}

TEST_F(MeasexeCanvasTest, CopyRectStretchesFromAnotherCanvas) {
  QImage sourceImage(4, 4, QImage::Format_RGB32);
  sourceImage.fill(Qt::blue);
  ui::TCanvas source(&sourceImage);
  ui::CanvasHandle sourceHandle(source);
  Exec({"s = " + std::to_string(sourceHandle.Value()), "measexe.CanvasCopyRect(c, 0, 0, 8, 8, s, 0, 0, 4, 4)"});
  EXPECT_EQ(image.pixel(7, 7), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(8, 8), qRgb(255, 255, 255));
}

TEST_F(MeasexeCanvasTest, AWorkersCallDrawsOnTheGuiThreadAndIsRefusedOnceShutdownBegins) {
  EXPECT_EQ(OnWorker("measexe.CanvasBrushColor(c, 'red') or measexe.CanvasFillRect(c, 0, 0, 10, 10)"), "None");
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
  module->Gui().BeginShutdown();
  EXPECT_EQ(OnWorker("measexe.CanvasFillRect(c, 10, 10, 20, 20)"), "error: the application is shutting down");
  EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255));
}

TEST_F(MeasexeCanvasTest, UnknownOrExpiredHandlesAreRefusedAndDrawNothing) {
  int expired = 0;
  {
    QImage other(4, 4, QImage::Format_RGB32);
    ui::TCanvas gone(&other);
    ui::CanvasHandle goneHandle(gone);
    expired = goneHandle.Value();
  }
  const std::string e = std::to_string(expired);
  const std::string refused = "<error ValueError: invalid canvas handle>";
  for (const std::string& call :
       {"CanvasFillRect(" + e + ", 0, 0, 40, 40)", "CanvasPenColor(" + e + ", 'red')", "CanvasGetTextWidth(" + e + ", 'a')",
        "CanvasArc(" + e + ", 0, 0, 9, 9, 1, 1, 2, 2)", "CanvasCopyRect(c, 0, 0, 40, 40, " + e + ", 0, 0, 4, 4)",
        "CanvasCopyRect(" + e + ", 0, 0, 4, 4, c, 0, 0, 40, 40)", std::string("CanvasMoveTo(0, 1, 1)")}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Call(call), refused);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tavik::testing
