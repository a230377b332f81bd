#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <thread>
#include <vector>

#include "qt_app.h"
#include "widgets/gui_wake.h"
#include "win/window.h"

namespace tavik::ui {
namespace {

TEST(GuiWake, MessagesPostedFromAnotherThreadReachTheEventLoop) {
  testing::TestApp();
  InstallGuiWake();
  std::vector<int> handled;
  win::HWND window = win::CreateWindowHandle("gui wake test", [&](const win::MSG& msg) {
    handled.push_back(int(msg.wParam));
  });
  std::thread poster([window] {
    for (int i = 1; i <= 3; ++i) win::PostMessage(window, win::WM_USER, win::WPARAM(i), 0);
  });
  poster.join();
  EXPECT_TRUE(handled.empty());  // nothing runs before the loop does
  QDeadlineTimer deadline(10000);
  while (handled.size() < 3 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_EQ(handled, (std::vector<int>{1, 2, 3}));
  RemoveGuiWake();
  win::DestroyWindowHandle(window);
}

}  // namespace
}  // namespace tavik::ui
