#pragma once

// The start of the main application: the windows and the scripting data
// module in their fixed order, the start-up script, the message loop.

#include <memory>
#include <string>
#include <vector>

namespace tavik {

class AppShell;
class AutomationServer;
class TDataModulePython;
class TForm1;
class TFormInput;
class TFormColor;
class TFormFile;
class TFormMenu;
class TFormPanel;
class TFormPanelLUX;
class TFormReadout;
class TFormText;
class TFormTime;
class TFormView;
class TFormWave;
class TFormXyTime;

struct MainApplicationOptions {
  // The console build: script output and error texts on the console.
  bool consoleBuild = false;
  std::vector<std::string> arguments;  // the command line after the program name
  std::string programFolder;
};

// The application from the creation of its main window to its end. Needs a
// QApplication; made and destroyed on its thread.
class MainApplication {
 public:
  // Prepares the process (number formats, current folder "C:\My Documents"
  // through the drive mapping, installation root, instrument mode) and
  // creates, in this order, the main window, the status and entry line, the
  // data module with the nine modules, the two front panels (hidden unless
  // "/p" shows them), and one hidden instance of each form kind (the menu
  // form becomes the data module's menu form). Installs the keystroke sink
  // of the front panel's keys while no main window takes them. Throws
  // pyengine::EngineError when the interpreter or a module cannot start.
  explicit MainApplication(const MainApplicationOptions& options);
  // Shuts the scripts down with the data module, then frees the windows.
  ~MainApplication();
  MainApplication(const MainApplication&) = delete;
  MainApplication& operator=(const MainApplication&) = delete;

  // Runs "StartUp()" of the scripts, which also shows the main window.
  void RunStartupScript();

  AppShell& Shell() { return *shell_; }
  TForm1& MainWindow() { return *mainWindow_; }
  TFormInput& StatusLine() { return *statusLine_; }
  TDataModulePython& DataModule() { return *dataModule_; }
  TFormPanel& FrontPanel() { return *panel_; }
  TFormPanelLUX& FrontPanelLux() { return *panelLux_; }

 private:
  std::unique_ptr<AppShell> shell_;
  std::unique_ptr<TForm1> mainWindow_;
  std::unique_ptr<TFormInput> statusLine_;
  std::unique_ptr<TDataModulePython> dataModule_;
  std::unique_ptr<AutomationServer> automation_;
  std::unique_ptr<TFormPanel> panel_;
  std::unique_ptr<TFormPanelLUX> panelLux_;
  std::unique_ptr<TFormMenu> menu_;
  std::unique_ptr<TFormView> view_;
  std::unique_ptr<TFormText> text_;
  std::unique_ptr<TFormColor> color_;
  std::unique_ptr<TFormTime> time_;
  std::unique_ptr<TFormWave> wave_;
  std::unique_ptr<TFormReadout> readout_;
  std::unique_ptr<TFormFile> file_;
  std::unique_ptr<TFormXyTime> xyTime_;
};

// The whole program: KMP_DUPLICATE_LIB_OK, the single-instance mutex (a
// second start ends at once with status 0 and no window), the application,
// the start-up script and the message loop until the main window closes.
int RunMainProgram(int argc, char** argv, bool consoleBuild);

}  // namespace tavik
