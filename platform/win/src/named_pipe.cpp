#include "win/named_pipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "futex.h"
#include "text_case.h"
#include "win/clock.h"
#include "win/last_error.h"
#include "win/runtime_folder.h"
#include "win/unix_socket.h"

namespace win {
namespace {

constexpr const char* kLocalPipePrefix = "\\\\.\\pipe\\";
constexpr DWORD kRetryMs = 10;  // between looks for a server that is not there yet
constexpr int kBacklog = 16;
constexpr unsigned long kListeningFlag = 0x10000;  // __SO_ACCEPTCON in /proc/net/unix

// The path of the pipe, or "" with ERROR_INVALID_NAME as the last error.
std::string PathOrFail(const std::string& pipeName) {
  std::string why;
  std::string path = NamedPipePath(pipeName, why);
  if (path.empty()) SetLastError(ERROR_INVALID_NAME);
  return path;
}

// True when a socket listens at the path. The kernel's table of Unix
// sockets tells it without connecting, so a server never sees a probe as a
// client; where the table cannot be read, a socket file at the path counts.
bool ServerListens(const std::string& path) {
  std::ifstream table("/proc/net/unix");
  if (!table) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, inode, socketPath;
    if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode)) continue;
    std::getline(fields >> std::ws, socketPath);
    if (socketPath == path && (std::strtoul(flags.c_str(), nullptr, 16) & kListeningFlag) != 0) return true;
  }
  return false;
}

enum class Attempt { Done, Retry, Failed };

// Makes attempts until one is done or fails, or timeoutMs have passed on
// the replaceable clock; the last error says why it ended without success.
bool RetryUntil(DWORD timeoutMs, const std::function<Attempt()>& attempt) {
  const DWORD start = timeGetTime();
  while (true) {
    Attempt result = attempt();
    if (result == Attempt::Done) return true;
    if (result == Attempt::Failed) return false;
    if (timeoutMs != INFINITE && timeGetTime() - start >= timeoutMs) {
      SetLastError(ERROR_SEM_TIMEOUT);
      return false;
    }
    Sleep(kRetryMs);
  }
}

int ConnectOnce(const std::string& path, Attempt& result) {
  int fd = ConnectUnixSocket(path);
  if (fd >= 0) {
    result = Attempt::Done;
    return fd;
  }
  int error = errno;
  // No server yet, one that has gone, or all its instances busy: look again.
  bool later = error == ENOENT || error == ECONNREFUSED || error == EAGAIN;
  SetLastError(later ? ERROR_PIPE_BUSY : ErrorFromErrno(error));
  result = later ? Attempt::Retry : Attempt::Failed;
  return -1;
}

unsigned long SocketInode(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? st.st_ino : 0;
}

// Binds a socket of mode 0600 at the path: the mode is set on the socket
// before bind, so the file never exists with a wider one.
bool BindPrivate(int fd, const std::string& path) {
  sockaddr_un address;
  if (!UnixSocketAddress(path, address) || fchmod(fd, 0600) != 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
  return chmod(path.c_str(), 0600) == 0;
}

}  // namespace

std::string NamedPipePath(const std::string& pipeName, std::string& why) {
  const std::string prefix = kLocalPipePrefix;
  if (pipeName.size() <= prefix.size() || !detail::EqualNoCase(pipeName.substr(0, prefix.size()), prefix) ||
      pipeName.find('\0') != std::string::npos) {
    why = "\"" + pipeName + "\" is no pipe name of this machine";
    return "";
  }
  std::string name = pipeName.substr(prefix.size());
  for (char& c : name) c = static_cast<char>(detail::UpperLatin1(static_cast<unsigned char>(c)));
  return RuntimeSocketPath("pipe-" + name, why);
}

// ---- connected ends ----

std::unique_ptr<NamedPipe> NamedPipe::Connect(const std::string& pipeName, DWORD timeoutMs) {
  const std::string path = PathOrFail(pipeName);
  if (path.empty()) return nullptr;
  int fd = -1;
  bool connected = RetryUntil(timeoutMs, [&] {
    Attempt result;
    fd = ConnectOnce(path, result);
    return result;
  });
  if (!connected) return nullptr;
  return std::unique_ptr<NamedPipe>(new NamedPipe(fd));
}

NamedPipe::~NamedPipe() { close(fd_); }

bool NamedPipe::Write(const void* data, size_t size, size_t& written) {
  written = 0;
  const char* bytes = static_cast<const char*>(data);
  while (written < size) {
    ssize_t n = send(fd_, bytes + written, size - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      bool closed = n == 0 || errno == EPIPE || errno == ECONNRESET;
      SetLastError(closed ? ERROR_NO_DATA : ErrorFromErrno(errno));
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool NamedPipe::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (size == 0) return true;
  while (true) {
    ssize_t n = recv(fd_, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      got = static_cast<size_t>(n);
      return true;
    }
    SetLastError(n == 0 || errno == ECONNRESET ? ERROR_BROKEN_PIPE : ErrorFromErrno(errno));
    return false;
  }
}

void NamedPipe::Disconnect() { shutdown(fd_, SHUT_RDWR); }

bool WaitNamedPipe(const std::string& pipeName, DWORD timeoutMs) {
  const std::string path = PathOrFail(pipeName);
  if (path.empty()) return false;
  return RetryUntil(timeoutMs, [&] { return ServerListens(path) ? Attempt::Done : Attempt::Retry; });
}

// ---- the server ----

std::unique_ptr<NamedPipeServer> NamedPipeServer::Create(const std::string& pipeName) {
  const std::string path = PathOrFail(pipeName);
  if (path.empty()) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  bool bound = BindPrivate(fd, path);
  if (!bound && errno == EADDRINUSE) {
    if (ServerListens(path)) {
      close(fd);
      SetLastError(ERROR_PIPE_BUSY);
      return nullptr;
    }
    unlink(path.c_str());  // left by a server that ended without removing it
    bound = BindPrivate(fd, path);
  }
  int stopFd = bound ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  if (!bound || listen(fd, kBacklog) != 0 || stopFd < 0) {
    SetLastError(ErrorFromErrno(errno));
    if (bound) unlink(path.c_str());
    if (stopFd >= 0) close(stopFd);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<NamedPipeServer>(new NamedPipeServer(fd, stopFd, path, SocketInode(path)));
}

NamedPipeServer::~NamedPipeServer() {
  // Only the socket file this server made: a later server may own the path.
  if (inode_ != 0 && SocketInode(path_) == inode_) unlink(path_.c_str());
  close(listenFd_);
  close(stopFd_);
}

std::unique_ptr<NamedPipe> NamedPipeServer::Accept(DWORD timeoutMs) {
  detail::Deadline deadline = detail::Deadline::After(timeoutMs);
  while (true) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    // Under a stand-in clock the kernel cannot keep the deadline: look
    // without blocking and let the clock's time pass between looks.
    const bool blocking = timeoutMs != 0 && deadline.KernelTimed();
    int ready = poll(fds, 2, blocking ? deadline.RemainingMs() : 0);
    if (ready < 0 && errno != EINTR) {
      SetLastError(ErrorFromErrno(errno));
      return nullptr;
    }
    if (ready > 0 && fds[0].revents != 0) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return nullptr;
    }
    if (ready > 0 && fds[1].revents != 0) {
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return std::unique_ptr<NamedPipe>(new NamedPipe(fd));
      // A client that gave up before it was taken: wait for the next one.
      if (errno != EAGAIN && errno != ECONNABORTED && errno != EINTR) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
      }
    }
    if (timeoutMs == 0 || deadline.Passed()) {
      SetLastError(ERROR_SEM_TIMEOUT);
      return nullptr;
    }
    if (!blocking) deadline.PassSlice();
  }
}

void NamedPipeServer::Stop() {
  uint64_t one = 1;
  (void)!write(stopFd_, &one, sizeof(one));
}

}  // namespace win
