#pragma once

// The messages between the library and the bus program: one request and one
// reply per call, each a frame of a 32-bit little-endian body length and the
// body. A connection carries one call at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gpib::bus {

inline constexpr int32_t kProtocolVersion = 1;
// Larger frames are refused as garbage; a transfer larger than this is refused
// by the library before it is sent (EARG).
inline constexpr uint32_t kMaxFrameBytes = 1u << 30;
inline constexpr uint32_t kMaxTransferBytes = kMaxFrameBytes - 64;

enum class Op : uint8_t {
  Hello = 1,  // args: protocol version, session to join (0: a new one)
  Find,       // data: the name
  Dev,        // args: board index, pad, sad, tmo, eot, eos
  Online,     // args: 0 or 1
  Read,       // args: count
  Write,      // data: the bytes
  Poll,
  Clear,
  Trigger,
  Wait,  // args: mask
  Eot,
  Eos,
  Pad,
  Sad,
  Tmo,
  Rsv,
  Config,  // args: option, value
};

struct Request {
  Op op = Op::Hello;
  int32_t ud = 0;
  std::array<int32_t, 6> args{};
  std::string data;
};

struct Reply {
  int32_t status = 0;
  std::optional<int32_t> error;  // set when the call defines the error code
  std::optional<int32_t> count;  // set when the call defines the byte count
  int32_t value = 0;             // the descriptor, session or polled byte
  std::string data;              // the bytes read
};

std::string Encode(const Request& request);
std::string Encode(const Reply& reply);
bool Decode(std::string_view body, Request& request);
bool Decode(std::string_view body, Reply& reply);

// Takes the body of the first whole frame off the front of buffer. False
// while the frame is incomplete; tooLarge is set for a frame over the limit.
bool TakeFrame(std::string& buffer, std::string& body, bool& tooLarge);

// Blocking exchange over a connected socket: false when the peer has gone
// or broke the framing.
bool SendFrame(int fd, const std::string& frame);
bool ReceiveFrame(int fd, std::string& body);

}  // namespace gpib::bus
