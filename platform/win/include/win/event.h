#pragma once

#include <memory>
#include <span>
#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

namespace detail {
class SharedSegment;
struct EventState;
}

// A named event shared by every process that opens the name. An auto-reset
// event lets one wait through per Set; a manual-reset one stays set until
// Reset. An empty name gives an event of this process only.
class WIN_API NamedEvent {
 public:
  // Creates the event or opens the existing one (whose kind and state stay as
  // they are). nullptr on failure (LastObjectError says why).
  static std::unique_ptr<NamedEvent> Create(const std::string& name, bool manualReset,
                                            bool initiallySet, bool* existed = nullptr);

  // Opens an existing event; nullptr when there is none.
  static std::unique_ptr<NamedEvent> Open(const std::string& name);

  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  void Set();
  void Reset();
  bool IsManualReset() const;

  // WAIT_OBJECT_0 when the event was (or became) set within the time-out
  // (INFINITE: no limit), taking the signal of an auto-reset event; else
  // WAIT_TIMEOUT.
  DWORD Wait(DWORD timeoutMs);

 private:
  friend DWORD WaitForEvents(std::span<NamedEvent* const> events, DWORD timeoutMs);
  explicit NamedEvent(std::unique_ptr<detail::SharedSegment> segment);
  bool TryTake();

  std::unique_ptr<detail::SharedSegment> segment_;
  detail::EventState* state_;
};

// Waits for the first of the events in list order: when several are set the
// earliest in the list wins, and only the winner's signal is taken. Returns
// WAIT_OBJECT_0 + its index, WAIT_TIMEOUT, or WAIT_FAILED for an empty list,
// a null entry or more than 64 events.
WIN_API DWORD WaitForEvents(std::span<NamedEvent* const> events, DWORD timeoutMs);

}  // namespace win
