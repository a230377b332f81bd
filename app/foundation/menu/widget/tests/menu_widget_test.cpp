// The menu widget draws the menu's state, measures with its fonts and turns
// mouse presses into the menu's click events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "menu/menu_widget.h"
#include "widgets/colors.h"

namespace tavik {
namespace {

// The process's application object, made on first use and kept to the end
// (Qt's input devices must not outlive it at exit).
QApplication& App() {
  static int argc = 1;
  static char name[] = "menu_widget_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class MenuWidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  MenuWidgetTest() {
    TTavikMenu& menu = widget.Menu();
    menu.AddValue("Open", "5");
    menu.AddValue("Open:_Range_", "INT,0,9");
    menu.AddValue("Fixed", "5");
    menu.AddValue("Fixed:_Range_", "INT,5,5");
    for (const char* line : {"Main=TMenu", "Main:Open=TNumber,Open", "Main:Fixed=TNumber,Fixed", "Main:Sub=TMenu"})
      menu.AddButton(line);
    widget.SetBounds(0, 0, 142, 598);
    menu.SetPage("Main");
  }

  QRgb PixelIn(const Rect& r) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return image.pixel(r.left + r.width / 2, r.top + 2) & 0xFFFFFF;
  }

  void Press(QPoint point) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(widget.mapToGlobal(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
  }

  static QRgb Rgb(ui::TColor color) { return ui::ToQColor(color).rgb() & 0xFFFFFF; }

  TTavikMenuWidget widget;
};

TEST_F(MenuWidgetTest, ValueBoxesShowWhetherTheValueCanChange) {
  const MenuLayout& layout = widget.Menu().Layout();
  EXPECT_EQ(layout.key[8].Bottom(), 598);
  EXPECT_EQ(PixelIn(layout.valueLabel[1]), Rgb(ui::clWindow));
  EXPECT_EQ(PixelIn(layout.valueLabel[2]), Rgb(ui::clSilver));
  EXPECT_NE(Rgb(ui::clWindow), Rgb(ui::clSilver));
  EXPECT_EQ(widget.Menu().SoftKey(1).valueText, "5");
}

TEST_F(MenuWidgetTest, CaptionsAreMeasuredWithTheBoldFont) {
  const int width = widget.Menu().Layout().caption[1].width;
  const int oneLine = widget.CaptionTextHeight("Span", width);
  EXPECT_GT(oneLine, 0);
  EXPECT_EQ(widget.CaptionTextHeight("Span\n(Hz)", width), 2 * oneLine);
  // A long caption wraps at its blanks.
  EXPECT_GT(widget.CaptionTextHeight("Reference level offset of the second trace", width), 2 * oneLine);
  EXPECT_GT(widget.ValueTextWidth("1234567", false), widget.ValueTextWidth("1234567", true));
  // A caption with a unit too long for the key is shortened until it fits
  // under the value box.
  TTavikMenu& menu = widget.Menu();
  std::string unit = "dBm";
  for (int i = 0; i < 40; ++i) unit += " per unit";
  menu.AddValue("Open:_Unit_", unit);
  menu.RedrawPage();
  const KeyState& key = menu.SoftKey(1);
  EXPECT_LE(widget.CaptionTextHeight(key.caption, width), key.captionHeight) << key.caption;
  EXPECT_EQ(key.caption.rfind("Open (dBm per", 0), 0u) << key.caption;
  EXPECT_EQ(key.caption.substr(key.caption.size() - 5), " ...)") << key.caption;
}

TEST_F(MenuWidgetTest, PressesBecomeClickEvents) {
  std::vector<int> clicks;
  int cancels = 0;
  widget.Menu().OnSoftkeyClick = [&](TTavikMenu&, int32_t key) { clicks.push_back(key); };
  widget.Menu().OnCancelClick = [&](TTavikMenu&) { ++cancels; };
  const MenuLayout& layout = widget.Menu().Layout();
  Press(QPoint(20, layout.key[3].top + 30));
  Press(QPoint(20, layout.valueBox[1].top + 2));
  Press(QPoint(20, 10));
  EXPECT_EQ(clicks, (std::vector<int>{3, 1}));
  EXPECT_EQ(cancels, 1);
}

TEST_F(MenuWidgetTest, TheEntryFieldStandsOverTheValueBox) {
  widget.Menu().SetButton(1);
  ui::TEdit* entry = widget.EntryField();
  EXPECT_TRUE(entry->Visible());
  EXPECT_EQ(entry->Text(), "5");
  EXPECT_EQ(entry->Top(), widget.Menu().Layout().valueBox[1].top);
  EXPECT_TRUE(widget.KnobIndicator()->Visible());
  EXPECT_EQ(widget.KnobIndicator()->Top(), widget.Menu().Layout().key[1].top + 4);
  widget.Menu().SetPage("Main:Sub");
  EXPECT_FALSE(entry->Visible());
  EXPECT_FALSE(widget.KnobIndicator()->Visible());
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

TEST_F(MenuWidgetTest, APressOnARadioCellChoosesThatItem) {
  TTavikMenu& menu = widget.Menu();
  menu.AddValue("R", "A");
  menu.AddValue("R:_Items_", "A,B,C");
  menu.AddButton("Main:R=TRadio,R");
  menu.UpdatePage();
  int clicks = 0;
  menu.OnSoftkeyClick = [&](TTavikMenu&, int32_t) { ++clicks; };
  const Rect cell = menu.SoftKey(4).cells[2].outer;
  ASSERT_TRUE(menu.SoftKey(4).cells[2].visible);
  Press(QPoint(cell.left + cell.width / 2, cell.top + cell.height / 2));
  EXPECT_EQ(menu.ValueTable().Value("R"), "C");
  EXPECT_EQ(menu.SoftKey(4).cells[2].color, BoxColor::Window);
  EXPECT_EQ(clicks, 0);
}

// Keys typed into the entry field and the indicator's arrows reach the menu.
TEST_F(MenuWidgetTest, TypedKeysAndIndicatorArrowsReachTheMenu) {
  TTavikMenu& menu = widget.Menu();
  menu.SetButton(1);
  ASSERT_TRUE(widget.EntryField()->isVisibleTo(&widget));
  ASSERT_EQ(widget.EntryField()->Text(), "5");
  auto type = [&](int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget.EntryField(), &press);
  };
  type(Qt::Key_7, "7");
  EXPECT_EQ(menu.Entry().text, "7");
  type(Qt::Key_Return, "\r");
  EXPECT_EQ(menu.GetValue("Open"), "7");
  // The up arrow steps the value; the indicator's position stays.
  menu.AddValue("Open:_Scroll_", "1");
  menu.RedrawPage();
  widget.KnobIndicator()->Click(ui::UpDownDirection::Up);
  EXPECT_EQ(menu.GetValue("Open"), "8");
  EXPECT_EQ(widget.KnobIndicator()->Position(), 0);
  widget.KnobIndicator()->Click(ui::UpDownDirection::Down);
  EXPECT_EQ(menu.GetValue("Open"), "7");
  // ESC with the shown value goes back: nothing to go back to, entry stays.
  type(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(menu.GetPage(), "Main");
}

}  // namespace
}  // namespace tavik
