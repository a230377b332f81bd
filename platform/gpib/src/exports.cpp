// The exports of GPIB-32.so: each call goes to the simulated bus as one
// request; its status word, error code and byte count become the calling
// thread's and are copied to the user_ variables.

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "bus_client.h"
#include "gpib/gpib.h"

#define GPIB_EXPORT extern "C" __attribute__((visibility("default")))

using gpib::Addr4882_t;

extern "C" {
__attribute__((visibility("default"))) int32_t user_ibsta = 0;
__attribute__((visibility("default"))) int32_t user_iberr = 0;
__attribute__((visibility("default"))) int32_t user_ibcnt = 0;
}

namespace {

using gpib::bus::Op;
using gpib::bus::Reply;
using gpib::bus::Request;

// These start at zero and change only in Apply, so a thread that has made no call reads zeros
// whatever other threads do.
thread_local int32_t threadStatus = 0;
thread_local int32_t threadError = 0;
thread_local int32_t threadCount = 0;

// The user_ variables are shared by every thread; each call leaves there
// the values of the thread that made it.
void Publish() {
  // Relaxed stores keep each value whole but don't tie the three together. When two threads
  // publish at once, a reader may see one thread's status beside the other's count; the ThreadIb
  // functions avoid that.
  __atomic_store_n(&user_ibsta, threadStatus, __ATOMIC_RELAXED);
  __atomic_store_n(&user_iberr, threadError, __ATOMIC_RELAXED);
  __atomic_store_n(&user_ibcnt, threadCount, __ATOMIC_RELAXED);
}

// The status is replaced by every reply, but error and count only when the reply carries them, so
// a call without an error value leaves the thread's earlier iberr standing. A settings call that
// succeeds uses the error field for the former value: ibtmo from code 10 to 13 leaves 10 in iberr
// with no ERR bit.
int Apply(const Reply& reply) {
  threadStatus = reply.status;
  if (reply.error) threadError = *reply.error;
  if (reply.count) threadCount = *reply.count;
  Publish();
  return threadStatus;
}

// A failed transfer must say that no bytes moved; without the zero, ibcnt would still show the
// count of an earlier transfer. For other calls the count stays unset and Apply keeps the old one.
Reply Failure(int error, bool transfer) {
  Reply reply;
  reply.status = gpib::ERR;
  reply.error = error;
  if (transfer) reply.count = 0;
  return reply;
}

// Hands a call to the bus; the reply, or the failure to reach the bus.
Reply Exchange(const Request& request) {
  try {
    Reply reply;
    int error = gpib::EDVR;
    // EDVR is the error reported unless Call puts another one in its place. Exceptions end here
    // too, because the exported functions have C callers that cannot handle them.
    if (gpib::bus::BusClient::Instance().Call(request, reply, error)) return reply;
    return Failure(error, request.op == Op::Read || request.op == Op::Write);
  } catch (const std::exception&) {
    return Failure(gpib::EDVR, request.op == Op::Read || request.op == Op::Write);
  }
}

// The simulated bus reads the arguments by position: a single value comes from args[0], while
// ibconfig sends its option in args[0] and the value in args[1].
Request Make(Op op, int ud, int32_t a = 0, int32_t b = 0) {
  Request request;
  request.op = op;
  request.ud = ud;
  request.args[0] = a;
  request.args[1] = b;
  return request;
}

int Simple(Op op, int ud, int32_t a = 0, int32_t b = 0) { return Apply(Exchange(Make(op, ud, a, b))); }

// A call the simulated bus does not offer.
int Unsupported() { return Apply(Failure(gpib::ECAP, false)); }

int Find(const char* name) {
  if (!name) {
    Apply(Failure(gpib::EARG, false));
    return -1;
  }
  // Descriptor 0 sends the request down the bus's board path, which is where names are looked up.
  Request request = Make(Op::Find, 0);
  try {
    // Copying the name may run out of memory, which has to become an error reply before anything
    // is sent.
    request.data = name;
  } catch (const std::exception&) {
    Apply(Failure(gpib::EDVR, false));
    return -1;
  }
  Reply reply = Exchange(request);
  Apply(reply);
  return (reply.status & gpib::ERR) ? -1 : reply.value;
}

}  // namespace

GPIB_EXPORT int ibfind(const char* name) { return Find(name); }
GPIB_EXPORT int ibfindA(const char* name) { return Find(name); }

GPIB_EXPORT int ibdev(int boardIndex, int pad, int sad, int tmo, int eot, int eos) {
  Request request = Make(Op::Dev, 0);
  // The order must match what the bus reads for Op::Dev: board index, pad, sad, timeout code, eot,
  // eos. The bus checks the ranges, and a refused value comes back as ERR, which turns the result
  // into -1.
  request.args = {boardIndex, pad, sad, tmo, eot, eos};
  Reply reply = Exchange(request);
  Apply(reply);
  return (reply.status & gpib::ERR) ? -1 : reply.value;
}

GPIB_EXPORT int ibonl(int ud, int v) { return Simple(Op::Online, ud, v); }
GPIB_EXPORT int ibpad(int ud, int v) { return Simple(Op::Pad, ud, v); }
GPIB_EXPORT int ibsad(int ud, int v) { return Simple(Op::Sad, ud, v); }
GPIB_EXPORT int ibtmo(int ud, int v) { return Simple(Op::Tmo, ud, v); }
GPIB_EXPORT int ibeot(int ud, int v) { return Simple(Op::Eot, ud, v); }
GPIB_EXPORT int ibeos(int ud, int v) { return Simple(Op::Eos, ud, v); }
GPIB_EXPORT int ibrsv(int ud, int v) { return Simple(Op::Rsv, ud, v); }
GPIB_EXPORT int ibconfig(int ud, int option, int value) { return Simple(Op::Config, ud, option, value); }
GPIB_EXPORT int ibclr(int ud) { return Simple(Op::Clear, ud); }
GPIB_EXPORT int ibtrg(int ud) { return Simple(Op::Trigger, ud); }
GPIB_EXPORT int ibwait(int ud, int mask) { return Simple(Op::Wait, ud, mask); }

GPIB_EXPORT int ibrd(int ud, void* buffer, int32_t count) {
  // Bad arguments are refused before the bus is asked. The negative test comes first so that the
  // unsigned cast sees only real sizes, and a null buffer is accepted when count is 0.
  if (count < 0 || static_cast<uint32_t>(count) > gpib::bus::kMaxTransferBytes ||
      (!buffer && count > 0)) {
    return Apply(Failure(gpib::EARG, true));
  }
  Reply reply = Exchange(Make(Op::Read, ud, count));
  // The copy is capped by the caller's count, so a longer reply cannot overrun the buffer. A read
  // that timed out may still carry data: 3 bytes of 10 are copied and ibcnt becomes 3, beside ERR.
  size_t n = std::min(reply.data.size(), static_cast<size_t>(count));
  if (n > 0) std::memcpy(buffer, reply.data.data(), n);
  // The count follows what was really copied. A reply without a count keeps none, so Apply leaves
  // the thread's previous value.
  if (reply.count) reply.count = static_cast<int32_t>(n);
  return Apply(reply);
}

GPIB_EXPORT int ibwrt(int ud, const void* buffer, int32_t count) {
  if (count < 0 || static_cast<uint32_t>(count) > gpib::bus::kMaxTransferBytes ||
      (!buffer && count > 0)) {
    return Apply(Failure(gpib::EARG, true));
  }
  Request request = Make(Op::Write, ud);
  try {
    if (count > 0) request.data.assign(static_cast<const char*>(buffer), static_cast<size_t>(count));
  } catch (const std::exception&) {
    return Apply(Failure(gpib::EDVR, true));
  }
  return Apply(Exchange(request));
}

GPIB_EXPORT int ibrsp(int ud, char* statusByte) {
  if (!statusByte) return Apply(Failure(gpib::EARG, false));
  Reply reply = Exchange(Make(Op::Poll, ud));
  // The caller's byte is written only on success and keeps its old value after a failure.
  if (!(reply.status & gpib::ERR)) *statusByte = static_cast<char>(reply.value);
  return Apply(reply);
}

// These read the calling thread's own values, which calls made by other threads cannot change.
GPIB_EXPORT int32_t ThreadIbsta() { return threadStatus; }
GPIB_EXPORT int32_t ThreadIberr() { return threadError; }
GPIB_EXPORT int32_t ThreadIbcntl() { return threadCount; }

// Bound by callers but never called by this system: they report ECAP.
GPIB_EXPORT int ibrsc(int, int) { return Unsupported(); }
GPIB_EXPORT int ibrdfA(int, const char*) { return Unsupported(); }
GPIB_EXPORT int ibwrtfA(int, const char*) { return Unsupported(); }
// With no return value, the failure of these void calls shows only in the status variables. The
// buffers and result pointers passed to them are left untouched.
GPIB_EXPORT void DevClear(int, Addr4882_t) { Unsupported(); }
GPIB_EXPORT void FindLstn(int, const Addr4882_t*, Addr4882_t*, int) { Unsupported(); }
GPIB_EXPORT void ReadStatusByte(int, Addr4882_t, short*) { Unsupported(); }
GPIB_EXPORT void Receive(int, Addr4882_t, void*, int32_t, int) { Unsupported(); }
GPIB_EXPORT void Send(int, Addr4882_t, const void*, int32_t, int) { Unsupported(); }
GPIB_EXPORT void SendIFC(int) { Unsupported(); }
GPIB_EXPORT void WaitSRQ(int, short*) { Unsupported(); }
