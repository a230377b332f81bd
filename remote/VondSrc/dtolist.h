#pragma once

#include <array>
#include <cstdint>

#include "eeinfo.h"

namespace vond {

class BaseDto;
class Driver;

// An ordered list of up to 1024 data-type objects, not owned. The same
// object may stand in the list more than once.
class DtoList {
 public:
  static constexpr int32_t kCapacity = 1024;
  static constexpr int32_t kTooManyParametersCode = -100;
  static constexpr const char* kTooManyParametersText = "Too many parameters";

  DtoList() { entries_.fill(nullptr); }

  // Appends value and clears info; on a full list info gets the error -100
  // "Too many parameters" and the list is unchanged.
  void Add(BaseDto* value, EeInfo& info);
  // Removes the first occurrence, keeping the order.
  void Remove(const BaseDto* value);
  // Removes one occurrence of each entry of other.
  void RemoveAll(const DtoList& other);
  BaseDto* Get(int32_t index) const;
  int32_t Count() const { return count_; }
  bool Contains(const BaseDto* value) const;
  // Writes each distinct object once, in order of first occurrence; returns
  // their number.
  int32_t CollectUnique(std::array<BaseDto*, kCapacity>& table) const;
  // Releases each distinct object once, then clears the list.
  void ReleaseAll();
  void Clear();
  // Writes the values as one response unit's data elements, joined by ",";
  // stops at the first failure. Afterwards every distinct object goes once
  // to the driver's output queue under the current response number (idle
  // ones are released there at once) and the unit is marked complete; the
  // objects leave bound (when given) and this list is cleared.
  void WriteResponses(Driver& driver, EeInfo& info, DtoList* bound);
  void CheckInvariants() const;

 private:
  std::array<BaseDto*, kCapacity> entries_;
  int32_t count_ = 0;
};

// How a handler answers: the value, made for this response, is marked
// transient and appended; a value the list refuses is deleted and the
// list's error stays in info. Answers whether it was taken.
bool AppendResponse(DtoList& responses, BaseDto* value, EeInfo& info);

}  // namespace vond
