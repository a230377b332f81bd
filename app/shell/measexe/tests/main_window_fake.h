#pragma once

// A fake shell that also stands for the main window the modules change, and
// a fixture with measexe, measMenu and any further module a test fills
// registered on a data module over it.

#include <QApplication>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "data_module_fixture.h"
#include "shell/app_modules.h"
#include "shell/main_window_controls.h"
#include "shell/measexe.h"
#include "shell/measmenu.h"
#include "test_application.h"
#include "win/window.h"

namespace tavik::testing {

class FakeMainWindow : public FakeShell, public MainWindowControls {
 public:
  FloatingForm* StatusLineForm() override { return entryLine ? entryLine : FakeShell::StatusLineForm(); }

  void SetProductTexts(const std::string& caption, const std::string& label) override {
    this->caption = caption;
    productLabel = label;
  }
  void SetLuxMode(bool on) override { luxMode = on; }
  void SetLuxFrontPanel(bool on) override { luxFrontPanel = on; }
  void SetKeyboardEventMode(bool on) override { keyboardEvents = on; }
  void SetThermometry(bool on) override { thermometry = on; }
  void SetBusy(bool on) override { busy = on; }
  bool PanelLock() const override { return panelLock; }
  bool InstrumentMode() const override { return instrumentMode; }
  std::string InstallationRoot() const override { return "C:\\Tavik\\"; }
  void SetProgress(int bar, int32_t percent, bool force, const std::string& text) override {
    progress.emplace_back(bar, percent, force, text);
  }
  void UpdateStatusWord(uint16_t status) override { statusWords.push_back(status); }
  void ResizeMainWindow(int width, std::optional<int> height) override { resizes.emplace_back(width, height); }
  std::optional<std::string> RunFileDialog(FileDialogKind kind, const std::string& filter,
                                           const std::string& fileName) override {
    dialogs.emplace_back(kind, filter, fileName);
    return dialogAnswer;
  }

  FloatingForm* entryLine = nullptr;
  std::string caption = "unset";
  std::string productLabel = "unset";
  bool luxMode = false;
  bool luxFrontPanel = false;
  bool keyboardEvents = true;
  bool thermometry = true;
  bool busy = false;
  bool instrumentMode = false;
  std::vector<std::tuple<int, int32_t, bool, std::string>> progress;
  std::vector<uint16_t> statusWords;
  std::vector<std::pair<int, std::optional<int>>> resizes;
  std::vector<std::tuple<FileDialogKind, std::string, std::string>> dialogs;
  std::optional<std::string> dialogAnswer;
};

// One message taken off the main window's queue.
struct QueuedMessage {
  win::UINT message;
  int eventClass;
  int value;
  bool operator==(const QueuedMessage&) const = default;
};

class ModuleTest : public DataModuleTestWith<FakeMainWindow> {
 protected:
  void SetUp() override {
    TestApplication();
    DataModuleTestWith<FakeMainWindow>::SetUp();
    FillMeasexeWindowRows(modules.measexe);
    FillMeasMenuRows(modules.measMenu);
    FillMoreRows(modules);
    PythonLock lock(*module);
    RegisterApplicationModules(*module, modules);
    module->Engine().ExecStrings({"import measexe, measMenu"});
    TakeQueued();
  }
  void TearDown() override {
    Exec({"import sys", "for name in ('measexe', 'measMenu', 'measReadout', 'measText', 'measColor', 'measTime',"
          " 'measWave', 'measFile', 'measXyTime'):",
          "    sys.modules.pop(name, None)", "    globals().pop(name, None)"});
    module->Forms().Clear();
    DataModuleTestWith<FakeMainWindow>::TearDown();
  }

  // The module's functions are the table in its order, each documented by
  // its own name, and a call with the wrong arguments raises TypeError
  // naming the function.
  void ExpectMethodTable(const std::string& name, const std::string& functions, const std::string& badCall,
                         const std::string& function) {
    EXPECT_EQ(Eval("[n for n in vars(" + name + ") if callable(getattr(" + name + ", n)) and n != 'error']"),
              functions);
    EXPECT_EQ(Eval("all(getattr(" + name + ", n).__doc__ == n for n in " + functions + ")"), "True");
    const std::string error = Eval(name + "." + badCall);
    EXPECT_NE(error.find("TypeError"), std::string::npos) << error;
    EXPECT_NE(error.find(function), std::string::npos) << error;
  }

  // A test of another module fills its rows here.
  virtual void FillMoreRows(ApplicationModules&) {}

  // Every message queued for the main window, oldest first, taken off.
  std::vector<QueuedMessage> TakeQueued() {
    std::vector<QueuedMessage> taken;
    win::MSG msg;
    while (win::PeekMessage(msg)) taken.push_back({msg.message, int(msg.wParam), int(msg.lParam)});
    return taken;
  }

  ApplicationModules modules;
};

}  // namespace tavik::testing
