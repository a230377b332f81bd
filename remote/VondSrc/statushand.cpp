/*
 * Keeps the status registers and the error queue consistent under one lock and reports status byte
 * changes to a sink. Public operations run as lambdas through Locked, or through Changing when the
 * status byte may be affected. The three other registers are built on the status byte, each with
 * its summary bit there. Changing expects a clear change flag on entry, and Notify clears it again
 * after telling the sink.
 */
#include "statushand.h"

#include <initializer_list>
#include <type_traits>

#include "assertfailed.h"

namespace vond {
namespace {

// Standard event status bits set by error/event codes, tested in this order
// on n = -code; the first row that holds n decides.
struct EsrBitRow {
  int32_t low;
  int32_t high;
  int32_t bit;
};
// The row for 350 must stay ahead of 300..399: code -350 then yields no bit, while -310 passes it
// by and yields bit 3.
constexpr EsrBitRow kEsrBits[] = {
    {100, 199, 5},                      // command error
    {200, 299, 4},                      // execution error
    {350, 350, StatusHandler::kNoBit},  // queue overflow
    {300, 399, 3},                      // device-dependent error
    {400, 499, 2},                      // query error
    {500, 599, 7},                      // power on
    {600, 699, 6},                      // user request
    {700, 799, 1},                      // request control
    {800, 899, 0},                      // operation complete
};

constexpr int32_t kEnabledLow = -499;
constexpr int32_t kEnabledHigh = -100;

}  // namespace

// statusByte_ is declared before the registers that receive its address, so it is constructed
// before them and destroyed after them. That member order must stay.
StatusHandler::StatusHandler()
    : queue_(kQueueCapacity),
      questionable_(&statusByte_, kQuestionableSummaryBit),
      operation_(&statusByte_, kOperationSummaryBit),
      standardEvent_(&statusByte_, kEventStatusBit),
      enableList_(kEnableListCapacity) {
  PresetEnableList();
  // Power-on status clear of IEEE 488.2 (there is no *PSC): no standard
  // event and no service request is enabled until the controller says so.
  standardEvent_.SetEnable(0);
  statusByte_.SetEnable(0);
  // No sink is known yet, so a change flag left by the setup is dropped here; otherwise the first
  // call of Changing could fail its assertion.
  statusByte_.ResetChanged();
}

int32_t StatusHandler::EsrBitForCode(int32_t code) {
  // Widened before negating, because the negative of the smallest 32-bit value does not fit in 32
  // bits.
  const int64_t n = -static_cast<int64_t>(code);
  for (const EsrBitRow& row : kEsrBits) {
    if (row.low <= n && n <= row.high) return row.bit;
  }
  return kNoBit;
}

bool StatusHandler::SkipsRestOfMessage(const EeInfo& error) {
  if (error.Record().GetKind() != EeRecord::kError) return true;
  const int32_t bit = EsrBitForCode(error.GetCode());
  // Code -222 gives bit 4 and lets the message go on; -113 gives bit 5 and skips the rest, as does
  // -350 with kNoBit.
  return bit != 3 && bit != 4;
}

// Takes no lock itself; callers already hold it.
StatusReg& StatusHandler::Reg(int32_t reg) {
  switch (reg) {
    case kQuestionable:
      return questionable_;
    case kOperation:
      return operation_;
    case kStandardEvent:
      return standardEvent_;
    case kStatusByte:
      return statusByte_;
    default:
      AssertFailed(__FILE__, __LINE__, "register number outside 0..3");
  }
}

// A flag still set here means an earlier operation changed the status byte without telling a sink.
// Work run through Locked must therefore leave that flag alone.
void StatusHandler::BeginOperation() const { VOND_ASSERT(!statusByte_.HasChanged()); }

template <class Operation>
auto StatusHandler::Locked(Operation operation) {
  // The mutex is not recursive, so an operation must not call a public method that locks again.
  std::lock_guard guard(lock_);
  return operation();
}

template <class Operation>
auto StatusHandler::Changing(StatusByteSink& sink, Operation operation) {
  std::lock_guard guard(lock_);
  BeginOperation();
  if constexpr (std::is_void_v<decltype(operation())>) {
    operation();
    Notify(sink);
  } else {
    // The result is held while the sink is told, still under the lock, and returned afterwards;
    // the void case needs its own branch because it has nothing to hold.
    const auto result = operation();
    Notify(sink);
    return result;
  }
}

void StatusHandler::Notify(StatusByteSink& sink) {
  // Operations may call this midway; the call at the end of Changing then does nothing unless
  // something changed since.
  if (!statusByte_.HasChanged()) return;
  sink.UpdateStatusByte(statusByte_.GetCondition(), statusByte_.GetEnable());
  statusByte_.ResetChanged();
}

void StatusHandler::UpdateQueueBit(StatusByteSink& sink) {
  if (queue_.IsEmpty()) {
    statusByte_.ClearConditionBit(kErrorQueueBit);
  } else {
    statusByte_.SetConditionBit(kErrorQueueBit);
  }
  Notify(sink);
}

void StatusHandler::PresetEnableList() {
  // Emptied first because AddRange adds to what the list already holds.
  enableList_.Clear();
  enableList_.AddRange(kEnabledLow, kEnabledHigh);
}

void StatusHandler::Clear(StatusByteSink& sink) {
  Changing(sink, [this] {
    // The queue is emptied without UpdateQueueBit; its bit 2 falls with the status byte's clear
    // below, which keeps only mask 0x10.
    queue_.Clear();
    questionable_.Clear();
    operation_.Clear();
    // The output queue is not touched, so message available stays: the
    // drivers clear it when the queue empties (a new program message that
    // finds a response unread interrupts it and discards the response).
    statusByte_.ClearKeeping(static_cast<uint16_t>(1u << kMessageAvailableBit));
    standardEvent_.Clear();
  });
}

void StatusHandler::Preset(StatusByteSink& sink) {
  Changing(sink, [this] {
    // The standard event and status byte registers keep their enables, and queued errors stay.
    for (StatusReg* reg : {&operation_, &questionable_}) {
      reg->SetEnable(0);
      reg->SetPtr(StatusReg::kAllBits);
      reg->SetNtr(0);
    }
    PresetEnableList();
  });
}

void StatusHandler::SetConditionBit(int32_t reg, int32_t bit, StatusByteSink& sink) {
  Changing(sink, [&] { Reg(reg).SetConditionBit(bit); });
}

void StatusHandler::ClearConditionBit(int32_t reg, int32_t bit, StatusByteSink& sink) {
  Changing(sink, [&] { Reg(reg).ClearConditionBit(bit); });
}

uint16_t StatusHandler::ReadCondition(int32_t reg, StatusByteSink& sink) {
  return Changing(sink, [&] {
    StatusReg& target = Reg(reg);
    const uint16_t value = target.GetCondition();
    // The value is taken before the clear, which is also why a read needs the sink: clearing can
    // alter the summary in the status byte.
    if (reg == kStandardEvent) target.Clear();
    return value;
  });
}

uint16_t StatusHandler::ReadEvent(int32_t reg, StatusByteSink& sink) {
  return Changing(sink, [&] { return Reg(reg).ReadAndClearEvent(); });
}

void StatusHandler::SetEnable(int32_t reg, uint16_t value, StatusByteSink& sink) {
  Changing(sink, [&] { Reg(reg).SetEnable(value); });
}

uint16_t StatusHandler::GetEnable(int32_t reg) {
  return Locked([&] { return Reg(reg).GetEnable(); });
}

uint16_t StatusHandler::GetPtr(int32_t reg) {
  return Locked([&] { return Reg(reg).GetPtr(); });
}

void StatusHandler::SetPtr(int32_t reg, uint16_t value) {
  Locked([&] { Reg(reg).SetPtr(value); });
}

uint16_t StatusHandler::GetNtr(int32_t reg) {
  return Locked([&] { return Reg(reg).GetNtr(); });
}

void StatusHandler::SetNtr(int32_t reg, uint16_t value) {
  Locked([&] { Reg(reg).SetNtr(value); });
}

void StatusHandler::SetErrorEnableList(const IntSet& list) {
  // Affects only errors pushed later; entries already queued stay.
  Locked([&] { enableList_.Assign(list); });
}

void StatusHandler::PushError(const EeInfo& error, StatusByteSink& sink) {
  Changing(sink, [&] {
    VOND_ASSERT(error.Record().GetKind() == EeRecord::kError);
    const int32_t code = error.GetCode();
    const int32_t bit = EsrBitForCode(code);
    // The event bit and the queue entry are decided separately. With the preset list, -113 sets
    // bit 5 and is queued, -350 sets no bit but is queued, and -800 sets bit 0 without being
    // queued.
    if (bit != kNoBit) {
      standardEvent_.SetConditionBit(bit);
      // Told before the queue is touched, so one error can reach the sink twice: first for the
      // event summary, then for the queue bit.
      Notify(sink);
    }
    if (enableList_.Contains(code)) {
      queue_.Push(error.Record());
      UpdateQueueBit(sink);
    }
  });
}

void StatusHandler::PopError(EeRecord& out, StatusByteSink& sink) {
  Changing(sink, [&] {
    queue_.Pop(out);
    // Taking the last entry clears the queue bit; while others remain it is set again.
    UpdateQueueBit(sink);
  });
}

int32_t StatusHandler::ErrorCount() {
  return Locked([&] { return queue_.Count(); });
}

void StatusHandler::CheckInvariants() {
  Locked([this] {
    queue_.CheckInvariants();
    // Relies on the register numbers running from 0 to 3 without a gap.
    for (int32_t reg = kQuestionable; reg <= kStatusByte; ++reg) Reg(reg).CheckInvariants();
    enableList_.CheckInvariants();
  });
}

}  // namespace vond
