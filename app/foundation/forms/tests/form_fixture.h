#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "canvas_test_module.h"
#include "data_module_fixture.h"
#include "test_application.h"
#include "widgets/app_palette.h"

namespace tavik::testing {

// A shell whose main window can be moved.
class PlacedShell : public FakeShell {
 public:
  MainWindowOrigin MainWindowPlacement() const override { return origin; }
  MainWindowOrigin origin;
};

// A data module with the test scripts, an application object and the
// "canvastest" module.
class FormTest : public DataModuleTest {
 protected:
  void SetUp() override {
    TestApplication();
    DataModuleTest::SetUp();
    PythonLock lock(*module);
    AddCanvasTestModule(module->Engine());
    module->Engine().ExecStrings({"import canvastest"});
  }

  // Generated functions of one test never reach the next.
  void TearDown() override {
    Exec({"for name in [n for n in globals() if n.startswith('View')]:", "  del globals()[name]"});
    DataModuleTest::TearDown();
  }

  ui::LogicalPalette palette = ui::CreateAppPalette();
};

}  // namespace tavik::testing
