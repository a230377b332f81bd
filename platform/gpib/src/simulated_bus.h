#pragma once

// The state of one simulated GPIB bus: the boards of the library instances
// that use it (one per session, descriptor 0, "GPIB0"), the devices their
// controllers open, who is addressed to talk and to listen, and the calls
// that wait for the bus to move on. It knows no sockets and no clock of its
// own: the caller hands in the time with every step, so tests drive it on a
// time of their own.
//
// Transfers are handshaken as on a real bus: a write completes when the
// addressed listener has taken its last byte, a read when its count is full
// or a byte ends it (EOI, or the EOS byte when its mode asks for that). Bytes
// a read does not take stay with the talker for the next read.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bus_protocol.h"

namespace gpib::bus {

using Micros = int64_t;
using CallId = uint64_t;    // the connection that carries the call
using SessionId = int32_t;  // one library instance; 0 is none

// The time limit a code stands for: 0 for code 0 (no limit), -1 for a code
// outside 0 to 17.
Micros TimeoutMicros(int code);

struct Finished {
  CallId call;
  Reply reply;
};

class SimulatedBus {
 public:
  SessionId OpenSession();
  bool HasSession(SessionId session) const { return sessions_.count(session) != 0; }
  size_t SessionCount() const { return sessions_.size(); }
  // The session has gone (its process ended or unloaded the library): its
  // board leaves the bus, and the calls of others that wait for it end with
  // ENOL.
  void CloseSession(SessionId session);

  // Starts a call of a session; the reply comes out of TakeFinished, at once
  // or once the bus has moved on or the call's time has run out.
  void Submit(CallId call, SessionId session, const Request& request, Micros now);
  // Forgets a waiting call whose connection went away.
  void Cancel(CallId call);
  // Ends the waits whose time has run out by now.
  void Advance(Micros now);
  // When the next wait runs out; none while nothing waits with a limit.
  std::optional<Micros> NextDeadline() const;
  std::vector<Finished> TakeFinished();

 private:
  struct Settings {
    int pad = 0;
    int sad = 0;
    int tmo = 13;  // 10 s
    int eot = 1;
    int eos = 0;
    bool endBitIsNormal = true;
  };
  struct Board {
    bool found = false;
    bool online = false;
    bool controller = false;
    bool remote = false;
    bool dcas = false;
    bool dtas = false;
    int clearOnNextCall = 0;  // DCAS/DTAS bits the board's next call clears
    uint8_t statusByte = 0;
    Settings settings;
    std::map<int, int> kept;  // ibconfig values stored without effect
  };
  struct Device {
    Settings settings;
    Settings opening;
  };
  struct Session {
    Board board;
    std::map<int, Device> devices;
    int nextDevice = 32;
  };
  enum class Kind { Read, Write, Wait };
  struct Pending {
    CallId call = 0;
    SessionId session = 0;
    int ud = 0;
    Kind kind = Kind::Wait;
    std::optional<Micros> deadline;
    SessionId peer = 0;  // the device a controller transfer is with; 0: whoever is addressed
    std::string data;    // a write's bytes, or the bytes read so far
    size_t sent = 0;     // a write's bytes taken by the listener
    int32_t count = 0;   // a read's count
    Settings settings;   // EOS and EOI of the descriptor at the start of the call
    int mask = 0;        // a wait's mask
    bool ended = false;  // a read ended by EOI or the EOS byte
    bool endIsEoi = false;
  };

  Reply Call(Session& session, SessionId id, const Request& request, CallId call, Micros now,
             bool& waits);
  Reply BoardCall(Session& session, SessionId id, const Request& request, CallId call, Micros now,
                  bool& waits);
  Reply DeviceCall(Session& session, SessionId id, Device& device, const Request& request,
                   CallId call, Micros now, bool& waits);
  Reply SetSetting(Settings& settings, std::map<int, int>* kept, const Request& request, int status);
  SessionId FindDevice(SessionId controller, const Settings& device) const;
  int BoardStatus(SessionId id) const;
  int DeviceStatus(SessionId id, const Settings& device) const;
  int StatusOf(const Pending& p) const;
  std::optional<Micros> DeadlineFor(int tmo, Micros now) const;
  static Pending NewPending(CallId call, SessionId session, int ud, Kind kind);
  void AddPending(Pending p);
  void StartWait(CallId call, SessionId session, int ud, const Settings& settings, int mask, Micros now);
  void AbortCallsOf(SessionId id, int error);
  void LeaveBus(SessionId id);
  void Progress();
  bool MoveBytes();
  bool Transfer(Pending& write, Pending& read);
  bool WaitSatisfied(const Pending& p) const;
  void Finish(size_t index, Reply reply);
  Reply TransferReply(const Pending& p, int extraStatus, std::optional<int> error) const;

  std::map<SessionId, Session> sessions_;
  SessionId nextSession_ = 1;
  SessionId talker_ = 0;
  SessionId listener_ = 0;
  std::vector<Pending> pending_;
  std::vector<Finished> finished_;
};

}  // namespace gpib::bus
