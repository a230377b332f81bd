#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

#include "ftdi/d2xx.h"
#include "relay_build_settings.h"
#include "relay_frame.h"
#include "relay_program.h"
#include "widgets/gui_wake.h"

namespace {

// A message box on the GUI thread, from whichever thread asks; the text
// also goes to the error output for a relay that runs without a desktop.
void ShowMessageBox(const std::string& text) {
  std::fprintf(stderr, "TarnwickUsbServer: %s\n", text.c_str());
  std::fflush(stderr);
  auto show = [text] { QMessageBox::critical(nullptr, "TarnwickUsbServer", QString::fromLatin1(text.c_str())); };
  QApplication* app = qApp;
  if (QThread::currentThread() == app->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const tarnwick::RelaySwitches switches = tarnwick::ParseSwitches(arguments);

  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  tavik::ui::InstallGuiWake();
  ftdi::FT_SetVIDPID(tarnwick::kAdapterDeviceId >> 16, tarnwick::kAdapterDeviceId & 0xFFFF);

  tarnwick::RelayProgram program(switches, ShowMessageBox);
  int result = 0;
  {
    tarnwick::RelayFrame frame(program);
    if (!program.Start(frame.Handle())) {
      frame.hide();
      ShowMessageBox(tarnwick::kStartFailureText);
      result = 1;
    } else {
      result = app.exec();
    }
  }
  tavik::ui::RemoveGuiWake();
  return result;
}
