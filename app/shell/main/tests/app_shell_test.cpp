#include "shell/app_shell.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <thread>
#include <vector>

#include "readout/unit_readout.h"
#include "shell_fixture.h"

namespace tavik::testing {
namespace {

class ShellServicesTest : public MainApplicationTest {};

TEST_F(ShellServicesTest, WorkFromOtherThreadsRunsOnTheGuiThreadInOrder) {
  std::vector<int> ran;
  bool allOnGui = true;
  EXPECT_TRUE(app->Shell().IsGuiThread());
  std::thread([&] {
    EXPECT_FALSE(app->Shell().IsGuiThread());
    for (int i = 1; i <= 3; ++i) {
      app->Shell().PostToGuiThread([&, i] {
        allOnGui = allOnGui && app->Shell().IsGuiThread();
        ran.push_back(i);
      });
    }
  }).join();
  EXPECT_TRUE(ran.empty());  // queued, not run by the posting thread
  Pump();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(allOnGui);
}

TEST(ShellServicesQueue, WorkStillQueuedWhenTheShellGoesIsDropped) {
  TestApplication();
  bool ran = false;
  {
    AppShell shell("/nowhere/bin", "/nowhere/");
    shell.PostToGuiThread([&] { ran = true; });
  }
  Pump();
  EXPECT_FALSE(ran);
}

TEST_F(ShellServicesTest, TheScreenImageShowsTheApplicationsWindowsInTheirPlaces) {
  QWidget probe;
  probe.setWindowFlags(Qt::FramelessWindowHint);
  probe.setStyleSheet("background: rgb(10, 200, 30)");
  probe.setAutoFillBackground(true);
  probe.setGeometry(300, 400, 40, 30);  // clear of the main window
  probe.show();
  Pump();
  QImage screen = app->Shell().GrabScreen();
  ASSERT_FALSE(screen.isNull());
  const QPoint inside = probe.geometry().center();
  EXPECT_EQ(QColor(screen.pixel(inside)), QColor(10, 200, 30));
  EXPECT_EQ(QColor(screen.pixel(probe.geometry().left() - 5, inside.y())), QColor(Qt::black));
}

TEST_F(ShellServicesTest, ThePaletteIsTheApplicationsAndTheHookFetchesTheStackTrace) {
  const QList<QRgb> palette = app->Shell().CreateAppPalette();
  ASSERT_EQ(palette.size(), 256);
  EXPECT_EQ(QColor(palette[12]), QColor(0, 0, 101));
  EXPECT_EQ(QColor(palette[238]), QColor(222, 222, 222));
  ClearCalls();
  app->Shell().ExecStackTraceHook();
  EXPECT_EQ(Calls(), "[('StackTrace',)]");
  EXPECT_EQ(app->DataModule().StackTraceText(), "no stack trace");
}

TEST_F(ShellServicesTest, AReleasedFormGoesOnceTheCurrentEventIsHandled) {
  auto* created = new TFormReadout(app->Shell(), &Main().Palette());
  QPointer<TFormReadout> form(created);
  ASSERT_TRUE(app->DataModule().Forms().Adopt(17, std::unique_ptr<FloatingForm>(created)));
  ASSERT_TRUE(app->DataModule().Forms().Release(17));
  EXPECT_EQ(app->DataModule().Forms().Form(17), nullptr);
  EXPECT_FALSE(form.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(ShellServicesTest, TheInstallationRootAndTheInstrumentSwitchReachTheMainWindow) {
  EXPECT_EQ(app->Shell().RootFolder(), root.ProgramFolder() + "/../");
  EXPECT_EQ(Main().InstallationRoot(), app->Shell().RootFolder());
  EXPECT_FALSE(Main().InstrumentMode());
}

}  // namespace
}  // namespace tavik::testing
