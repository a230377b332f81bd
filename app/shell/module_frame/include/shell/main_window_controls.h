#pragma once

// What the application modules change on the main window besides the
// services every shell offers: the product texts, the optional behaviours,
// the progress bars, the status word, the busy and panel-lock flags, its
// size and the file dialogs it owns. The application shell offers it; the
// modules find it on the data module's shell.

#include <cstdint>
#include <optional>
#include <string>

#include "scripting/data_module_python.h"

namespace tavik {

enum class FileDialogKind { Open, Save };

class MainWindowControls {
 public:
  virtual ~MainWindowControls() = default;

  // The caption (also the key by which other threads find the main window)
  // and the product label's text.
  virtual void SetProductTexts(const std::string& caption, const std::string& label) = 0;
  virtual void SetLuxMode(bool on) = 0;
  virtual void SetLuxFrontPanel(bool on) = 0;
  virtual void SetKeyboardEventMode(bool on) = 0;
  virtual void SetThermometry(bool on) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual bool PanelLock() const = 0;

  virtual bool InstrumentMode() const = 0;
  // Ends with a backslash.
  virtual std::string InstallationRoot() const = 0;

  // Bar 1 is the acquisition bar, bar 2 the analysis bar; the window clamps
  // the percent.
  virtual void SetProgress(int bar, int32_t percent, bool force, const std::string& text) = 0;
  virtual void UpdateStatusWord(uint16_t status) = 0;
  // Takes the width, and the height when given, keeping its place.
  virtual void ResizeMainWindow(int width, std::optional<int> height) = 0;

  // Shows the file dialog modally with a filter "<description>|<patterns>"
  // and a proposed file name; the chosen path, or nothing when cancelled.
  virtual std::optional<std::string> RunFileDialog(FileDialogKind kind, const std::string& filter,
                                                   const std::string& fileName) = 0;
};

// The main window of the data module's shell; null when the shell has none.
inline MainWindowControls* MainWindowControlsOf(TDataModulePython& dataModule) {
  return dynamic_cast<MainWindowControls*>(&dataModule.Shell());
}

}  // namespace tavik
