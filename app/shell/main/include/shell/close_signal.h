#pragma once

// The close request the system sends a program: SIGTERM asks the main
// window to close, as its close button does (a refused close leaves the
// program running). The signal only writes a byte to a pipe; the close
// itself runs on the GUI thread.

#include <signal.h>

#include <memory>

class QSocketNotifier;
class QWidget;

namespace tavik {

class CloseSignal {
 public:
  // Installs the handler; the previous one comes back with the destructor.
  // One instance at a time.
  explicit CloseSignal(QWidget& mainWindow);
  ~CloseSignal();
  CloseSignal(const CloseSignal&) = delete;
  CloseSignal& operator=(const CloseSignal&) = delete;

 private:
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_ {};
};

}  // namespace tavik
