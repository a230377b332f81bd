#pragma once

#include <QApplication>

namespace tavik::testing {

inline QApplication& ReadoutTestApp() {
  static int argc = 1;
  static char name[] = "readout_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace tavik::testing
