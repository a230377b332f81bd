/*
 * Turns edges of single condition bits into event bits and carries the enabled events upwards as
 * one summary bit. A change passes a transition filter into event_, and UpdateSummary then calls
 * the parent's virtual SetConditionBit or ClearConditionBit, which may report further up in the
 * same way. StatusByteReg is its own parent, so its summary lands in its own condition; its
 * overrides wrap the base operations to note net changes until ResetChanged.
 */
#include "statusreg.h"

#include <initializer_list>

#include "assertfailed.h"

namespace vond {

StatusReg::StatusReg(StatusReg* parent, int32_t summaryBit) { SetParent(parent, summaryBit); }

void StatusReg::SetParent(StatusReg* parent, int32_t summaryBit) {
  VOND_ASSERT(summaryBit >= 0 && summaryBit <= kHighestBit);
  VOND_ASSERT(summaryBit == 0 || parent != nullptr);
  parent_ = parent;
  summaryBit_ = summaryBit;
  // Reports at once, so that the parent's bit agrees from the start: a new register has no event
  // and clears it. The parent is not owned.
  UpdateSummary();
}

uint16_t StatusReg::BitMask(int32_t bit) {
  VOND_ASSERT(bit >= 0 && bit <= kHighestBit);
  return static_cast<uint16_t>(1u << bit);
}

void StatusReg::CheckValue(uint16_t value) { VOND_ASSERT((value & ~kAllBits) == 0); }

void StatusReg::UpdateSummary() {
  if (parent_ == nullptr) return;
  if ((event_ & enable_) != 0) {
    parent_->SetConditionBit(summaryBit_);
  } else {
    parent_->ClearConditionBit(summaryBit_);
  }
}

void StatusReg::Clear() { ClearAllBut(0); }

void StatusReg::ClearAllBut(uint16_t kept) {
  condition_ &= kept;
  event_ &= kept;
  UpdateSummary();
}

void StatusReg::SetConditionBit(int32_t bit) {
  const uint16_t mask = BitMask(bit);
  // Only an edge counts: a bit that stays set does not raise its event again after
  // ReadAndClearEvent. This return also ends the recursion when a register is its own parent.
  if ((condition_ & mask) != 0) return;
  condition_ |= mask;
  if ((ptr_ & mask) != 0) {
    event_ |= mask;
    UpdateSummary();
  }
}

void StatusReg::ClearConditionBit(int32_t bit) {
  const uint16_t mask = BitMask(bit);
  if ((condition_ & mask) == 0) return;
  condition_ &= static_cast<uint16_t>(~mask);
  if ((ntr_ & mask) != 0) {
    event_ &= static_cast<uint16_t>(~mask);
    UpdateSummary();
  }
}

void StatusReg::SetEnable(uint16_t value) {
  CheckValue(value);
  enable_ = value;
  UpdateSummary();
}

void StatusReg::SetEnableBit(int32_t bit) {
  enable_ |= BitMask(bit);
  UpdateSummary();
}

void StatusReg::ClearEnableBit(int32_t bit) {
  enable_ &= static_cast<uint16_t>(~BitMask(bit));
  UpdateSummary();
}

uint16_t StatusReg::ReadAndClearEvent() {
  const uint16_t value = event_;
  event_ = 0;
  UpdateSummary();
  return value;
}

void StatusReg::SetPtr(uint16_t value) {
  CheckValue(value);
  ptr_ = value;
}

void StatusReg::SetNtr(uint16_t value) {
  CheckValue(value);
  ntr_ = value;
}

void StatusReg::CheckInvariants() const {
  for (const uint16_t word : {condition_, event_, ptr_, ntr_, enable_}) CheckValue(word);
  VOND_ASSERT(summaryBit_ >= 0 && summaryBit_ <= kHighestBit);
  VOND_ASSERT(summaryBit_ == 0 || parent_ != nullptr);
}

StatusByteReg::StatusByteReg() {
  SetEnable(kAllBits & static_cast<uint16_t>(~BitMask(kMasterSummaryBit)));
  // From zero, a rising bit 5 makes condition and event 0x20; the enable 0x7fbf passes it, so a
  // nested call sets bit 6 (0x60), and the next one finds bit 6 set and returns.
  SetParent(this, kMasterSummaryBit);
  ResetChanged();
}

// The flag records the net change: a summary that falls and rises again
// inside one operation (the virtual calls of the summary nest) is none.
template <class Operation>
void StatusByteReg::WatchCondition(Operation operation) {
  const uint16_t before = GetCondition();
  // Saved because nested calls write the flag too. With condition and event 0x60, keeping only
  // 0x20 drops bit 6 and the summary sets it again; the outer call sees 0x60 as before and
  // restores the old flag.
  const bool changedBefore = conditionChanged_;
  operation();
  conditionChanged_ = changedBefore || GetCondition() != before;
}

template <class Operation>
void StatusByteReg::WatchEnable(Operation operation) {
  const uint16_t before = GetEnable();
  operation();
  if (GetEnable() != before) enableChanged_ = true;
}

void StatusByteReg::Clear() {
  WatchCondition([this] { StatusReg::Clear(); });
}

void StatusByteReg::ClearKeeping(uint16_t kept) {
  WatchCondition([this, kept] { ClearAllBut(kept); });
}

void StatusByteReg::SetConditionBit(int32_t bit) {
  WatchCondition([this, bit] { StatusReg::SetConditionBit(bit); });
}

void StatusByteReg::ClearConditionBit(int32_t bit) {
  WatchCondition([this, bit] { StatusReg::ClearConditionBit(bit); });
}

void StatusByteReg::SetEnable(uint16_t value) {
  // An enabled bit 6 would hold the summary up by its own event after the other events had gone.
  // 0xff is stored as 0xbf.
  const uint16_t withoutMss = value & static_cast<uint16_t>(~BitMask(kMasterSummaryBit));
  WatchEnable([this, withoutMss] { StatusReg::SetEnable(withoutMss); });
}

void StatusByteReg::SetEnableBit(int32_t bit) {
  if (bit == kMasterSummaryBit) return;
  WatchEnable([this, bit] { StatusReg::SetEnableBit(bit); });
}

void StatusByteReg::ClearEnableBit(int32_t bit) {
  WatchEnable([this, bit] { StatusReg::ClearEnableBit(bit); });
}

void StatusByteReg::ResetChanged() {
  conditionChanged_ = false;
  enableChanged_ = false;
}

}  // namespace vond
