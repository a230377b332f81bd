#include "widgets/gui_wake.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <memory>

#include "win/window.h"

namespace tavik::ui {

void InstallGuiWake() {
  // One queued run at a time is enough: it drains everything posted before it
  // starts, and a post during the run queues the next one.
  auto queued = std::make_shared<std::atomic<bool>>(false);
  win::SetWakeCallback([queued] {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || queued->exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [queued] {
          queued->store(false);
          win::DispatchMessages();
        },
        Qt::QueuedConnection);
  });
}

void RemoveGuiWake() { win::SetWakeCallback({}); }

}  // namespace tavik::ui
