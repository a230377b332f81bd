#pragma once

#include <QApplication>

namespace tavik::testing {

// The one QApplication of a test program, made on first use. It is never
// destroyed: mouse and cursor events create input devices that Qt's own exit
// handlers tear down, and an application destroyed among them crashes the
// exit.
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "tavik_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

}  // namespace tavik::testing
