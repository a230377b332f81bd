#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "filebrowser/unit_file.h"
#include "graphs/unit_color.h"
#include "graphs/unit_time.h"
#include "graphs/unit_wave.h"
#include "graphs/unit_xytime.h"
#include "menu/unit_menu.h"
#include "readout/unit_readout.h"
#include "shell/window_placement.h"
#include "shell_fixture.h"
#include "text/unit_text.h"

namespace tavik::testing {
namespace {

class MainWindowTest : public MainApplicationTest {};

// The top-level windows of one exact form class, and how many of them show.
template <typename Form>
std::pair<int, int> FormsOfClass() {
  int count = 0, shown = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (typeid(*widget) != typeid(Form)) continue;
    ++count;
    if (widget->isVisible()) ++shown;
  }
  return {count, shown};
}

TEST_F(MainWindowTest, TheStartMakesOneHiddenFormOfEachKind) {
  const std::pair<int, int> one{1, 0};
  EXPECT_EQ(FormsOfClass<TFormMenu>(), one);
  EXPECT_EQ(FormsOfClass<TFormView>(), one);
  EXPECT_EQ(FormsOfClass<TFormText>(), one);
  EXPECT_EQ(FormsOfClass<TFormColor>(), one);
  EXPECT_EQ(FormsOfClass<TFormTime>(), one);
  EXPECT_EQ(FormsOfClass<TFormWave>(), one);
  EXPECT_EQ(FormsOfClass<TFormReadout>(), one);
  EXPECT_EQ(FormsOfClass<TFormFile>(), one);
  EXPECT_EQ(FormsOfClass<TFormXyTime>(), one);
}

TEST_F(MainWindowTest, TheLayoutIsTheTitleStripAndTheProgressStrip) {
  EXPECT_EQ(Main().ClientWidth(), 650);
  EXPECT_EQ(Main().ClientHeight(), 32);
  EXPECT_EQ(Main().PanelLogo->Height(), 23);
  EXPECT_EQ(Main().PanelLogo->Color(), ui::clNavy);
  EXPECT_EQ(Main().PanelProgress->Height(), 9);
  EXPECT_EQ(Main().PanelProgress->Top(), 23);
  EXPECT_EQ(Main().ProgressBar1->Width(), 325);
  EXPECT_EQ(Main().ProgressBar2->Left(), 325);
  EXPECT_EQ(Main().Bar1->Width(), 323);
  EXPECT_FALSE(Main().ImageLogo->Picture().isNull());
  EXPECT_EQ(Main().LabelProduct->Font().color, ui::clWhite);
  EXPECT_TRUE(Main().LabelProduct->Font().bold);
  struct Indicator {
    ui::TPanel* panel;
    ui::TLabel* label;
    const char* caption;
    int width;
    ui::TColor color;
    bool visible;
  };
  for (const Indicator& row : {Indicator{Main().PanelOverDG, Main().LabelOverDG, "DIGITAL GAIN OVERFLOW", 207, ui::clRed, false},
                               Indicator{Main().PanelOver, Main().LabelOver, "A/D OVERFLOW", 130, ui::clRed, false},
                               Indicator{Main().PanelUncal, Main().LabelUncal, "UNCAL", 61, ui::clYellow, false},
                               Indicator{Main().PanelInput, Main().LabelInput, "INPUT: CAL", 97, ui::clWhite, false},
                               Indicator{Main().PanelState, Main().LabelState, "PAUSE", 81, ui::clWhite, true}}) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(row.label->Caption(), row.caption);
    EXPECT_EQ(row.panel->Width(), row.width);
    EXPECT_EQ(row.panel->Color(), row.color);
    EXPECT_EQ(row.panel->Visible(), row.visible);
    EXPECT_TRUE(row.label->Font().bold);
    EXPECT_LE(row.panel->Left() + row.panel->Width(), 650);
  }
  EXPECT_EQ(Main().LabelState->Font().color, ui::clBlack);
  // The state fields start as listed.
  EXPECT_TRUE(Main().Thermometry());
  EXPECT_TRUE(Main().KeyboardEventMode());
  EXPECT_FALSE(Main().Busy());
  EXPECT_FALSE(Main().LuxMode());
  EXPECT_FALSE(Main().LuxFrontPanel());
  EXPECT_FALSE(Main().ShutdownPending());
  EXPECT_EQ(Main().RequestedAcquisitionPercent(), 100);
  EXPECT_EQ(Main().RequestedAnalysisPercent(), 100);
  EXPECT_EQ(Main().AbortHint(), "");
}

TEST_F(MainWindowTest, RightAnchoredIndicatorsFollowTheRightEdge) {
  const int stateRight = Main().PanelState->Left() + Main().PanelState->Width();
  Main().SetClientSize(750, 32);
  EXPECT_EQ(Main().PanelState->Left() + Main().PanelState->Width(), stateRight + 100);
}

TEST(MainWindowPlacement, NoBorderUpTo600PixelsAndTheClientAreaAtTheBottomRight800By600) {
  struct Row {
    int width, height, caption;
    bool borderless;
    int left, top;
  };
  for (const Row& row : {Row{800, 600, 25, true, 0, 0}, Row{1024, 600, 25, true, 224, 0},
                         Row{1024, 768, 25, false, 224, 143}, Row{800, 601, 30, false, 0, -29}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    const MainWindowPlace place = PlaceMainWindow(row.width, row.height, row.caption);
    EXPECT_EQ(place.borderless, row.borderless);
    EXPECT_EQ(place.left, row.left);
    EXPECT_EQ(place.top, row.top);
  }
}

TEST_F(MainWindowTest, TheClientAreaStartsAtTheTopLeftOfTheScreensBottomRight800By600) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QSize size = screen->geometry().size();
  EXPECT_EQ(bool(Main().windowFlags() & Qt::FramelessWindowHint), size.height() <= 600);
  // The frame's left edge at screen width − 800, the client area's top at
  // screen height − 600.
  EXPECT_EQ(Main().frameGeometry().left(), size.width() - 800);
  EXPECT_EQ(Main().geometry().top(), size.height() - 600);
}

TEST(MainWindowTimers, BothTimersRunFromTheEndOfTheWindowsCreation) {
  TestApplication();
  AppShell shell("/nowhere/bin", "/nowhere/");
  TForm1 main(shell);
  EXPECT_TRUE(main.Timer1->isActive());
  EXPECT_EQ(main.Timer1->interval(), 1000);
  EXPECT_TRUE(main.Timer2->isActive());
  EXPECT_EQ(main.Timer2->interval(), 100);
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileAutomationObjectsLive) {
  int objects = 1;
  Main().SetAutomationObjectCounter([&] { return objects; });
  ClearCalls();
  EXPECT_FALSE(Main().close());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(app->Shell().ErrorText(), "One object is currently dependent upon this COM server");
  objects = 3;
  EXPECT_FALSE(Main().FormCloseQuery());
  EXPECT_EQ(app->Shell().ErrorText(), "3 objects are currently dependent upon this COM server");
  Pump();
  EXPECT_TRUE(Line().PanelError->Visible());
  EXPECT_EQ(Calls(), "[]");
  objects = 0;
  EXPECT_TRUE(Main().close());
  EXPECT_FALSE(Main().isVisible());
  EXPECT_EQ(Calls(), "[('SaveConfig', '')]");
}

TEST_F(MainWindowTest, ALogOffRequestStopsTheThreadsAndItsCancellationStartsThem) {
  ClearCalls();
  EXPECT_TRUE(Main().QueryEndSession());
  EXPECT_TRUE(Main().ShutdownPending());
  EXPECT_EQ(Calls(), "[('SaveConfig', ''), ('StopThreads',)]");
  ClearCalls();
  Main().EndSession(false);
  EXPECT_FALSE(Main().ShutdownPending());
  EXPECT_EQ(Calls(), "[('StartThreads',)]");
  // A cancellation without a pending end, and the end itself, start nothing.
  ClearCalls();
  Main().EndSession(false);
  Main().QueryEndSession();
  Main().EndSession(true);
  EXPECT_EQ(Calls(), "[('SaveConfig', ''), ('StopThreads',)]");
  EXPECT_FALSE(Main().ShutdownPending());
  // A refused close query still stops the threads; the system then cancels.
  Main().SetAutomationObjectCounter([] { return 1; });
  ClearCalls();
  EXPECT_FALSE(Main().QueryEndSession());
  EXPECT_EQ(Calls(), "[('StopThreads',)]");
}

}  // namespace
}  // namespace tavik::testing
