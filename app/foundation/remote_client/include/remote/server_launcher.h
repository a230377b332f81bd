#pragma once

// Starts the remote-control server "scpihost" as a separate process on a
// launcher thread that waits for its end, and kills it on request.

#include <chrono>
#include <memory>
#include <string>

namespace tavik::remote {

class ServerLauncher {
 public:
  static constexpr int kVirtualMode = 2;

  // folder: the folder of "scpihost", also its working folder.
  explicit ServerLauncher(std::string folder);
  // Waits at most 5 s for the launcher thread; a server still running then
  // is left running and the thread detached.
  ~ServerLauncher();
  ServerLauncher(const ServerLauncher&) = delete;
  ServerLauncher& operator=(const ServerLauncher&) = delete;

  // Stores the address and mode; starts a server unless one is starting or
  // running. Never blocks on a running server.
  void Start(int address, int mode);
  // Kills the running server; the launcher then sees it end.
  void Terminate();
  // True while a started server process exists.
  bool Running() const;
  // Waits until no launch is starting or running; false when the time ran out.
  bool WaitIdle(std::chrono::milliseconds limit);

  int Address() const;
  int Mode() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavik::remote
