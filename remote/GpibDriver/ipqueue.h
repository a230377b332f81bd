#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "driverMsg.h"
#include "win/event.h"

namespace gpib {

// One queued driver message with the bytes that go with it. The meaning of
// length and flag belongs to the driver that fills the queue.
struct IpqueueEntry {
  std::unique_ptr<vond::DriverMsg> message;
  std::unique_ptr<char[]> data;
  int32_t length = 0;
  int32_t flag = 0;
};

// A bounded, locked queue of driver messages between a bus thread and the
// driver thread, with a manual-reset not-empty event (set while entries wait)
// and a manual-reset not-full event (set while there is room). Both events
// belong to this process only. Put waits while the queue is full, until
// there is room or the owner's stop event is set; after a stop it puts the
// entry anyway, so the count can pass the capacity.
class Ipqueue {
 public:
  // The stop event stays the owner's and must outlive the queue.
  Ipqueue(int32_t capacity, win::NamedEvent* stopEvent, const char* label);
  // Frees every entry.
  ~Ipqueue();
  Ipqueue(const Ipqueue&) = delete;
  Ipqueue& operator=(const Ipqueue&) = delete;

  void Put(IpqueueEntry entry);
  // Inserts at the head without waiting (gives back a partly read entry).
  void PutFront(IpqueueEntry entry);
  // 0 when an entry was taken, -1 when the queue was empty. Never waits.
  int32_t Get(IpqueueEntry& entry);
  void Flush();
  bool IsNotEmpty();
  bool HasRoom();
  int32_t Count();

  win::NamedEvent& NotEmptyEvent() { return *notEmpty_; }
  win::NamedEvent& NotFullEvent() { return *notFull_; }
  const std::string& Label() const { return label_; }

 private:
  // Called with the lock held after an entry came in.
  void NoteAdded();

  std::deque<IpqueueEntry> entries_;
  std::mutex lock_;
  std::unique_ptr<win::NamedEvent> notEmpty_;
  std::unique_ptr<win::NamedEvent> notFull_;
  win::NamedEvent* stop_;
  int32_t capacity_;
  std::string label_;
};

// Shorthand for an entry that carries a message only.
IpqueueEntry MessageEntry(const vond::DriverMsg& message);

}  // namespace gpib
