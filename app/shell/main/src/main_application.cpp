#include "shell/main_application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "filebrowser/unit_file.h"
#include "forms/unit_input.h"
#include "graphs/unit_color.h"
#include "graphs/unit_time.h"
#include "graphs/unit_wave.h"
#include "graphs/unit_xytime.h"
#include "menu/unit_menu.h"
#include "readout/unit_readout.h"
#include "scripting/data_module_python.h"
#include "shell/app_modules.h"
#include "shell/app_shell.h"
#include "shell/automation_server.h"
#include "shell/close_signal.h"
#include "shell/install_root.h"
#include "shell/keystroke_sink.h"
#include "shell/main_window.h"
#include "shell/measexe.h"
#include "shell/measfile.h"
#include "shell/measmenu.h"
#include "shell/measreadout.h"
#include "shell/meastext.h"
#include "shell/single_instance.h"
#include "shell/view_modules.h"
#include "shell/unit_panel.h"
#include "tavik/locale_fix.h"
#include "text/unit_text.h"
#include "widgets/gui_wake.h"
#include "win/drives.h"

namespace tavik {
namespace {

// The documents folder becomes the current folder; without it the current
// folder stays.
void EnterDocumentsFolder() {
  if (std::optional<std::string> folder = win::MapDrivePath("C:\\My Documents")) {
    std::error_code ignored;
    std::filesystem::current_path(*folder, ignored);
  }
}

}  // namespace

MainApplication::MainApplication(const MainApplicationOptions& options) {
  FixLocaleFormats();
  EnterDocumentsFolder();
  const std::string root = InstallationRoot(options.programFolder);
  shell_ = std::make_unique<AppShell>(options.programFolder, root);
  ui::InstallGuiWake();
  InstallKeystrokeSink(*shell_);

  mainWindow_ = std::make_unique<TForm1>(*shell_);
  mainWindow_->SetInstrumentMode(HasInstrumentSwitch(options.arguments));
  mainWindow_->SetInstallationRoot(root);
  statusLine_ = std::make_unique<TFormInput>(*shell_);
  shell_->SetStatusLine(statusLine_.get());

  DataModuleOptions dataOptions;
  dataOptions.consoleOutput = options.consoleBuild;
  dataModule_ = std::make_unique<TDataModulePython>(*shell_, dataOptions);
  {
    PythonLock lock(*dataModule_);
    ApplicationModules modules;
    FillMeasexeWindowRows(modules.measexe);
    FillMeasMenuRows(modules.measMenu);
    FillMeasReadoutRows(modules.measReadout);
    FillMeasTextRows(modules.measText);
    FillMeasFileRows(modules.measFile);
    FillMeasColorRows(modules.measColor);
    FillMeasTimeRows(modules.measTime);
    FillMeasWaveRows(modules.measWave);
    FillMeasXyTimeRows(modules.measXyTime);
    RegisterApplicationModules(*dataModule_, modules);
  }
  // Another running instance offers the pipe already: this one runs without.
  automation_ = AutomationServer::Start(*dataModule_,
                                        AutomationServer::PipeName(options.consoleBuild ? "mzr400adbg" : "mzr400a"));
  if (automation_) {
    mainWindow_->SetAutomationObjectCounter([server = automation_.get()] { return server->LiveObjects(); });
  }

  panel_ = std::make_unique<TFormPanel>(*shell_, options.arguments);
  panelLux_ = std::make_unique<TFormPanelLUX>(*shell_, options.arguments);
  mainWindow_->SetFrontPanels(panel_.get(), panelLux_.get());

  const ui::LogicalPalette* palette = &mainWindow_->Palette();
  menu_ = std::make_unique<TFormMenu>(*shell_, statusLine_.get());
  dataModule_->Forms().SetMenuForm(menu_.get());
  view_ = std::make_unique<TFormView>(*shell_, palette);
  text_ = std::make_unique<TFormText>(*shell_, palette);
  color_ = std::make_unique<TFormColor>(*shell_, palette);
  time_ = std::make_unique<TFormTime>(*shell_, palette);
  wave_ = std::make_unique<TFormWave>(*shell_, palette);
  readout_ = std::make_unique<TFormReadout>(*shell_, palette);
  file_ = std::make_unique<TFormFile>(*shell_);
  xyTime_ = std::make_unique<TFormXyTime>(*shell_, palette);
}

MainApplication::~MainApplication() {
  mainWindow_->SetAutomationObjectCounter(nullptr);
  automation_.reset();
  dataModule_.reset();
  xyTime_.reset();
  file_.reset();
  readout_.reset();
  wave_.reset();
  time_.reset();
  color_.reset();
  text_.reset();
  view_.reset();
  menu_.reset();
  mainWindow_->SetFrontPanels(nullptr, nullptr);
  panelLux_.reset();
  panel_.reset();
  statusLine_.reset();
  shell_->SetStatusLine(nullptr);
  mainWindow_.reset();
  RemoveKeystrokeSink();
  ui::RemoveGuiWake();
}

void MainApplication::RunStartupScript() { dataModule_->RunStartupScript("StartUp()"); }

int RunMainProgram(int argc, char** argv, bool consoleBuild) {
  setenv("KMP_DUPLICATE_LIB_OK", "TRUE", 1);
  std::unique_ptr<SingleInstance> instance = SingleInstance::Acquire();
  if (!instance) return 0;

  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  MainApplicationOptions options;
  options.consoleBuild = consoleBuild;
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  options.programFolder = QCoreApplication::applicationDirPath().toStdString();
  try {
    MainApplication main(options);
    CloseSignal closeSignal(main.MainWindow());
    main.RunStartupScript();
    application.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "The application cannot start: %s\n", error.what());
    return 1;
  }
  return 0;
}

}  // namespace tavik
