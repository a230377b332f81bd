#pragma once

#include <cstdint>
#include <vector>

#include "basedto.h"

namespace vond {

// The pooled values of the grammars' pooled slots: one value per slot, made
// by the slot's factory when the slot is registered, owned by the pool and
// reused by every command that names the slot. Tables grow by 16 entries.
class DtoPool {
 public:
  static constexpr int32_t kGrowth = 16;

  DtoPool() = default;
  DtoPool(const DtoPool&) = delete;
  DtoPool& operator=(const DtoPool&) = delete;
  ~DtoPool();

  // Calls the slot's factory and keeps the value, marked pooled, under the
  // slot's address.
  void Register(const ParamFactory* slot);
  // The value registered under this slot; an unregistered slot is an
  // internal fault.
  BaseDto* Get(const ParamFactory* slot) const;
  int32_t Count() const { return static_cast<int32_t>(values_.size()); }
  int32_t Capacity() const { return capacity_; }
  void CheckInvariants() const;

 private:
  int32_t capacity_ = 0;
  std::vector<BaseDto*> values_;
  std::vector<const ParamFactory*> keys_;
};

}  // namespace vond
