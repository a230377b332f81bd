#include <gtest/gtest.h>

#include <QMouseEvent>

#include "shell/app_shell.h"
#include "shell/keystroke_sink.h"
#include "shell/main_window.h"
#include "shell/unit_panel.h"
#include "shell_fixture.h"
#include "tavik/key_codes.h"

namespace tavik::testing {
namespace {

class FrontPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestApplication(); }

  // The messages posted to the main window so far, oldest first.
  std::vector<win::MSG> Posted() {
    std::vector<win::MSG> messages;
    win::MSG msg;
    while (win::PeekMessage(msg))
      if (msg.hwnd == main.Handle()) messages.push_back(msg);
    return messages;
  }

  AppShell shell{"", ""};
  TForm1 main{shell};
};

TEST_F(FrontPanelTest, ClicksPostTheKeyCodesAndTheKnobHalvesAStep) {
  TFormPanel panel(shell, {});
  const struct {
    int32_t tag;
    win::UINT message;
    int32_t lParam;
  } kRows[] = {{121, win::WM_USER, 121},         {111, win::WM_USER, 111},
               {272, win::WM_USER, 272},         {211, win::WM_USER, 211},
               {175, win::WM_USER, 175},         {222, win::WM_USER + 1, 0x10000 + 222},
               {212, win::WM_USER + 1, 0x10000 + 212}};
  for (const auto& row : kRows) {
    ASSERT_NE(panel.Key(row.tag), nullptr) << row.tag;
    panel.Key(row.tag)->Click();
    const std::vector<win::MSG> posted = Posted();
    ASSERT_EQ(posted.size(), 1u) << row.tag;
    EXPECT_EQ(posted[0].message, row.message) << row.tag;
    EXPECT_EQ(posted[0].wParam, 12) << row.tag;
    EXPECT_EQ(posted[0].lParam, row.lParam) << row.tag;
  }
  // Every key of the panel is there once: 35 function keys, 18 data-entry
  // keys, two arrows and two knob halves.
  EXPECT_EQ(panel.Keys().size(), 57u);
}

TEST_F(FrontPanelTest, CaptionsOfBothPanels) {
  TFormPanel standard(shell, {});
  TFormPanelLUX lux(shell, {});
  EXPECT_EQ(standard.windowTitle(), "Front Panel");
  EXPECT_EQ(standard.Key(111)->Caption(), "FREQUENCY/\r\nCHANNEL");
  EXPECT_EQ(lux.Key(111)->Caption(), "Frequency/\r\nChannel");
  EXPECT_EQ(standard.Key(114)->Caption(), "TIMING");
  EXPECT_EQ(lux.Key(114)->Caption(), "Acquisition/\r\nAnalysis");
  EXPECT_EQ(standard.Key(141)->Caption(), "SELECT");
  EXPECT_EQ(lux.Key(141)->Caption(), " LUX ");
  EXPECT_TRUE(lux.Key(141)->Font().italic);
  EXPECT_FALSE(standard.Key(141)->Font().italic);
  EXPECT_EQ(lux.Key(254)->Caption(), "+/-");
  EXPECT_EQ(standard.Key(134)->Caption(), "");
  EXPECT_EQ(standard.SpeedButton1->Caption(), "HIDE");
}

TEST_F(FrontPanelTest, MoreAndLessToggleTheHeight) {
  TFormPanel standard(shell, {});
  TFormPanelLUX lux(shell, {});
  for (auto [panel, more] : {std::pair<TFrontPanelForm*, int>{&standard, 423}, {&lux, 428}}) {
    EXPECT_EQ(panel->Height(), 243);
    EXPECT_EQ(panel->SpeedButton4->Caption(), "More");
    panel->SpeedButton4->Click();
    EXPECT_EQ(panel->Height(), more);
    EXPECT_EQ(panel->SpeedButton4->Caption(), "Less");
    panel->SpeedButton4->Click();
    EXPECT_EQ(panel->Height(), 243);
    EXPECT_EQ(panel->SpeedButton4->Caption(), "More");
  }
  standard.show();
  standard.SpeedButton1->Click();
  EXPECT_TRUE(standard.isHidden());
}

TEST_F(FrontPanelTest, PlacedUnderTheMainWindowUnlessTheCommandLineSays) {
  main.move(40, 30);
  TFormPanel under(shell, {});
  const QRect outer = main.frameGeometry();
  EXPECT_EQ(under.pos(), QPoint(outer.left() + outer.width() / 2 - under.frameGeometry().width() / 2,
                                outer.bottom() + 1 + 80));
  EXPECT_TRUE(under.isHidden());

  const std::vector<std::string> arguments = {"x", "/p", "100", "200", "/M", "7", "9"};
  TFormPanel standard(shell, arguments);
  TFormPanelLUX lux(shell, arguments);
  for (TFrontPanelForm* panel : {static_cast<TFrontPanelForm*>(&standard), static_cast<TFrontPanelForm*>(&lux)}) {
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->pos(), QPoint(100, 200));
  }
  EXPECT_EQ(main.pos(), QPoint(7, 9));

  // Compared case-sensitively, and with two numbers after the switch only.
  TFormPanel ignored(shell, {"/p", "100"});
  TFormPanel other(shell, {"/X", "1", "2", "/p"});
  EXPECT_TRUE(ignored.isHidden());
  EXPECT_TRUE(other.isHidden());
  TFormPanel zero(shell, {"/P", "ten", "20"});
  EXPECT_EQ(zero.pos(), QPoint(0, 20));
}

TEST_F(FrontPanelTest, ClickOnTheMainWindowTogglesTheSelectedPanel) {
  TFormPanel standard(shell, {});
  TFormPanelLUX lux(shell, {});
  main.SetFrontPanels(&standard, &lux);
  main.FormClick();
  EXPECT_FALSE(standard.isHidden());
  EXPECT_TRUE(lux.isHidden());
  // A press on a label of the main window acts as the click, once.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(main.LabelProduct, &press);
  EXPECT_TRUE(standard.isHidden());
  main.SetLuxFrontPanel(true);
  main.FormClick();
  EXPECT_FALSE(lux.isHidden());
  EXPECT_TRUE(standard.isHidden());
  main.SetFrontPanels(nullptr, nullptr);
}

TEST(KeystrokeSink, PanelKeystrokesBecomeQtKeys) {
  const struct {
    win::UINT vk;
    int key;
    Qt::KeyboardModifiers modifiers;
  } kRows[] = {{win::VK_UP, Qt::Key_Up, Qt::NoModifier},
               {win::VK_NEXT, Qt::Key_PageDown, Qt::NoModifier},
               {win::VK_NUMPAD0 + 7, Qt::Key_7, Qt::KeypadModifier},
               {win::VK_SUBTRACT, Qt::Key_Minus, Qt::KeypadModifier},
               {win::VK_RETURN, Qt::Key_Return, Qt::NoModifier}};
  for (const auto& row : kRows) {
    const auto key = QtKeyOf({row.vk, false});
    ASSERT_TRUE(key) << row.vk;
    EXPECT_EQ(key->key, row.key);
    EXPECT_EQ(key->modifiers, row.modifiers);
  }
  EXPECT_FALSE(QtKeyOf({0x41, false}));
}

TEST(KeystrokeSink, InstalledWhileTheShellRuns) {
  TestApplication();
  AppShell shell("", "");
  EXPECT_FALSE(win::SendKeystroke({win::VK_UP, true}));
  InstallKeystrokeSink(shell);
  EXPECT_TRUE(win::SendKeystroke({win::VK_UP, true}));
  EXPECT_FALSE(win::SendKeystroke({0x41, false}));
  RemoveKeystrokeSink();
  EXPECT_FALSE(win::SendKeystroke({win::VK_UP, true}));
}

}  // namespace
}  // namespace tavik::testing
