#pragma once

// The application's automation server: the pipe "InternalCommand" followed by
// the build's name. Each connection is one InternalCommand object; its
// requests read (code 1, GetMenuValue) and set (code 2, SetMenuValue) values
// of the soft-key menu on the GUI thread.
//
// Frames are little-endian: an int32 length, then that many payload bytes.
// A request's payload is the int32 code, then the name and, for code 2, the
// value, each an int32 length and Latin-1 bytes. A reply's payload is the
// int32 error code, then the value the same way. Without a menu form the
// error code is -200 and the value empty.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "scripting/data_module_python.h"
#include "win/named_pipe.h"

namespace tavik {

class AutomationServer {
 public:
  static constexpr int kGetMenuValue = 1;
  static constexpr int kSetMenuValue = 2;
  static constexpr int kNoMenuForm = -200;

  // The pipe name of a build ("mzr400a" or "mzr400adbg").
  static std::string PipeName(const std::string& buildName);

  // Offers the pipe; null when it cannot be created (another instance offers it).
  static std::unique_ptr<AutomationServer> Start(TDataModulePython& module, const std::string& pipeName);
  // Stops accepting, ends every connection and waits for their threads.
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  // The live objects: connected clients. A connection no longer counts by
  // the time its client sees the server's end of it.
  int LiveObjects() const { return live_.load(); }

 private:
  AutomationServer(TDataModulePython& module, std::unique_ptr<win::NamedPipeServer> server);
  void AcceptLoop();
  void Serve(win::NamedPipe& pipe);
  // The reply payload of one request payload; false for a malformed request.
  bool Answer(const std::string& request, std::string& reply);

  TDataModulePython& module_;
  std::unique_ptr<win::NamedPipeServer> server_;
  std::atomic<int> live_{0};
  struct Connection {
    std::shared_ptr<win::NamedPipe> pipe;
    std::thread thread;
    bool ended = false;
  };
  // Joins the threads of connections that have ended.
  void CollectEnded();

  std::mutex mutex_;  // guards the connections
  std::list<Connection> connections_;
  std::thread acceptThread_;
};

}  // namespace tavik
