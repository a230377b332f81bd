// Hosts one base view form for a script written by a test: the folder given
// as the only argument holds "probe.py", whose object "view" the form is bound
// to. The form's notes are drawn, the form is activated and rendered to
// "form.png", inverted and rendered to "inverted.png"; the message line's
// error text goes to "errors.txt".

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

#include "canvas_test_module.h"
#include "fake_shell.h"
#include "forms/unit_view.h"
#include "scripting/data_module_python.h"
#include "widgets/app_palette.h"

using namespace tavik;

namespace {

bool Render(ui::TForm& form, const std::string& path) {
  QImage shot(form.size(), QImage::Format_RGB32);
  form.render(&shot);
  return shot.save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: view_form_host <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::string folder = argv[1];
  testing::FakeShell shell;
  shell.programFolder = folder;
  shell.rootFolder = folder + "/";
  TDataModulePython module(shell);
  {
    PythonLock lock(module);
    module.Engine().SetModulePath({folder});
    testing::AddCanvasTestModule(module.Engine());
    module.Engine().ExecStrings({"import sys", "sys.dont_write_bytecode = True", "import probe"});
  }
  ui::LogicalPalette palette = ui::CreateAppPalette();
  bool ok = true;
  {
    TFormView form(shell, &palette);
    form.SetTag(6);
    ok &= form.Bind("probe.view") == 0;
    form.SetNotesPixelAlign(1, "Left", 40);
    form.FormActivate();
    form.show();
    ok &= Render(form, folder + "/form.png");
    form.InvertColor(true);
    ok &= Render(form, folder + "/inverted.png");
    ok &= form.Unbind() == 0;
    form.DrawNotes(1);  // unbound: the script hears nothing more
  }
  std::ofstream(folder + "/errors.txt") << shell.Read(shell.errorText);
  {
    PythonLock lock(module);
    module.Engine().ExecStrings({"probe.finish()"});
  }
  return ok ? 0 : 1;
}
