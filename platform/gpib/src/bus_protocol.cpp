/*
 * Turns requests and replies into length-prefixed frames and back, and moves frames over a socket.
 * Encode adds the prefix, while Decode expects a body from which TakeFrame or ReceiveFrame has
 * removed it. TakeFrame suits a reader that collects bytes in a buffer, and ReceiveFrame blocks
 * until the frame is whole. Fields are found by offset alone, so Encode and Decode must change
 * together.
 */
#include "bus_protocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace gpib::bus {
namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller checks that four bytes are there. Without the step through uint8_t, a signed char
// such as 0x80 would spread ones over the higher bytes.
uint32_t GetU32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  return v;
}

void PutI32(std::string& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
int32_t GetI32(std::string_view in, size_t at) { return static_cast<int32_t>(GetU32(in, at)); }

std::string Frame(std::string body) {
  std::string frame;
  frame.reserve(body.size() + 4);
  PutU32(frame, static_cast<uint32_t>(body.size()));
  frame += body;
  return frame;
}

// The fixed parts take 29 and 17 bytes, within the 64 that kMaxTransferBytes leaves free in a
// frame.
constexpr size_t kRequestHead = 1 + 4 + 6 * 4;
constexpr size_t kReplyHead = 4 + 1 + 4 * 3;
constexpr uint8_t kHasError = 1;
constexpr uint8_t kHasCount = 2;

}  // namespace

std::string Encode(const Request& request) {
  std::string body;
  body.reserve(kRequestHead + request.data.size());
  body.push_back(static_cast<char>(request.op));
  PutI32(body, request.ud);
  for (int32_t arg : request.args) PutI32(body, arg);
  body += request.data;
  return Frame(std::move(body));
}

std::string Encode(const Reply& reply) {
  std::string body;
  body.reserve(kReplyHead + reply.data.size());
  PutI32(body, reply.status);
  // The flags tell an absent error from error 0, which is EDVR.
  body.push_back(static_cast<char>((reply.error ? kHasError : 0) | (reply.count ? kHasCount : 0)));
  PutI32(body, reply.error.value_or(0));
  PutI32(body, reply.count.value_or(0));
  PutI32(body, reply.value);
  body += reply.data;
  return Frame(std::move(body));
}

bool Decode(std::string_view body, Request& request) {
  if (body.size() < kRequestHead) return false;
  uint8_t op = static_cast<uint8_t>(body[0]);
  // This range check relies on Op having no gaps and on Config being last, so an operation added
  // after Config needs a new bound.
  if (op < static_cast<uint8_t>(Op::Hello) || op > static_cast<uint8_t>(Op::Config)) return false;
  request.op = static_cast<Op>(op);
  request.ud = GetI32(body, 1);
  for (size_t i = 0; i < request.args.size(); ++i) request.args[i] = GetI32(body, 5 + 4 * i);
  request.data.assign(body.substr(kRequestHead));
  return true;
}

bool Decode(std::string_view body, Reply& reply) {
  if (body.size() < kReplyHead) return false;
  reply.status = GetI32(body, 0);
  uint8_t flags = static_cast<uint8_t>(body[4]);
  reply.error.reset();
  reply.count.reset();
  if (flags & kHasError) reply.error = GetI32(body, 5);
  if (flags & kHasCount) reply.count = GetI32(body, 9);
  reply.value = GetI32(body, 13);
  reply.data.assign(body.substr(kReplyHead));
  return true;
}

// Bytes after the frame stay for the next call: 10 bytes with a length of 3 give a 3-byte body and
// leave 3.
bool TakeFrame(std::string& buffer, std::string& body, bool& tooLarge) {
  tooLarge = false;
  if (buffer.size() < 4) return false;
  uint32_t length = GetU32(buffer, 0);
  if (length > kMaxFrameBytes) {
    tooLarge = true;
    return false;
  }
  if (buffer.size() - 4 < length) return false;
  body.assign(buffer, 4, length);
  buffer.erase(0, 4 + static_cast<size_t>(length));
  return true;
}

bool SendFrame(int fd, const std::string& frame) {
  size_t sent = 0;
  while (sent < frame.size()) {
    // send may take only part of the frame, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error instead of a SIGPIPE that could end the process.
    ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

namespace {

bool ReceiveAll(int fd, char* into, size_t length) {
  size_t got = 0;
  while (got < length) {
    ssize_t n = recv(fd, into + got, length - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReceiveFrame(int fd, std::string& body) {
  char head[4];
  if (!ReceiveAll(fd, head, 4)) return false;
  uint32_t length = GetU32(std::string_view(head, 4), 0);
  // Checked before the resize, so a garbled length cannot demand up to 4 GB.
  if (length > kMaxFrameBytes) return false;
  body.resize(length);
  return ReceiveAll(fd, body.data(), length);
}

}  // namespace gpib::bus
