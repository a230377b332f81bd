#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/export.h"
#include "win/types.h"

namespace win {

// A program started by this process. Started with an argument vector and
// never through a shell; only standard input, output and error are inherited.
class WIN_API Process {
 public:
  // Starts the program (a path, or a bare name looked up on PATH) with the
  // arguments after the program name, in the working folder ("" keeps this
  // process's). nullptr on failure (LastProcessError says why).
  static std::unique_ptr<Process> Start(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& workingFolder = "");

  // Leaves a running program running; collects an ended one.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int Id() const { return pid_; }

  // WAIT_OBJECT_0 once the program has ended, WAIT_TIMEOUT when it still runs
  // after timeoutMs (INFINITE: no limit), WAIT_FAILED on error.
  DWORD Wait(DWORD timeoutMs);

  // The exit code once the program has ended (128 + the signal number when a
  // signal ended it); none while it runs.
  std::optional<int> ExitCode();

  // Ends the program at once; false when it had ended already.
  bool Kill();

 private:
  Process(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  bool Collect(bool block);

  int pid_;
  int pidfd_;
  std::optional<int> exitCode_;
};

// Why the last Start on this thread failed.
WIN_API std::string LastProcessError();

}  // namespace win
