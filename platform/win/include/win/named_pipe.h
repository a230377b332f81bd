#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

// Named pipes of this machine ("\\.\pipe\usbctl"; the prefix and the name in
// any case) as Unix-domain stream sockets of mode 0600 in this user's
// runtime folder (win/runtime_folder.h), named after the pipe's name under
// this user's id and TAVIK_OBJECT_PREFIX: only this user reaches them.
// Calls that fail leave the reason as the thread's last error
// (win/last_error.h).

// The socket path of a pipe name; "" with the reason in why when the name is
// no local pipe name or the path would be too long.
WIN_API std::string NamedPipePath(const std::string& pipeName, std::string& why);

// One connected end of a pipe: a server's instance with its client, or the
// client's end. Bytes, not messages: a read returns what has come so far.
class WIN_API NamedPipe {
 public:
  // Connects to the pipe, trying again while no server offers it until
  // timeoutMs have passed on the replaceable clock (0: try once; INFINITE:
  // no limit). nullptr on failure: ERROR_INVALID_NAME for a bad name,
  // ERROR_SEM_TIMEOUT when no server came in time.
  static std::unique_ptr<NamedPipe> Connect(const std::string& pipeName, DWORD timeoutMs);

  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  // Writes all bytes of the text; false when the other end has closed
  // (ERROR_NO_DATA) or the write failed. written tells how many went out.
  bool Write(const void* data, size_t size, size_t& written);

  // Waits until bytes come and reads at most size of them. A read of zero
  // bytes is the other end's close: false with got 0 and ERROR_BROKEN_PIPE.
  bool Read(void* buffer, size_t size, size_t& got);

  // Ends the connection in both directions: a read blocked in another
  // thread returns as after the other end's close. Safe from any thread.
  void Disconnect();

 private:
  friend class NamedPipeServer;
  explicit NamedPipe(int fd) : fd_(fd) {}
  int fd_;
};

// Waits until a server offers the pipe, at most timeoutMs on the replaceable
// clock (INFINITE: no limit), as WaitNamedPipe does; false after the time
// (ERROR_SEM_TIMEOUT) or for a bad name (ERROR_INVALID_NAME). Connecting
// can still fail when the server goes away in between.
WIN_API bool WaitNamedPipe(const std::string& pipeName, DWORD timeoutMs);

// The server side of a pipe: creates it and hands out one connected
// instance for each client that comes.
class WIN_API NamedPipeServer {
 public:
  // Creates the pipe. A socket left by a server that ended is replaced; a
  // pipe that another live server offers is refused (ERROR_PIPE_BUSY).
  static std::unique_ptr<NamedPipeServer> Create(const std::string& pipeName);

  // Removes the pipe; connected instances stay connected.
  ~NamedPipeServer();
  NamedPipeServer(const NamedPipeServer&) = delete;
  NamedPipeServer& operator=(const NamedPipeServer&) = delete;

  const std::string& SocketPath() const { return path_; }

  // The next client's instance, waiting at most timeoutMs (INFINITE: until
  // a client comes or Stop). nullptr when none came in time
  // (ERROR_SEM_TIMEOUT) or after Stop (ERROR_OPERATION_ABORTED).
  std::unique_ptr<NamedPipe> Accept(DWORD timeoutMs);

  // Ends every Accept, waiting or to come. Safe from any thread.
  void Stop();

 private:
  NamedPipeServer(int listenFd, int stopFd, std::string path, unsigned long inode)
      : listenFd_(listenFd), stopFd_(stopFd), path_(std::move(path)), inode_(inode) {}

  int listenFd_;
  int stopFd_;
  std::string path_;
  unsigned long inode_;  // of the socket file this server made
};

}  // namespace win
