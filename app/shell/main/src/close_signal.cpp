#include "shell/close_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <stdexcept>

namespace tavik {
namespace {

// The write end of the pipe of the installed instance.
volatile sig_atomic_t writeEnd = -1;

void OnTerminate(int) {
  const int saved = errno;
  const char byte = 1;
  if (writeEnd >= 0) [[maybe_unused]] ssize_t ignored = write(writeEnd, &byte, 1);
  errno = saved;
}

}  // namespace

CloseSignal::CloseSignal(QWidget& mainWindow) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the close signal");
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, &mainWindow, [this, &mainWindow] {
    char bytes[16];
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    mainWindow.close();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previous_);
}

CloseSignal::~CloseSignal() {
  sigaction(SIGTERM, &previous_, nullptr);
  writeEnd = -1;
  notifier_.reset();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace tavik
