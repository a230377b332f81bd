#pragma once

#include <QApplication>

namespace tavik::ui::testing {

// The process's application object, made on first use (offscreen in tests).
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "widgets_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace tavik::ui::testing
