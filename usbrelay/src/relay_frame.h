#pragma once

#include <QWidget>

#include "relay_program.h"

class QListWidget;

namespace tarnwick {

// The main window "TarnwickUsbServer": a list of the shown log lines, hidden
// unless the v switch was given. Its window handle receives the messages the
// relay's threads post.
class RelayFrame : public QWidget, public LogView {
 public:
  explicit RelayFrame(RelayProgram& program);
  ~RelayFrame() override;

  win::HWND Handle() const { return handle_; }
  void AppendLine(const std::string& text) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnMessage(const win::MSG& message);
  void Finish();

  RelayProgram& program_;
  QListWidget* list_;
  win::HWND handle_ = 0;
  bool closed_ = false;
};

}  // namespace tarnwick
