#include "win/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "deadline.h"

extern char** environ;

namespace win {
namespace {

thread_local std::string processError;

int PidFdOpen(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Signals whose handling the new program should find at its default even when
// this process ignores or catches them (Python ignores SIGPIPE, for one).
void DefaultSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM}) {
    sigaddset(&set, sig);
  }
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string LastProcessError() { return processError; }

std::unique_ptr<Process> Process::Start(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& workingFolder) {
  if (program.empty()) {
    processError = "no program given";
    return nullptr;
  }
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  DefaultSignals(defaults);
  posix_spawnattr_setsigmask(&attr, &noSignals);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  bool searchPath = program.find('/') == std::string::npos;
  int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                      : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    processError = "cannot start \"" + program + "\"" +
                   (workingFolder.empty() ? "" : " in \"" + workingFolder + "\"") + ": " +
                   std::strerror(rc);
    return nullptr;
  }
  int pidfd = PidFdOpen(pid);
  if (pidfd < 0) {
    processError = "cannot watch \"" + program + "\": " + std::strerror(errno);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::unique_ptr<Process>(new Process(pid, pidfd));
}

Process::~Process() {
  Collect(false);
  close(pidfd_);
}

bool Process::Collect(bool block) {
  if (exitCode_) return true;
  int status = 0;
  pid_t rc = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (rc != pid_) return false;
  exitCode_ = ExitCodeOf(status);
  return true;
}

DWORD Process::Wait(DWORD timeoutMs) {
  if (exitCode_) return WAIT_OBJECT_0;
  detail::Deadline deadline = detail::Deadline::After(timeoutMs);
  while (true) {
    pollfd p{pidfd_, POLLIN, 0};
    int rc = poll(&p, 1, deadline.KernelTimed() ? deadline.RemainingMs() : 0);
    if (rc > 0) return Collect(true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    if (rc < 0 && errno != EINTR) return WAIT_FAILED;
    if (deadline.Passed()) return WAIT_TIMEOUT;
    if (!deadline.KernelTimed()) deadline.PassSlice();
  }
}

std::optional<int> Process::ExitCode() {
  Collect(false);
  return exitCode_;
}

bool Process::Kill() {
  if (Collect(false)) return false;
  return syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
}

}  // namespace win
