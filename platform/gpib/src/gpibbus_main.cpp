// gpibbus <socket path>
//
// The simulated GPIB bus that the GPIB library's instances share. The first
// instance that finds no bus starts this program and waits for it to end:
// exit code 0 says a bus now serves at the path (this one, gone into the
// background, or one that was there already), anything else that none does.
// The bus serves until its last client has gone.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "bus_server.h"
#include "win/unix_socket.h"

namespace {

constexpr int kReadyWaitMs = 10000;
constexpr int kLockAttempts = 200;    // for a bus that is still leaving
constexpr int kLockPauseMs = 10;
constexpr int kFirstClientMs = 10000;  // a bus nobody comes to ends

bool SomeoneServes(const std::string& path) {
  int fd = win::ConnectUnixSocket(path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Holds the lock file beside the socket; only its holder serves. The file is
// checked to be the one at the path after locking, so a holder that removes
// it when leaving never leaves two buses locking different files.
int TakeLock(const std::string& lockPath, const std::string& socketPath, bool& servedElsewhere) {
  servedElsewhere = false;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held{}, named{};
      if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return fd;
      }
    } else if (SomeoneServes(socketPath)) {
      close(fd);
      servedElsewhere = true;
      return -1;
    }
    close(fd);
    poll(nullptr, 0, kLockPauseMs);
  }
  return -1;
}

int Listen(const std::string& path) {
  sockaddr_un address;
  if (!win::UnixSocketAddress(path, address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());  // left by a bus that crashed: the lock says none serves
  mode_t old = umask(0177);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  umask(old);
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Tell(int readyFd, char result) {
  (void)!write(readyFd, &result, 1);
  close(readyFd);
}

void Quieten() {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd : {0, 1, 2}) dup2(null, fd);
  close(null);
}

// The background part: takes the lock, listens, tells the starter, serves.
int Serve(const std::string& path, int readyFd) {
  const std::string lockPath = path + ".lock";
  bool servedElsewhere = false;
  int lock = TakeLock(lockPath, path, servedElsewhere);
  if (lock < 0) {
    Tell(readyFd, servedElsewhere ? '1' : '0');
    return servedElsewhere ? 0 : 1;
  }
  int listenFd = Listen(path);
  if (listenFd < 0) {
    std::fprintf(stderr, "gpibbus: cannot listen at %s: %s\n", path.c_str(), std::strerror(errno));
    Tell(readyFd, '0');
    return 1;
  }
  // Output pipes of the starter (a test runner's, for one) must not stay open.
  Quieten();
  Tell(readyFd, '1');
  {
    gpib::bus::BusServer server(listenFd, path);
    server.Run(kFirstClientMs);
  }
  unlink(lockPath.c_str());
  close(lock);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: gpibbus <socket path>\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return 1;
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(ready[0]);
    setsid();
    _exit(Serve(argv[1], ready[1]));
  }
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char result = '0';
  if (poll(&p, 1, kReadyWaitMs) != 1 || read(ready[0], &result, 1) != 1) return 1;
  return result == '1' ? 0 : 1;
}
