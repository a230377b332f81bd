#pragma once

// The library's side of the bus: connections to the bus program, one per
// call in progress (kept for reuse), all of this library instance's session.
// The first connection starts the bus program when none serves.

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "bus_protocol.h"

namespace gpib::bus {

class BusClient {
 public:
  static BusClient& Instance();
  ~BusClient();

  // One call over the bus. False when the bus cannot be reached (error
  // EDVR) or went away during the call (ENOL); the reply is then unset.
  bool Call(const Request& request, Reply& reply, int& error);

 private:
  BusClient() = default;
  int TakeConnection(int& error);
  void GiveBack(int fd);
  // A connection greeted into the session (a new session when it is 0).
  int Open(int32_t& session, int& error);
  void ForgetSession();

  std::mutex mutex_;
  std::vector<int> idle_;
  int32_t session_ = 0;
  pid_t owner_ = 0;  // the process the connections belong to
};

}  // namespace gpib::bus
