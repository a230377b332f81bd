// The main window as the application modules change it.

#include <QFileDialog>

#include "shell/app_shell.h"
#include "shell/main_window.h"
#include "widgets/latin1.h"

namespace tavik {
namespace {

// A filter "<description>|<patterns>" as Qt writes it: the description with
// the patterns inside its brackets separated by blanks.
QString QtFilter(const std::string& filter) {
  std::string description = filter.substr(0, filter.find('|'));
  for (char& c : description)
    if (c == ';') c = ' ';
  return ui::FromLatin1(description);
}

}  // namespace

void AppShell::SetProductTexts(const std::string& caption, const std::string& label) {
  if (!mainWindow_) return;
  mainWindow_->setWindowTitle(ui::FromLatin1(caption));
  win::SetWindowText(mainWindow_->Handle(), caption);
  mainWindow_->LabelProduct->SetCaption(label);
}

void AppShell::SetLuxMode(bool on) {
  if (mainWindow_) mainWindow_->SetLuxMode(on);
}

void AppShell::SetLuxFrontPanel(bool on) {
  if (mainWindow_) mainWindow_->SetLuxFrontPanel(on);
}

void AppShell::SetKeyboardEventMode(bool on) {
  if (mainWindow_) mainWindow_->SetKeyboardEventMode(on);
}

void AppShell::SetThermometry(bool on) {
  if (mainWindow_) mainWindow_->SetThermometry(on);
}

void AppShell::SetBusy(bool busy) {
  if (mainWindow_) mainWindow_->SetBusy(busy);
}

bool AppShell::InstrumentMode() const { return mainWindow_ && mainWindow_->InstrumentMode(); }

std::string AppShell::InstallationRoot() const { return mainWindow_ ? mainWindow_->InstallationRoot() : rootFolder_; }

void AppShell::SetProgress(int bar, int32_t percent, bool force, const std::string& text) {
  if (!mainWindow_) return;
  if (bar == 1)
    mainWindow_->SetAcquisitionProgress(percent, force, text);
  else
    mainWindow_->SetAnalysisProgress(percent, force, text);
}

void AppShell::UpdateStatusWord(uint16_t status) {
  if (mainWindow_) mainWindow_->UpdateStatusWord(status);
}

void AppShell::ResizeMainWindow(int width, std::optional<int> height) {
  if (!mainWindow_) return;
  mainWindow_->SetBounds(mainWindow_->Left(), mainWindow_->Top(), width, height.value_or(mainWindow_->Height()));
}

std::optional<std::string> AppShell::RunFileDialog(FileDialogKind kind, const std::string& filter,
                                                   const std::string& fileName) {
  QFileDialog dialog(mainWindow_, QString(), QString(), QtFilter(filter));
  dialog.setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.selectFile(ui::FromLatin1(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ui::ToLatin1(dialog.selectedFiles().first());
}

}  // namespace tavik
