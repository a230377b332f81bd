#include "bus_client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "bus_path.h"
#include "gpib/gpib.h"
#include "win/process.h"
#include "win/unix_socket.h"

namespace gpib::bus {
namespace {

constexpr int kOpenAttempts = 20;
constexpr win::DWORD kStartWaitMs = 15000;

// The folder this library was loaded from, where the bus program lives.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return "";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

// Starts the bus program and waits until it says whether a bus serves.
bool StartBus(const std::string& path) {
  auto process = win::Process::Start(OwnFolder() + "/gpibbus", {path});
  if (!process || process->Wait(kStartWaitMs) != win::WAIT_OBJECT_0) {
    if (process) process->Kill();
    return false;
  }
  return process->ExitCode() == 0;
}

}  // namespace

BusClient& BusClient::Instance() {
  static BusClient client;
  return client;
}

BusClient::~BusClient() {
  for (int fd : idle_) close(fd);
}

void BusClient::ForgetSession() {
  for (int fd : idle_) close(fd);
  idle_.clear();
  session_ = 0;
}

int BusClient::Open(int32_t& session, int& error) {
  error = EDVR;
  std::string why;
  const std::string path = BusSocketPath(why);
  if (path.empty()) return -1;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = win::ConnectUnixSocket(path);
    if (fd < 0) {
      if (errno != ENOENT && errno != ECONNREFUSED) return -1;
      if (!StartBus(path)) return -1;
      continue;
    }
    Request hello;
    hello.op = Op::Hello;
    hello.args[0] = kProtocolVersion;
    hello.args[1] = session;
    std::string body;
    Reply reply;
    if (SendFrame(fd, Encode(hello)) && ReceiveFrame(fd, body) && Decode(body, reply)) {
      if (reply.status & ERR) {
        close(fd);  // the bus no longer knows the session: it was restarted
        return -1;
      }
      session = reply.value;
      return fd;
    }
    close(fd);  // a bus that was leaving: start over
  }
  return -1;
}

int BusClient::TakeConnection(int& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ != getpid()) {
    // A forked child: the connections are its parent's; its copies are
    // closed so that the parent's session ends with the parent.
    for (int fd : idle_) close(fd);
    idle_.clear();
    session_ = 0;
    owner_ = getpid();
  }
  if (!idle_.empty()) {
    int fd = idle_.back();
    idle_.pop_back();
    return fd;
  }
  int32_t session = session_;
  int fd = Open(session, error);
  if (fd < 0) {
    if (session_ != 0) ForgetSession();
    return -1;
  }
  session_ = session;
  return fd;
}

void BusClient::GiveBack(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ == getpid()) {
    idle_.push_back(fd);
  } else {
    close(fd);
  }
}

bool BusClient::Call(const Request& request, Reply& reply, int& error) {
  int fd = TakeConnection(error);
  if (fd < 0) return false;
  std::string body;
  if (!SendFrame(fd, Encode(request)) || !ReceiveFrame(fd, body) || !Decode(body, reply)) {
    close(fd);
    error = ENOL;
    return false;
  }
  GiveBack(fd);
  return true;
}

}  // namespace gpib::bus
