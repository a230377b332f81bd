/*
 * Keeps the ordered values of a command or response in a fixed array whose first count_ entries
 * are in use and whose rest are null. Since an object may stand in the list twice, the paths that
 * give objects up first reduce the list to distinct pointers, then clear it, and only then release
 * or hand over. WriteResponses sends the values through the driver and passes them to it;
 * AppendResponse feeds such a list.
 */
#include "dtolist.h"

#include <algorithm>

#include "assertfailed.h"
#include "basedto.h"
#include "driver.h"

namespace vond {

void DtoList::Add(BaseDto* value, EeInfo& info) {
  VOND_ASSERT(value != nullptr);
  if (count_ == kCapacity) {
    info.SetError(kTooManyParametersCode, kTooManyParametersText);
    return;
  }
  entries_[static_cast<std::size_t>(count_++)] = value;
  info.Reset();
}

void DtoList::Remove(const BaseDto* value) {
  const auto end = entries_.begin() + count_;
  const auto found = std::find(entries_.begin(), end, value);
  if (found == end) return;
  // Closes the gap: removing A from A B C first gives B C C, then the last slot is set to null.
  // When the last entry is removed, nothing is copied.
  std::copy(found + 1, end, found);
  entries_[static_cast<std::size_t>(--count_)] = nullptr;
}

void DtoList::RemoveAll(const DtoList& other) {
  // A copy, so that removing a list from itself empties it.
  const std::array<BaseDto*, kCapacity> others = other.entries_;
  const int32_t otherCount = other.count_;
  for (int32_t i = 0; i < otherCount; ++i) Remove(others[static_cast<std::size_t>(i)]);
}

BaseDto* DtoList::Get(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < count_);
  BaseDto* value = entries_[static_cast<std::size_t>(index)];
  VOND_ASSERT(value != nullptr);
  return value;
}

bool DtoList::Contains(const BaseDto* value) const {
  const auto end = entries_.begin() + count_;
  return std::find(entries_.begin(), end, value) != end;
}

int32_t DtoList::CollectUnique(std::array<BaseDto*, kCapacity>& table) const {
  int32_t unique = 0;
  for (int32_t i = 0; i < count_; ++i) {
    BaseDto* value = entries_[static_cast<std::size_t>(i)];
    const auto seenEnd = table.begin() + unique;
    // Only the filled part of table is searched, so the caller need not initialise it. A, B, A
    // gives A, B and the result 2.
    if (std::find(table.begin(), seenEnd, value) == seenEnd) {
      table[static_cast<std::size_t>(unique++)] = value;
    }
  }
  return unique;
}

void DtoList::ReleaseAll() {
  if (count_ == 0) return;
  if (count_ == 1) {
    // One value is unique as it stands.
    BaseDto* value = entries_[0];
    // The entry is emptied before Release, which may delete the object, so the list does not hold
    // a dangling pointer.
    entries_[0] = nullptr;
    count_ = 0;
    value->Release();
    return;
  }
  // Collect first: releasing a transient object deletes it.
  std::array<BaseDto*, kCapacity> unique;
  const int32_t n = CollectUnique(unique);
  Clear();
  for (int32_t i = 0; i < n; ++i) unique[static_cast<std::size_t>(i)]->Release();
}

void DtoList::Clear() {
  // Only the entries in use: a list is cleared after every message unit.
  std::fill(entries_.begin(), entries_.begin() + count_, nullptr);
  count_ = 0;
}

void DtoList::WriteResponses(Driver& driver, EeInfo& info, DtoList* bound) {
  info.Reset();
  if (count_ == 0) return;
  for (int32_t i = 0; i < count_; ++i) {
    if (i > 0) {
      // A further element can follow only if the driver can still end arbitrary ASCII data;
      // otherwise the loop stops before the comma is written.
      if (!driver.ArbitraryAsciiClear()) {
        info.SetError(kAfterArbitraryDataCode, kAfterArbitraryDataText);
        break;
      }
      driver.PutChar(',');
    }
    entries_[static_cast<std::size_t>(i)]->WriteResponse(driver, info);
    if (!info.IsOk()) break;
  }
  // Also after a failure: every object is handed over, so that none is lost.
  std::array<BaseDto*, kCapacity> unique;
  const int32_t n = CollectUnique(unique);
  if (bound != nullptr) {
    // Must come before the hand-over, because the driver releases idle objects at once and bound
    // would keep pointers to them.
    for (int32_t i = 0; i < n; ++i) bound->Remove(unique[static_cast<std::size_t>(i)]);
  }
  Clear();
  for (int32_t i = 0; i < n; ++i) driver.RetainResponseData(unique[static_cast<std::size_t>(i)]);
  driver.PlaceMarker();
}

void DtoList::CheckInvariants() const {
  VOND_ASSERT(count_ >= 0 && count_ <= kCapacity);
  for (int32_t i = 0; i < kCapacity; ++i) {
    const BaseDto* value = entries_[static_cast<std::size_t>(i)];
    // Checks both directions: no null among the entries in use and no leftover pointer behind
    // them.
    VOND_ASSERT((i < count_) == (value != nullptr));
  }
  for (int32_t i = 0; i < count_; ++i) entries_[static_cast<std::size_t>(i)]->CheckInvariants();
}

bool AppendResponse(DtoList& responses, BaseDto* value, EeInfo& info) {
  value->MarkTransient();
  responses.Add(value, info);
  // Add resets info on success, so an earlier error in info cannot be mistaken for a refusal.
  // After a refusal the list holds no pointer to value, which makes the delete possible.
  if (info.IsOk()) return true;
  delete value;
  return false;
}

}  // namespace vond
