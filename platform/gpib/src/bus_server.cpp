/*
 * Serves the bus from one thread: it accepts clients on a Unix socket, passes their requests to
 * bus_ and sends the replies back. A request goes from Receive through Handle to bus_.Submit, and
 * its reply comes out later through DeliverReplies, matched by the connection's id. Connections
 * may share a session, so closing one need not end it. Run lasts until the first client fails to
 * greet in time or the last connection has gone, and Leave then gives up the socket.
 */
#include "bus_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "gpib/gpib.h"

namespace gpib::bus {
namespace {

// A steady clock keeps deadlines in place when the system time is changed.
Micros NowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t InodeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

BusServer::BusServer(int listenFd, std::string path) : listenFd_(listenFd), path_(std::move(path)) {
  // The inode lets Leave tell this bus's socket file from one that another bus has since put at
  // the same path.
  boundInode_ = InodeOf(path_);
}

BusServer::~BusServer() {
  for (auto& [id, c] : connections_) close(c.fd);
  // Leave sets listenFd_ to -1, so the socket is not closed twice.
  if (listenFd_ >= 0) close(listenFd_);
}

void BusServer::Run(int firstClientMs) {
  const Micros firstClientBy = NowMicros() + Micros{firstClientMs} * 1000;
  std::vector<pollfd> fds;
  std::vector<CallId> ids;
  // Time limits the loop until a client has greeted; after that only the number of connections
  // does. A connection without a greeting does not extend the wait.
  while (hadClient_ ? !connections_.empty() : NowMicros() < firstClientBy) {
    // The listener is fds[0], so the connection ids[i] is at fds[i + 1]. Ids are kept because a
    // drop during the round removes map entries.
    fds.assign(1, pollfd{listenFd_, POLLIN, 0});
    ids.clear();
    for (auto& [id, c] : connections_) {
      // POLLOUT is asked for only while output waits, since a writable socket would otherwise end
      // every poll at once.
      fds.push_back(pollfd{c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
      ids.push_back(id);
    }
    std::optional<Micros> wake = bus_.NextDeadline();
    if (!hadClient_) wake = std::min(wake.value_or(firstClientBy), firstClientBy);
    timespec limit{};
    if (wake) {
      // A deadline already past gives a wait of 0. For example, 2,500,000 microseconds become 2 s
      // and 500,000,000 ns.
      Micros wait = std::max<Micros>(0, *wake - NowMicros());
      limit.tv_sec = static_cast<time_t>(wait / 1000000);
      limit.tv_nsec = static_cast<long>(wait % 1000000) * 1000;
    }
    if (ppoll(fds.data(), fds.size(), wake ? &limit : nullptr, nullptr) < 0 && errno != EINTR) break;
    const Micros now = NowMicros();
    if (fds[0].revents & POLLIN) Accept();
    for (size_t i = 0; i < ids.size(); ++i) {
      short events = fds[i + 1].revents;
      auto it = connections_.find(ids[i]);
      if (!events || it == connections_.end()) continue;
      bool keep = true;
      if (events & (POLLIN | POLLHUP | POLLERR)) keep = Receive(ids[i], it->second, now);
      if (keep && (events & POLLOUT)) keep = Flush(it->second);
      if (!keep) Drop(ids[i]);
    }
    // Advance follows the reads, so requests that came in this round are on the bus before time
    // moves to now.
    bus_.Advance(now);
    DeliverReplies();
  }
  Leave();
}

void BusServer::Accept() {
  while (true) {
    // SOCK_NONBLOCK applies to the new socket only. The listener must already be non-blocking, or
    // this loop would hang once the queue is empty.
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Only this user's processes share the bus.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
      close(fd);
      continue;
    }
    Connection c;
    c.fd = fd;
    connections_[nextId_++] = std::move(c);
  }
}

bool BusServer::Receive(CallId id, Connection& c, Micros now) {
  char chunk[65536];
  while (true) {
    ssize_t n = recv(c.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n > 0) {
      c.in.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;  // the client has gone
  }
  std::string body;
  bool tooLarge = false;
  while (TakeFrame(c.in, body, tooLarge)) {
    if (!Handle(id, c, body, now)) return false;
  }
  // After an oversized length the start of the next frame is unknown, so the connection is
  // dropped.
  return !tooLarge;
}

bool BusServer::Handle(CallId id, Connection& c, const std::string& body, Micros now) {
  Request request;
  if (!Decode(body, request)) return false;
  if (c.session == 0) {
    // The greeting: join the library instance's session, or open a new one.
    if (request.op != Op::Hello || request.args[0] != kProtocolVersion) return false;
    Reply reply;
    SessionId wanted = request.args[1];
    if (wanted == 0) wanted = bus_.OpenSession();
    if (bus_.HasSession(wanted)) {
      c.session = wanted;
      ++connectionsOf_[wanted];
      hadClient_ = true;
      reply.status = CMPL;
      reply.value = wanted;
    } else {
      // An unknown session is answered, not dropped, so the client can tell it from a bus that is
      // leaving.
      reply.status = ERR;
      reply.error = EDVR;
    }
    c.out += Encode(reply);
    return Flush(c);
  }
  // The connection's id also serves as the call's id, so a second call could not be told from the
  // first.
  if (c.busy || request.op == Op::Hello) return false;  // one call at a time
  c.busy = true;
  bus_.Submit(id, c.session, request, now);
  return true;
}

bool BusServer::Flush(Connection& c) {
  size_t sent = 0;
  // What the socket does not take now stays in out, and Run sends it when the socket is writable.
  while (sent < c.out.size()) {
    ssize_t n = send(c.fd, c.out.data() + sent, c.out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  c.out.erase(0, sent);
  return true;
}

void BusServer::Drop(CallId id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  close(c.fd);
  if (c.busy) bus_.Cancel(id);
  SessionId session = c.session;
  connections_.erase(it);
  // A session ends with its last connection: the library was unloaded or its
  // process has ended.
  if (session != 0 && --connectionsOf_[session] == 0) {
    connectionsOf_.erase(session);
    bus_.CloseSession(session);
  }
}

void BusServer::DeliverReplies() {
  // Asks again until nothing is left, because a Drop in here changes the bus and may finish
  // further calls.
  for (auto finished = bus_.TakeFinished(); !finished.empty(); finished = bus_.TakeFinished()) {
    for (Finished& f : finished) {
      auto it = connections_.find(f.call);
      if (it == connections_.end()) continue;
      it->second.busy = false;
      it->second.out += Encode(f.reply);
      if (!Flush(it->second)) Drop(f.call);
    }
  }
}

void BusServer::Leave() {
  // No new client finds this bus once its name is gone; one that connected
  // meanwhile is closed before its greeting is answered and starts a new bus.
  if (boundInode_ != 0 && InodeOf(path_) == boundInode_) unlink(path_.c_str());
  while (true) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    close(fd);
  }
  close(listenFd_);
  listenFd_ = -1;
}

}  // namespace gpib::bus
