#pragma once

// The bus program's service: accepts this user's library instances on the
// listening socket, hands their calls to the simulated bus and their replies
// back, and ends when the last of them has gone.

#include <cstdint>
#include <map>
#include <string>

#include "simulated_bus.h"

namespace gpib::bus {

class BusServer {
 public:
  // Serves on a listening socket bound at path; the socket file is removed
  // when the service ends.
  BusServer(int listenFd, std::string path);
  ~BusServer();
  BusServer(const BusServer&) = delete;
  BusServer& operator=(const BusServer&) = delete;

  // Runs until the last client has gone, or until no client came within
  // the first firstClientMs. A client is a connection that greeted: a bus
  // that is starting looks for one that serves by connecting and leaving
  // at once, which must neither count as the first client nor end the bus.
  void Run(int firstClientMs);

 private:
  struct Connection {
    int fd = -1;
    SessionId session = 0;
    bool busy = false;  // a call is on the bus
    std::string in;
    std::string out;
  };

  void Accept();
  // False when the connection has to close.
  bool Receive(CallId id, Connection& c, Micros now);
  bool Handle(CallId id, Connection& c, const std::string& body, Micros now);
  bool Flush(Connection& c);
  void Drop(CallId id);
  void DeliverReplies();
  void Leave();

  int listenFd_;
  std::string path_;
  uint64_t boundInode_ = 0;  // the socket file this service made
  SimulatedBus bus_;
  std::map<CallId, Connection> connections_;
  std::map<SessionId, int> connectionsOf_;
  CallId nextId_ = 1;
  bool hadClient_ = false;  // a connection has greeted
};

}  // namespace gpib::bus
