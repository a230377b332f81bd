#pragma once

#include <cstdint>
#include <mutex>

namespace vond {
class Driver;
class StatusHandler;
}  // namespace vond

namespace gpib {

// The message exchange control of IEEE 488.2: follows the exchange between
// controller and device and detects the three protocol errors.
namespace mepe {

enum State : int32_t {
  kIdle = 0,
  kReadNoBrq = 1,
  kReadBrq = 2,
  kSend = 3,
  kQuery = 4,
  kResponse = 5,
  kDone = 6,
  kDeadlocked = 7,
};
inline constexpr int32_t kStateCount = 8;

enum Event : int32_t {
  kNewData = 0,      // program message input (or a trigger) arrived
  kGetchBlocked = 1, // the parser waits for input
  kValidQuery = 2,   // the parser recognised a query
  kEomParsed = 3,    // the parser finished a program message
  kRfBlocked = 4,    // the output queue is full
  kBrq = 5,          // the controller addressed the device to talk
  kRmtSent = 6,      // the response message terminator went out
  kIbOverflow = 7,   // the input queue is full
  kDevClr = 8,       // device clear
};
inline constexpr int32_t kEventCount = 9;

enum Action : int32_t {
  kNone = 0,
  kUnterminated = 1,
  kInterrupted = 2,
  kDeadlock = 3,
};

// The state with its five flags.
struct Status {
  int32_t state = kIdle;
  bool parserBlocked = false;
  bool byteRequestPending = false;
  bool inputPending = false;
  bool formatterBlocked = false;
  bool inputOverflow = false;
  bool operator==(const Status&) const = default;
};

// The flag test of a transition row.
enum class Condition : int32_t {
  kAlways,
  kParserBlocked,
  kParserNotBlocked,
  kInputPending,
  kInputPendingClear,
  kInputOverflow,
  kFormatterBlocked,
  kInputClearByteRequest,  // input pending clear, byte request pending
  kInputClearNoByteRequest,
};

// What a row does: the next state (kStay keeps it), whether it clears the
// byte request and the action it answers.
struct Step {
  int32_t next;
  bool clearsByteRequest;
  Action action;
};
inline constexpr int32_t kStay = -1;

struct Transition {
  int32_t state;
  int32_t event;
  Condition condition;
  Step step;
};

// The transition table; the first row whose state, event and condition
// match decides. A pair without a matching row changes nothing.
extern const Transition kTransitions[];
extern const int kTransitionCount;

// One event on a status: device clear, the flag step, then the table.
// Events outside 0..8 change nothing.
Action Apply(Status& status, int32_t event);

}  // namespace mepe

// The exchange control object of a GPIB driver; every operation takes its
// lock, so the driver's threads may give events concurrently.
class Mepe {
 public:
  // Both objects must be given; the state machine does not use them.
  Mepe(vond::Driver* driver, vond::StatusHandler* statusHandler);

  mepe::Action HandleEvent(int32_t event);
  void SetInputPending(bool pending);
  void ClearGetchBlocked();
  void ClearRfBlocked();
  void ClearIbOverflow();
  mepe::Status GetStatus();

 private:
  vond::Driver* driver_;
  vond::StatusHandler* statusHandler_;
  std::mutex lock_;
  mepe::Status status_;
};

}  // namespace gpib
