/*
 * Keeps queued messages in a deque under one lock and mirrors its fill level in two events that
 * other threads can wait on. The calls that add an entry and those that remove one change the
 * events under the same lock as the deque, so a waiter on either side sees a matching state.
 */
#include "ipqueue.h"

#include <array>

#include "assertfailed.h"
#include "win/types.h"

namespace gpib {

Ipqueue::Ipqueue(int32_t capacity, win::NamedEvent* stopEvent, const char* label)
    : notEmpty_(win::NamedEvent::Create("", true, false)),
      notFull_(win::NamedEvent::Create("", true, true)),
      stop_(stopEvent),
      capacity_(capacity),
      label_(label ? label : "") {
  VOND_ASSERT(notEmpty_ && notFull_ && stop_);
}

Ipqueue::~Ipqueue() { Flush(); }

// The wait runs without the lock, because Get and Flush need it to make room. WAIT_OBJECT_0 means
// room, the next value means stop.
void Ipqueue::Put(IpqueueEntry entry) {
  if (!HasRoom()) {
    std::array<win::NamedEvent*, 2> events{notFull_.get(), stop_};
    const win::DWORD result = win::WaitForEvents(events, win::INFINITE);
    VOND_ASSERT(result == win::WAIT_OBJECT_0 || result == win::WAIT_OBJECT_0 + 1);
  }
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_back(std::move(entry));
  NoteAdded();
}

void Ipqueue::PutFront(IpqueueEntry entry) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_front(std::move(entry));
  NoteAdded();
}

// With capacity 2, the second entry resets not-full, so the next Put waits.
void Ipqueue::NoteAdded() {
  if (static_cast<int32_t>(entries_.size()) >= capacity_) notFull_->Reset();
  notEmpty_->Set();
}

// Taking the last entry must reset not-empty here, since a manual-reset event would otherwise keep
// waking the reader on an empty queue.
int32_t Ipqueue::Get(IpqueueEntry& entry) {
  std::lock_guard<std::mutex> hold(lock_);
  if (entries_.empty()) return -1;
  entry = std::move(entries_.front());
  entries_.pop_front();
  if (entries_.empty()) notEmpty_->Reset();
  notFull_->Set();
  return 0;
}

void Ipqueue::Flush() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
  notFull_->Set();
  notEmpty_->Reset();
}

bool Ipqueue::IsNotEmpty() {
  std::lock_guard<std::mutex> hold(lock_);
  return !entries_.empty();
}

bool Ipqueue::HasRoom() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(entries_.size()) < capacity_;
}

int32_t Ipqueue::Count() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(entries_.size());
}

IpqueueEntry MessageEntry(const vond::DriverMsg& message) {
  IpqueueEntry entry;
  entry.message = std::make_unique<vond::DriverMsg>(message);
  return entry;
}

}  // namespace gpib
