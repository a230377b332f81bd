// Hosts measWave for a script written by a test: the folder given as the
// only argument holds "probe.py", which drives a view through measWave when
// imported. The view in slot 6 is then rendered to "view.png", the message
// line's error text goes to "errors.txt" and probe.finish() runs.

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

#include "fake_shell.h"
#include "graphs/unit_wave.h"
#include "scripting/data_module_python.h"
#include "shell/app_module.h"
#include "shell/module_constants.h"
#include "shell/module_rows.h"
#include "shell/view_modules.h"

using namespace tavik;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: meas_wave_host <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  const std::string folder = argv[1];
  testing::FakeShell shell;
  shell.programFolder = folder;
  shell.rootFolder = folder + "/";
  TDataModulePython module(shell);
  ModuleRows rows("measWave");
  FillMeasWaveRows(rows);
  {
    PythonLock lock(module);
    RegisterAppModule(module, {"measWave", rows.MethodTable(), WaveReasonConstants()});
    module.Engine().SetModulePath({folder});
    module.Engine().ExecStrings({"import sys", "sys.dont_write_bytecode = True", "import probe"});
  }
  bool ok = false;
  if (auto* view = module.Forms().FormAs<TFormWave>(6)) {
    QImage shot(view->size(), QImage::Format_RGB32);
    view->render(&shot);
    ok = shot.save(QString::fromStdString(folder + "/view.png"), "PNG");
  }
  std::ofstream(folder + "/errors.txt") << shell.Read(shell.errorText);
  {
    PythonLock lock(module);
    module.Engine().ExecStrings({"probe.finish()"});
  }
  module.Forms().Clear();
  return ok ? 0 : 1;
}
