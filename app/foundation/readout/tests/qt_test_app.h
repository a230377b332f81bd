#pragma once

#include <QApplication>

namespace tavik::testing {

// The application object lives until the process ends and is never
// destroyed: input events create devices that Qt's own exit handlers tear
// down, and an application destroyed among them crashes the exit.
inline QApplication& ReadoutTestApp() {
  static int argc = 1;
  static char name[] = "readout_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tavik::testing
