/*
 * Creates one value per registered grammar slot and finds it again by the slot's address, not by
 * the factory stored there. Values and keys sit at equal indexes in two parallel tables, so both
 * must grow together. Slots have to be registered before Get asks for them.
 */
#include "dtopool.h"

#include "assertfailed.h"

namespace vond {

DtoPool::~DtoPool() {
  for (BaseDto* value : values_) delete value;
}

void DtoPool::Register(const ParamFactory* slot) {
  VOND_ASSERT(slot != nullptr && *slot != nullptr);
  BaseDto* value = (*slot)();
  VOND_ASSERT(value != nullptr);
  if (Count() == capacity_) {
    // Room is added in steps of kGrowth: the 17th registration raises the capacity from 16 to 32.
    capacity_ += kGrowth;
    values_.reserve(static_cast<std::size_t>(capacity_));
    keys_.reserve(static_cast<std::size_t>(capacity_));
  }
  value->MarkPooled();
  values_.push_back(value);
  keys_.push_back(slot);
}

BaseDto* DtoPool::Get(const ParamFactory* slot) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // The first match wins if a slot was registered twice; the destructor still deletes both
    // values.
    if (keys_[i] == slot) return values_[i];
  }
  AssertFailed(__FILE__, __LINE__, "slot was never registered");
}

void DtoPool::CheckInvariants() const {
  VOND_ASSERT(capacity_ >= Count() && Count() >= 0);
  VOND_ASSERT(keys_.size() == values_.size());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    VOND_ASSERT(values_[i] != nullptr);
    VOND_ASSERT(values_[i]->GetOwnership() == BaseDto::kPooled);
    VOND_ASSERT(keys_[i] != nullptr);
  }
}

}  // namespace vond
