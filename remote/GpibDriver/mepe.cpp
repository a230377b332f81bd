/*
 * Runs the message exchange as a table-driven state machine on a small status record. An event
 * first changes its flag, then the first matching row picks the next state and the action to
 * answer. The Mepe object wraps this in a lock and lets the driver clear flags that no event
 * clears on its own. The action is only returned; acting on it is left to the caller.
 */
#include "mepe.h"

#include "assertfailed.h"

namespace gpib {
namespace mepe {

namespace {

// An unterminated query ends in kDone and an interrupted one in kReadNoBrq, because the
// interrupting input is already being read. Both drop the byte request; a deadlock keeps it, and
// the kDeadlocked rows test it later.
constexpr Step kUnterminatedStep{kDone, true, kUnterminated};
constexpr Step kInterruptedStep{kReadNoBrq, true, kInterrupted};
constexpr Step kDeadlockStep{kDeadlocked, false, kDeadlock};

constexpr Step To(int32_t state) { return Step{state, false, kNone}; }

// The conditions see the flags after FlagStep, so the current event already counts.
bool Holds(Condition condition, const Status& s) {
  switch (condition) {
    case Condition::kAlways: return true;
    case Condition::kParserBlocked: return s.parserBlocked;
    case Condition::kParserNotBlocked: return !s.parserBlocked;
    case Condition::kInputPending: return s.inputPending;
    case Condition::kInputPendingClear: return !s.inputPending;
    case Condition::kInputOverflow: return s.inputOverflow;
    case Condition::kFormatterBlocked: return s.formatterBlocked;
    case Condition::kInputClearByteRequest: return !s.inputPending && s.byteRequestPending;
    case Condition::kInputClearNoByteRequest: return !s.inputPending && !s.byteRequestPending;
  }
  return false;
}

// The flags that an event sets or clears in every state.
void FlagStep(Status& s, int32_t event) {
  // These flags stick even when no row matches: kGetchBlocked in kReadNoBrq moves nothing, but a
  // later kBrq then finds the parser blocked and answers kUnterminated.
  switch (event) {
    case kNewData: s.byteRequestPending = false; break;
    case kGetchBlocked: s.parserBlocked = true; break;
    case kRfBlocked: s.formatterBlocked = true; break;
    case kBrq: s.byteRequestPending = true; break;
    case kIbOverflow: s.inputOverflow = true; break;
    default: break;
  }
}

}  // namespace

using C = Condition;

// A plain query runs kIdle, kReadNoBrq on new data, kQuery on kValidQuery, kSend on kBrq,
// kResponse on kEomParsed and kDone on kRmtSent. New data in kResponse instead answers
// kInterrupted. Deadlock has two rows because either queue may fill last. Rows that share a state
// and event must keep conditions that exclude each other, or their order starts to matter.
const Transition kTransitions[] = {
    {kIdle, kNewData, C::kAlways, To(kReadNoBrq)},
    {kReadNoBrq, kValidQuery, C::kAlways, To(kQuery)},
    {kReadNoBrq, kEomParsed, C::kInputPendingClear, To(kIdle)},
    {kReadNoBrq, kEomParsed, C::kInputPending, To(kStay)},
    {kReadNoBrq, kBrq, C::kParserBlocked, kUnterminatedStep},
    {kReadNoBrq, kBrq, C::kParserNotBlocked, To(kReadBrq)},
    {kReadBrq, kNewData, C::kAlways, kUnterminatedStep},
    {kReadBrq, kGetchBlocked, C::kAlways, kUnterminatedStep},
    {kReadBrq, kValidQuery, C::kAlways, To(kSend)},
    {kSend, kNewData, C::kAlways, kInterruptedStep},
    {kSend, kGetchBlocked, C::kAlways, kUnterminatedStep},
    {kSend, kEomParsed, C::kInputPending, kInterruptedStep},
    {kSend, kEomParsed, C::kInputPendingClear, To(kResponse)},
    {kQuery, kEomParsed, C::kInputPending, kInterruptedStep},
    {kQuery, kEomParsed, C::kInputPendingClear, To(kResponse)},
    {kQuery, kRfBlocked, C::kInputOverflow, kDeadlockStep},
    {kQuery, kBrq, C::kParserBlocked, kUnterminatedStep},
    {kQuery, kBrq, C::kParserNotBlocked, To(kSend)},
    {kQuery, kIbOverflow, C::kFormatterBlocked, kDeadlockStep},
    {kResponse, kNewData, C::kAlways, kInterruptedStep},
    {kResponse, kRmtSent, C::kAlways, Step{kDone, true, kNone}},
    {kDone, kNewData, C::kAlways, To(kReadNoBrq)},
    {kDeadlocked, kNewData, C::kAlways, To(kStay)},
    {kDeadlocked, kEomParsed, C::kInputPending, To(kReadNoBrq)},
    {kDeadlocked, kEomParsed, C::kInputClearByteRequest, To(kDone)},
    {kDeadlocked, kEomParsed, C::kInputClearNoByteRequest, To(kIdle)},
};
const int kTransitionCount = sizeof(kTransitions) / sizeof(kTransitions[0]);

// Device clear resets the flags along with the state, so it bypasses the table.
Action Apply(Status& status, int32_t event) {
  if (event < 0 || event >= kEventCount) return kNone;
  if (event == kDevClr) {
    status = Status{};
    return kNone;
  }
  FlagStep(status, event);
  for (const Transition& row : kTransitions) {
    if (row.state != status.state || row.event != event || !Holds(row.condition, status)) continue;
    if (row.step.clearsByteRequest) status.byteRequestPending = false;
    if (row.step.next != kStay) status.state = row.step.next;
    return row.step.action;
  }
  return kNone;
}

}  // namespace mepe

Mepe::Mepe(vond::Driver* driver, vond::StatusHandler* statusHandler)
    : driver_(driver), statusHandler_(statusHandler) {
  VOND_ASSERT(driver_ != nullptr && statusHandler_ != nullptr);
}

mepe::Action Mepe::HandleEvent(int32_t event) {
  std::lock_guard<std::mutex> hold(lock_);
  return mepe::Apply(status_, event);
}

// Must be set before kEomParsed is given, since the rows for that event choose by this flag.
void Mepe::SetInputPending(bool pending) {
  std::lock_guard<std::mutex> hold(lock_);
  status_.inputPending = pending;
}

void Mepe::ClearGetchBlocked() {
  std::lock_guard<std::mutex> hold(lock_);
  status_.parserBlocked = false;
}

void Mepe::ClearRfBlocked() {
  std::lock_guard<std::mutex> hold(lock_);
  status_.formatterBlocked = false;
}

void Mepe::ClearIbOverflow() {
  std::lock_guard<std::mutex> hold(lock_);
  status_.inputOverflow = false;
}

mepe::Status Mepe::GetStatus() {
  std::lock_guard<std::mutex> hold(lock_);
  return status_;
}

}  // namespace gpib
