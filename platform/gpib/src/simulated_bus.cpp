/*
 * Simulates one GPIB bus on which every session owns a board and the devices it opened; a device
 * call reaches another session's board whose address matches. Submit either answers a call at once
 * or parks it in pending_, and Progress then pairs the addressed talker's write with the
 * listener's read, moves the bytes and completes waits. talker_ and listener_ are shared by all
 * sessions and stay set after a transfer, so the two sides may call in either order. Replies
 * collect in finished_ until TakeFinished. There is no clock or lock here: the owner passes in the
 * time, calls Advance when NextDeadline falls due and makes its calls one at a time.
 */
#include "simulated_bus.h"

#include <algorithm>
#include <array>

#include "gpib/gpib.h"

namespace gpib::bus {
namespace {

// The limits of the codes 1 to 17, in microseconds.
constexpr std::array<Micros, 18> kTimeouts = {
    0,           10,           30,           100,          300,         1000,
    3000,        10000,        30000,        100000,       300000,      1000000,
    3000000,     10000000,     30000000,     100000000,    300000000,   1000000000};

// An eos value may hold these flags and an 8-bit character, nothing else; ValidEos refuses any
// other bit.
constexpr int kEosBits = REOS | XEOS | BIN | 0xFF;
// The bit of a board's status byte that asks for service. It shows as SRQI to a controller board
// and as RQS on a device descriptor, until a poll clears it.
constexpr uint8_t kRequestService = 0x40;

bool ValidPad(int v) { return v >= 0 && v <= 30; }
// 0 means no secondary address; otherwise the value lies in 0x60 to 0x7E.
bool ValidSad(int v) { return v == 0 || (v >= 0x60 && v <= 0x7E); }
bool ValidTmo(int v) { return v >= 0 && v <= 17; }
bool ValidEos(int v) { return v >= 0 && (v & ~kEosBits) == 0; }

// Without BIN the top bit is ignored on both sides, so 0x8A matches an end character of 0x0A; with
// BIN it does not.
bool MatchesEos(uint8_t byte, int eos) {
  uint8_t wanted = static_cast<uint8_t>(eos & 0xFF);
  return (eos & BIN) ? byte == wanted : (byte & 0x7F) == (wanted & 0x7F);
}

Reply Failed(int status, int error) {
  Reply r;
  r.status = status | ERR;
  r.error = error;
  return r;
}

// A failed ibdev or ibfind: no descriptor.
Reply FailedOpen(int error) {
  Reply r = Failed(0, error);
  r.value = -1;
  return r;
}

// Error and count stay unset, so the calling thread keeps its earlier values of both.
Reply Done(int status) {
  Reply r;
  r.status = status;
  return r;
}

// The calls that change one setting of a descriptor.
bool IsSetting(Op op) {
  return op == Op::Eot || op == Op::Eos || op == Op::Pad || op == Op::Sad || op == Op::Tmo ||
         op == Op::Config;
}

bool EqualNoCase(const std::string& a, const char* b) {
  std::string lower = a;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower == b;
}

}  // namespace

// Code 11 gives 1000000, one second. Code 0 gives 0 and an unknown code -1; DeadlineFor takes both
// as no limit.
Micros TimeoutMicros(int code) { return ValidTmo(code) ? kTimeouts[code] : -1; }

SessionId SimulatedBus::OpenSession() {
  SessionId id = nextSession_++;
  // The lookup alone inserts an empty session under the new id.
  sessions_[id];
  return id;
}

void SimulatedBus::CloseSession(SessionId session) {
  if (!sessions_.count(session)) return;
  // This has to come before the erase, since LeaveBus looks the session up and builds replies from
  // its board. It does not end the session's own waits or device transfers, so those need a Cancel
  // beforehand. The final Progress lets waits of others notice the change.
  LeaveBus(session);
  sessions_.erase(session);
  Progress();
}

void SimulatedBus::Submit(CallId call, SessionId id, const Request& request, Micros now) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) {
    finished_.push_back({call, Failed(0, EDVR)});
    return;
  }
  bool waits = false;
  // When waits comes back true the returned reply is empty and dropped; the real one comes later
  // through Finish. Progress runs in both cases, because even a call answered at once, such as a
  // new status byte, may complete somebody's wait.
  Reply reply = Call(it->second, id, request, call, now, waits);
  if (!waits) finished_.push_back({call, std::move(reply)});
  Progress();
}

// Removes a parked call without a reply. A call that has already finished is not affected, and its
// reply stays in finished_.
void SimulatedBus::Cancel(CallId call) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [call](const Pending& p) { return p.call == call; }),
                 pending_.end());
}

Reply SimulatedBus::Call(Session& session, SessionId id, const Request& request, CallId call,
                         Micros now, bool& waits) {
  // Dev is handled before the descriptor is looked at, because it makes a new one. Nothing is
  // changed until every argument has passed, so a refused open leaves no device behind.
  if (request.op == Op::Dev) {
    const auto& a = request.args;
    if (a[0] != 0) return FailedOpen(ENEB);
    if (!ValidPad(a[1]) || !ValidSad(a[2]) || !ValidTmo(a[3]) || !ValidEos(a[5])) {
      return FailedOpen(EARG);
    }
    Settings s;
    s.pad = a[1];
    s.sad = a[2];
    s.tmo = a[3];
    s.eot = a[4] ? 1 : 0;
    s.eos = a[5];
    int ud = session.nextDevice++;
    // The second copy holds the settings as opened, which ibonl with a nonzero value restores
    // later.
    session.devices[ud] = Device{s, s};
    Board& board = session.board;
    // Opening a device also brings up the session's board as controller, even without an ibfind. A
    // board already found keeps its settings and status byte.
    if (!board.found) board = Board{};
    board.found = board.online = board.controller = true;
    Reply r = Done(DeviceStatus(id, s));
    r.value = ud;
    return r;
  }
  if (request.ud == 0) return BoardCall(session, id, request, call, now, waits);
  auto device = session.devices.find(request.ud);
  if (device == session.devices.end()) return Failed(0, EDVR);
  return DeviceCall(session, id, device->second, request, call, now, waits);
}

Reply SimulatedBus::BoardCall(Session& session, SessionId id, const Request& request, CallId call,
                              Micros now, bool& waits) {
  Board& board = session.board;
  if (request.op == Op::Find) {
    if (!EqualNoCase(request.data, "gpib0")) return FailedOpen(EDVR);
    // The old board leaves first, so calls waiting on it end and its addressing is dropped before
    // its state is reset. The new board is controller only if the session has devices open.
    LeaveBus(id);
    board = Board{};
    board.found = board.online = true;
    board.controller = !session.devices.empty();
    return Done(BoardStatus(id));
  }
  if (!board.found) return Failed(0, EDVR);
  // Finish marks which clear and trigger states have been reported; they vanish at the start of
  // the next board call, before its status is built. Device calls don't come through here and
  // leave them set.
  if (board.clearOnNextCall & DCAS) board.dcas = false;
  if (board.clearOnNextCall & DTAS) board.dtas = false;
  board.clearOnNextCall = 0;

  const int32_t v = request.args[0];
  switch (request.op) {
    case Op::Online:
      if (v == 0) {
        LeaveBus(id);
        board.online = false;
        board.controller = false;
      } else {
        LeaveBus(id);
        board = Board{};
        board.found = board.online = true;
        board.controller = !session.devices.empty();
      }
      return Done(BoardStatus(id));
    default:
      break;
  }
  // Settings and ibonl are accepted while the board is offline; everything below needs it online.
  if (IsSetting(request.op)) return SetSetting(board.settings, &board.kept, request, BoardStatus(id));
  if (!board.online) return Failed(0, ENEB);
  switch (request.op) {
    case Op::Rsv:
      if (v < 0 || v > 0xFF) return Failed(BoardStatus(id), EARG);
      board.statusByte = static_cast<uint8_t>(v);
      return Done(BoardStatus(id));
    case Op::Read:
    case Op::Write: {
      Pending p = NewPending(call, id, 0, request.op == Op::Read ? Kind::Read : Kind::Write);
      // The call keeps its own copy of the settings, so later changes to the descriptor don't
      // affect a transfer under way. Its peer stays 0: a board call takes whatever partner the
      // current addressing gives it.
      p.settings = board.settings;
      p.deadline = DeadlineFor(board.settings.tmo, now);
      if (request.op == Op::Read) {
        if (v < 0) return Failed(BoardStatus(id), EARG);
        p.count = v;
      } else {
        p.data = request.data;
      }
      AddPending(std::move(p));
      waits = true;
      return {};
    }
    case Op::Wait:
      StartWait(call, id, 0, board.settings, v, now);
      waits = true;
      return {};
    default:
      return Failed(BoardStatus(id), EARG);
  }
}

Reply SimulatedBus::DeviceCall(Session& session, SessionId id, Device& device,
                               const Request& request, CallId call, Micros now, bool& waits) {
  const int32_t v = request.args[0];
  if (IsSetting(request.op)) {
    // The null map makes the options that are merely stored fail with ECAP on a device descriptor.
    return SetSetting(device.settings, nullptr, request, DeviceStatus(id, device.settings));
  }
  switch (request.op) {
    case Op::Online:
      if (v == 0) {
        // The erase destroys what device refers to, so the reply is a plain CMPL and must not read
        // its settings.
        session.devices.erase(request.ud);
        return Done(CMPL);
      }
      device.settings = device.opening;
      return Done(DeviceStatus(id, device.settings));
    case Op::Wait:
      StartWait(call, id, request.ud, device.settings, v, now);
      waits = true;
      return {};
    default:
      break;
  }
  const int status = DeviceStatus(id, device.settings);
  if (!session.board.online) return Failed(status, ENEB);
  if (request.op == Op::Read && v < 0) return Failed(status, EARG);
  if (request.op != Op::Read && request.op != Op::Write && request.op != Op::Poll &&
      request.op != Op::Clear && request.op != Op::Trigger) {
    return Failed(status, EARG);
  }
  // Found afresh for each call, since boards come, go and change address. 0 means that no other
  // online board has this address.
  SessionId target = FindDevice(id, device.settings);
  if (target == 0) {
    Reply r = Failed(status, ENOL);
    if (request.op == Op::Read || request.op == Op::Write) r.count = 0;
    return r;
  }
  Board& other = sessions_.at(target).board;
  switch (request.op) {
    case Op::Poll: {
      Reply r = Done(status);
      r.value = other.statusByte;
      // The caller gets the byte as it was and only the request bit is cleared: 0x41 is returned
      // and 0x01 remains. The status is rebuilt afterwards so that it no longer shows RQS.
      other.statusByte &= static_cast<uint8_t>(~kRequestService);
      talker_ = listener_ = 0;
      r.status = DeviceStatus(id, device.settings);
      return r;
    }
    case Op::Clear:
    case Op::Trigger:
      // Addressed as listener for the command, as the bus sends it.
      talker_ = id;
      listener_ = target;
      other.remote = true;
      if (request.op == Op::Clear) {
        // Set before the abort, so the replies of the target's aborted transfers already show
        // DCAS.
        other.dcas = true;
        AbortCallsOf(target, EABO);
      } else {
        other.dtas = true;
      }
      return Done(status);
    default: {
      Pending p = NewPending(call, id, request.ud, request.op == Op::Read ? Kind::Read : Kind::Write);
      // Pins the transfer to this board: bytes move only while it is the other addressed party,
      // and the call ends with ENOL if the board leaves.
      p.peer = target;
      p.settings = device.settings;
      p.deadline = DeadlineFor(device.settings.tmo, now);
      if (request.op == Op::Read) {
        // For a read the target talks and the caller listens; a write is the reverse. The bytes
        // come from the target session's own ibwrt on its board, made before or after this call.
        talker_ = target;
        listener_ = id;
        p.count = v;
      } else {
        talker_ = id;
        listener_ = target;
        other.remote = true;
        p.data = request.data;
      }
      AddPending(std::move(p));
      waits = true;
      return {};
    }
  }
}

// Changes one setting and returns its former value in the error field, without ERR. A value out of
// range changes nothing and gives EARG.
Reply SimulatedBus::SetSetting(Settings& s, std::map<int, int>* kept, const Request& request,
                               int status) {
  int option = 0;
  int value = request.args[0];
  // The ib* settings calls are the ibconfig options of the same name; -1 is ibeos.
  switch (request.op) {
    case Op::Pad: option = IbcPAD; break;
    case Op::Sad: option = IbcSAD; break;
    case Op::Tmo: option = IbcTMO; break;
    case Op::Eot: option = IbcEOT; break;
    case Op::Eos: option = -1; break;
    default:
      option = request.args[0];
      value = request.args[1];
      break;
  }
  int previous = 0;
  bool valid = true;
  // Reads value by reference, so a case may adjust it first, as IbcEOT does when it turns any
  // nonzero value into 1.
  auto set = [&](int& field, bool allowed) {
    previous = field;
    valid = allowed;
    if (allowed) field = value;
  };
  auto flag = [&](int bit) {
    previous = (s.eos & bit) ? 1 : 0;
    if (value) s.eos |= bit; else s.eos &= ~bit;
  };
  switch (option) {
    case -1: set(s.eos, ValidEos(value)); break;
    case IbcPAD: set(s.pad, ValidPad(value)); break;
    case IbcSAD: set(s.sad, ValidSad(value)); break;
    case IbcTMO: set(s.tmo, ValidTmo(value)); break;
    case IbcEOT:
      value = value ? 1 : 0;
      set(s.eot, true);
      break;
    case IbcEOSchar:
      previous = s.eos & 0xFF;
      valid = value >= 0 && value <= 0xFF;
      // Swaps the character and keeps the flags: REOS with 0x0A becomes REOS with 0x0D.
      if (valid) s.eos = (s.eos & ~0xFF) | value;
      break;
    case IbcEOSrd: flag(REOS); break;
    case IbcEOSwrt: flag(XEOS); break;
    case IbcEOScmp: flag(BIN); break;
    case IbcEndBitIsNormal:
      previous = s.endBitIsNormal ? 1 : 0;
      s.endBitIsNormal = value != 0;
      break;
    case IbcCICPROT:
    case IbcTIMING:
    case IbcDMA:
      if (!kept) return Failed(status, ECAP);
      // These values are only remembered, and one not yet set reads as 0.
      previous = (*kept)[option];
      (*kept)[option] = value;
      break;
    default:
      return Failed(status, ECAP);
  }
  if (!valid) return Failed(status, EARG);
  Reply r = Done(status);
  r.error = previous;
  return r;
}

// Compares the device's address with the own address of each other session's board. The caller's
// board is skipped, so a session cannot reach itself; if several boards share an address, the
// first one met is taken.
SessionId SimulatedBus::FindDevice(SessionId controller, const Settings& device) const {
  for (const auto& [id, session] : sessions_) {
    const Board& b = session.board;
    if (id != controller && b.found && b.online && b.settings.pad == device.pad &&
        b.settings.sad == device.sad) {
      return id;
    }
  }
  return 0;
}

int SimulatedBus::BoardStatus(SessionId id) const {
  const Board& b = sessions_.at(id).board;
  int status = CMPL;
  // An offline board reports CMPL alone, whatever other state it still holds.
  if (!b.online) return status;
  if (talker_ == id) status |= TACS;
  if (listener_ == id) status |= LACS;
  if (b.dcas) status |= DCAS;
  if (b.dtas) status |= DTAS;
  if (b.remote) status |= REM;
  if (b.controller) {
    status |= CIC;
    for (const auto& [other, session] : sessions_) {
      if (other != id && session.board.online && (session.board.statusByte & kRequestService)) {
        status |= SRQI;
      }
    }
  }
  return status;
}

int SimulatedBus::DeviceStatus(SessionId id, const Settings& device) const {
  SessionId target = FindDevice(id, device);
  bool asks = target != 0 && (sessions_.at(target).board.statusByte & kRequestService);
  return CMPL | (asks ? RQS : 0);
}

int SimulatedBus::StatusOf(const Pending& p) const {
  // Uses the settings copied into the call, so the status can be built even after its device
  // descriptor was closed.
  return p.ud == 0 ? BoardStatus(p.session) : DeviceStatus(p.session, p.settings);
}

std::optional<Micros> SimulatedBus::DeadlineFor(int tmo, Micros now) const {
  Micros limit = TimeoutMicros(tmo);
  if (limit <= 0) return std::nullopt;
  // With code 11 and now at 5000000 the deadline is 6000000.
  return now + limit;
}

SimulatedBus::Pending SimulatedBus::NewPending(CallId call, SessionId session, int ud, Kind kind) {
  Pending p;
  p.call = call;
  p.session = session;
  p.ud = ud;
  p.kind = kind;
  return p;
}

void SimulatedBus::StartWait(CallId call, SessionId session, int ud, const Settings& settings,
                             int mask, Micros now) {
  Pending p = NewPending(call, session, ud, Kind::Wait);
  p.settings = settings;
  p.mask = mask;
  // Without TIMO in the mask the wait has no limit, as the caller asked.
  p.deadline = (mask & TIMO) ? DeadlineFor(settings.tmo, now) : std::nullopt;
  AddPending(std::move(p));
}

void SimulatedBus::AddPending(Pending p) { pending_.push_back(std::move(p)); }

void SimulatedBus::AbortCallsOf(SessionId id, int error) {
  for (size_t i = 0; i < pending_.size();) {
    const Pending& p = pending_[i];
    // Takes only reads and writes made on the board itself; waits and device calls go on. After
    // Finish the index stays put, because the next entry has moved into its place.
    if (p.session == id && p.ud == 0 && p.kind != Kind::Wait) {
      Finish(i, TransferReply(p, 0, error));
    } else {
      ++i;
    }
  }
}

void SimulatedBus::LeaveBus(SessionId id) {
  Board& board = sessions_.at(id).board;
  // The calls of others that wait for this board end: it is no longer there.
  for (size_t i = 0; i < pending_.size();) {
    const Pending& p = pending_[i];
    bool partner = p.peer == id;
    // A board call names no peer, so its partner is worked out from the addressing. This is why
    // talker_ and listener_ may be cleared only after the loop.
    if (p.peer == 0 && p.session != id) {
      partner = (p.kind == Kind::Read && talker_ == id && listener_ == p.session) ||
                (p.kind == Kind::Write && listener_ == id && talker_ == p.session);
    }
    if (partner && p.kind != Kind::Wait) {
      Finish(i, TransferReply(p, 0, ENOL));
    } else {
      ++i;
    }
  }
  AbortCallsOf(id, EABO);
  if (talker_ == id) talker_ = 0;
  if (listener_ == id) listener_ = 0;
  board.remote = false;
}

// Bytes already moved are reported even with an error: a read that is cut off returns its partial
// data, and a write tells how many bytes were taken.
Reply SimulatedBus::TransferReply(const Pending& p, int extraStatus,
                                  std::optional<int> error) const {
  Reply r;
  r.status = StatusOf(p) | extraStatus | (error ? ERR : 0);
  r.error = error;
  if (p.kind == Kind::Read) {
    r.count = static_cast<int32_t>(p.data.size());
    r.data = p.data;
  } else {
    r.count = static_cast<int32_t>(p.sent);
  }
  return r;
}

// Moves bytes until the read is full or ended or the write runs out. With "AB\nCD" written and a
// reader that stops at the newline, the read ends after 3 bytes and sent stays at 3, so the next
// read goes on with "CD".
bool SimulatedBus::Transfer(Pending& write, Pending& read) {
  bool moved = false;
  while (!read.ended && read.data.size() < static_cast<size_t>(read.count) &&
         write.sent < write.data.size()) {
    uint8_t byte = static_cast<uint8_t>(write.data[write.sent++]);
    read.data.push_back(static_cast<char>(byte));
    moved = true;
    bool eoi = (write.sent == write.data.size() && write.settings.eot) ||
               ((write.settings.eos & XEOS) && MatchesEos(byte, write.settings.eos));
    // Tested before the reader's own end character, so a last byte that is both counts as EOI and
    // gives END whatever endBitIsNormal says.
    if (eoi) {
      read.ended = read.endIsEoi = true;
    } else if ((read.settings.eos & REOS) && MatchesEos(byte, read.settings.eos)) {
      read.ended = true;
    }
  }
  return moved;
}

bool SimulatedBus::WaitSatisfied(const Pending& p) const {
  // A mask with no bit besides TIMO is satisfied at once; otherwise one matching status bit is
  // enough.
  return (p.mask & ~TIMO) == 0 || (StatusOf(p) & p.mask & ~TIMO) != 0;
}

// Picks the first fitting write and read in order of arrival. True means that at least one call
// finished and left pending_, so the loop in Progress comes to an end.
bool SimulatedBus::MoveBytes() {
  auto write = std::find_if(pending_.begin(), pending_.end(), [this](const Pending& p) {
    return p.kind == Kind::Write && p.session == talker_ && (p.peer == 0 || p.peer == listener_);
  });
  auto read = std::find_if(pending_.begin(), pending_.end(), [this](const Pending& p) {
    return p.kind == Kind::Read && p.session == listener_ && listener_ != talker_ &&
           (p.peer == 0 || p.peer == talker_);
  });
  if (write == pending_.end() || read == pending_.end()) return false;
  Transfer(*write, *read);
  // The two sides finish separately. A 10-byte write against a 4-byte read completes the read and
  // leaves the write waiting with 6 bytes; a write sent without EOI may leave the read waiting for
  // more.
  bool readDone = read->ended || read->data.size() >= static_cast<size_t>(read->count);
  bool writeDone = write->sent >= write->data.size();
  if (!readDone && !writeDone) return false;
  // EOI gives END in any case, an end character only if endBitIsNormal is set.
  bool end = read->ended && (read->endIsEoi || read->settings.endBitIsNormal);
  // The later entry first, so the earlier one's index stays valid.
  size_t r = static_cast<size_t>(read - pending_.begin());
  size_t w = static_cast<size_t>(write - pending_.begin());
  for (size_t i : {std::max(r, w), std::min(r, w)}) {
    if (i == r && readDone) Finish(i, TransferReply(pending_[i], end ? END : 0, std::nullopt));
    if (i == w && writeDone) Finish(i, TransferReply(pending_[i], 0, std::nullopt));
  }
  return true;
}

void SimulatedBus::Progress() {
  while (MoveBytes()) {
  }
  // Reads and writes of no bytes end at once; waits end once their state is there.
  for (size_t i = 0; i < pending_.size();) {
    const Pending& p = pending_[i];
    if ((p.kind == Kind::Read && p.count == 0) || (p.kind == Kind::Write && p.data.empty())) {
      Finish(i, TransferReply(p, 0, std::nullopt));
    } else if (p.kind == Kind::Wait && WaitSatisfied(p)) {
      Finish(i, Done(StatusOf(p)));
    } else {
      ++i;
    }
  }
}

void SimulatedBus::Advance(Micros now) {
  // Calls that can complete now do so first and are not timed out. A deadline equal to now has
  // passed.
  Progress();
  for (size_t i = 0; i < pending_.size();) {
    const Pending& p = pending_[i];
    if (!p.deadline || *p.deadline > now) {
      ++i;
      continue;
    }
    if (p.kind == Kind::Wait) {
      // A wait that runs out is no error and reports TIMO without ERR, whereas a transfer gets
      // both, with EABO and its partial count.
      Finish(i, Done(StatusOf(p) | TIMO));
    } else {
      Finish(i, TransferReply(p, TIMO, EABO));
    }
  }
}

// Without a value no pending call has a limit, and the owner need not wake for one.
std::optional<Micros> SimulatedBus::NextDeadline() const {
  std::optional<Micros> next;
  for (const Pending& p : pending_) {
    if (p.deadline && (!next || *p.deadline < *next)) next = p.deadline;
  }
  return next;
}

void SimulatedBus::Finish(size_t index, Reply reply) {
  const Pending& p = pending_[index];
  // A board's device-clear state lasts until the call after a transfer, and
  // both states until the call after a wait that asked for them.
  auto session = sessions_.find(p.session);
  if (p.ud == 0 && session != sessions_.end()) {
    // Only notes what to clear and leaves the states in place, so they still show until the next
    // board call. A transfer marks DCAS; a wait marks just those states its mask asked for.
    session->second.board.clearOnNextCall |= p.kind == Kind::Wait ? p.mask & (DCAS | DTAS) : DCAS;
  }
  finished_.push_back({pending_[index].call, std::move(reply)});
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<Finished> SimulatedBus::TakeFinished() {
  std::vector<Finished> out;
  // The swap empties finished_, so each reply is handed out once.
  out.swap(finished_);
  return out;
}

}  // namespace gpib::bus
