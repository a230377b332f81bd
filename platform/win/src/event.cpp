/*
 * Implements named events as atomic words in shared memory, so objects opened under one name act
 * on the same state. Set raises the signal, moves the sequence and wakes the sleepers; a waiter
 * reads the sequence, tries to take the signal, and sleeps only while the sequence is unchanged.
 * Both orders are needed, or a wake could be lost.
 */
#include "win/event.h"

#include <atomic>
#include <new>
#include <vector>

#include "futex.h"
#include "shared_segment.h"

namespace win {
namespace detail {

// Lock-free so that a process dying at any point leaves the event usable.
struct EventState {
  std::atomic<uint32_t> sequence;  // moves on every Set; waiters sleep on it
  std::atomic<uint32_t> signaled;
  uint32_t manualReset;
};

}  // namespace detail

using detail::EventState;
using detail::SegmentKind;
using detail::SharedSegment;

namespace {
// Keeps the highest success result, WAIT_OBJECT_0 + 63, below WAIT_ABANDONED (128).
constexpr size_t kMaxWaitEvents = 64;
}

// state_ points into the memory segment_ holds, so segment_ must be declared first in the class
// and outlive it.
NamedEvent::NamedEvent(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), state_(static_cast<EventState*>(segment_->Payload())) {}

NamedEvent::~NamedEvent() = default;

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& name, bool manualReset,
                                               bool initiallySet, bool* existed) {
  auto initialize = [&](void* payload) {
    auto* state = new (payload) EventState{};
    state->manualReset = manualReset ? 1 : 0;
    state->signaled.store(initiallySet ? 1 : 0);
  };
  auto segment = SharedSegment::Open({name, SegmentKind::Event, sizeof(EventState), true, initialize, {}},
                                     existed);
  if (!segment) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(segment)));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
  auto segment = detail::OpenExistingSegment(name, SegmentKind::Event, sizeof(EventState));
  if (!segment) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(segment)));
}

// The signal goes up before the sequence moves; otherwise a waiter could read the new sequence,
// find no signal and sleep through the wake. Two Sets before a take count as one signal.
void NamedEvent::Set() {
  state_->signaled.store(1, std::memory_order_release);
  state_->sequence.fetch_add(1, std::memory_order_acq_rel);
  detail::WakeAll(&state_->sequence);
}

// Sleepers need no wake here: they wait for a signal, not for its end.
void NamedEvent::Reset() { state_->signaled.store(0, std::memory_order_release); }

bool NamedEvent::IsManualReset() const { return state_->manualReset != 0; }

bool NamedEvent::TryTake() {
  // A manual-reset event is only looked at and stays set for other waiters.
  if (state_->manualReset) return state_->signaled.load(std::memory_order_acquire) != 0;
  uint32_t set = 1;
  // The exchange from 1 to 0 succeeds for one taker per signal, even across processes; the others
  // go back to sleep.
  return state_->signaled.compare_exchange_strong(set, 0, std::memory_order_acq_rel);
}

DWORD NamedEvent::Wait(DWORD timeoutMs) {
  NamedEvent* self = this;
  return WaitForEvents({&self, 1}, timeoutMs);
}

DWORD WaitForEvents(std::span<NamedEvent* const> events, DWORD timeoutMs) {
  if (events.empty() || events.size() > kMaxWaitEvents) return WAIT_FAILED;
  for (NamedEvent* e : events) {
    if (!e) return WAIT_FAILED;
  }
  detail::Deadline deadline = detail::Deadline::After(timeoutMs);
  std::vector<std::atomic<uint32_t>*> words;
  for (NamedEvent* e : events) words.push_back(&e->state_->sequence);
  std::vector<uint32_t> seen(events.size());
  while (true) {
    // Read the sequences before looking: a Set after the look changes one of
    // them, so the sleep below returns at once instead of missing it.
    for (size_t i = 0; i < events.size(); ++i) seen[i] = words[i]->load(std::memory_order_acquire);
    for (size_t i = 0; i < events.size(); ++i) {
      // The lowest index wins and only that event is taken: with events 1 and 2 set, the result is
      // WAIT_OBJECT_0 + 1 and event 2 stays set.
      if (events[i]->TryTake()) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    }
    // Checked after the look, so a zero time-out still takes an event that is already set.
    if (timeoutMs == 0 || deadline.Passed()) return WAIT_TIMEOUT;
    detail::WaitOnWords(words, seen, deadline);
  }
}

}  // namespace win
