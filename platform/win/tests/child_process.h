#pragma once

// Forked helper processes for the tests of objects shared between processes.

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace wintest {

// A name no other test process uses.
inline std::string UniqueName(const std::string& what) {
  return "wintest-" + std::to_string(getpid()) + "-" + what;
}

inline bool HostObjectExists(const std::string& hostName, mode_t* mode = nullptr) {
  struct stat st{};
  if (stat(("/dev/shm" + hostName).c_str(), &st) != 0) return false;
  if (mode) *mode = st.st_mode & 0777;
  return true;
}

// One byte at a time from child to parent or back, with bounded waits.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  void Send(char c) { (void)!write(fds_[1], &c, 1); }
  // The next byte, or 0 when none came within the time.
  char Receive(int timeoutMs = 10000) {
    pollfd p{fds_[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, timeoutMs) == 1 && read(fds_[0], &c, 1) == 1) return c;
    return 0;
  }

 private:
  int fds_[2];
};

// Runs the body in a forked child that ends with the body's result.
inline pid_t StartChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The child's exit code, 128 + signal when a signal ended it, -1 on error.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

inline int RunInChild(const std::function<int()>& body) { return WaitChild(StartChild(body)); }

// Ends the calling (child) process the hard way, releasing nothing.
[[noreturn]] inline void KillSelf() {
  raise(SIGKILL);
  _exit(99);
}

}  // namespace wintest
