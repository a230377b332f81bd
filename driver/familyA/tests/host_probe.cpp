// What a test of the staged driver needs of the process it loads the driver
// into, under C names: a stand-in clock for the Windows layer (so the
// driver's waits pass without waiting) and the records of the process's
// simulated card. Loaded before the driver, from the stage tree's libraries.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pci/backend.h"
#include "pci/simulated_backend.h"
#include "win/clock.h"
#include "win/window.h"

namespace {

// Moves by its step at every reading and by the time slept.
class SteppingClock final : public win::Clock {
 public:
  uint64_t Milliseconds() override { return now_ += step_; }
  void SleepMilliseconds(win::DWORD milliseconds) override { now_ += milliseconds; }
  uint64_t Peek() const { return now_; }
  void SetStep(uint32_t step) { step_ = step; }

 private:
  std::atomic<uint64_t> now_{1000};
  std::atomic<uint32_t> step_{1};
};

SteppingClock steppingClock;

std::shared_ptr<pci::SimulatedCard> Card() {
  auto backend = std::dynamic_pointer_cast<pci::SimulatedBackend>(pci::CurrentBackend());
  return backend ? backend->Card() : nullptr;
}

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// Installs the stepping clock for the whole process (step ms a reading).
PROBE_EXPORT void HostProbeUseSteppingClock(uint32_t step) {
  steppingClock.SetStep(step);
  win::SetClock(&steppingClock);
}

// The stepping clock's time in ms.
PROBE_EXPORT uint64_t HostProbeClockNow() { return steppingClock.Peek(); }

PROBE_EXPORT void HostProbeClearRecords() {
  if (auto card = Card()) card->ClearRecords();
}

// The recorded window writes at offsets first..last (inclusive), up to n, in
// order; their count, or -1 without a simulated card.
PROBE_EXPORT int32_t HostProbeCardWrites(uint32_t first, uint32_t last, uint32_t* offsets, uint32_t* values,
                                         int32_t n) {
  auto card = Card();
  if (!card) return -1;
  int32_t count = 0;
  for (const pci::WindowWrite& w : card->Writes()) {
    if (w.offset < first || w.offset > last) continue;
    if (count < n) {
      offsets[count] = w.offset;
      values[count] = w.value;
    }
    ++count;
  }
  return count;
}

// The recorded writes of the slave into its address space, up to n, in order;
// their count, or -1 without a simulated card.
PROBE_EXPORT int32_t HostProbeSlaveWrites(uint32_t* addresses, uint16_t* values, int32_t n) {
  auto card = Card();
  if (!card) return -1;
  const std::vector<pci::SlaveWrite> writes = card->SlaveWrites();
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(writes.size()); ++i) {
    addresses[i] = writes[static_cast<size_t>(i)].address;
    values[i] = writes[static_cast<size_t>(i)].value;
  }
  return static_cast<int32_t>(writes.size());
}

// The recorded start addresses of the slave's calls, up to n, in order; their
// count, or -1 without a simulated card.
PROBE_EXPORT int32_t HostProbeSlaveCalls(uint32_t* addresses, int32_t n) {
  auto card = Card();
  if (!card) return -1;
  const std::vector<uint32_t> calls = card->Calls();
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(calls.size()); ++i) addresses[i] = calls[static_cast<size_t>(i)];
  return static_cast<int32_t>(calls.size());
}

// The data words of the serial-write commands to one target, up to n, in
// order; their count, or -1 without a simulated card.
PROBE_EXPORT int32_t HostProbeSerialWords(uint16_t target, uint32_t* words, int32_t n) {
  auto card = Card();
  if (!card) return -1;
  constexpr uint16_t kSerialCommand = 19;
  int32_t count = 0;
  for (const pci::SlaveCommand& c : card->Commands()) {
    if (c.code != kSerialCommand || c.p0 != target) continue;
    if (count < n) words[count] = (uint32_t{c.p1} << 16) | c.p2;
    ++count;
  }
  return count;
}

// How the family-B blocks of this process's simulated card end (the
// policy's End as 0 on command 9, 1 at once, 2 after polls, 3 never).
PROBE_EXPORT void HostProbeSetBlockPolicy(int32_t end, uint32_t polls, uint16_t triggerFrame, uint16_t triggerSample,
                                          int32_t wrapped, uint16_t wrapSlot) {
  if (auto card = Card())
    card->SetBlockPolicy({static_cast<pci::BlockPolicy::End>(std::clamp(end, 0, 3)), polls, triggerFrame,
                          triggerSample, wrapped != 0, wrapSlot});
}

// Blocks started on this process's simulated card; -1 without one.
PROBE_EXPORT int32_t HostProbeBlocks() {
  auto card = Card();
  return card ? static_cast<int32_t>(card->Blocks()) : -1;
}

// A window of this process with the caption, whose messages the calling
// thread takes with HostProbeNextMessage.
PROBE_EXPORT intptr_t HostProbeCreateWindow(const char* caption) { return win::CreateWindowHandle(caption ? caption : ""); }

// The next message posted to the calling thread's windows: 1 with its
// message, wParam and lParam, or 0 when none came within timeoutMs.
PROBE_EXPORT int32_t HostProbeNextMessage(uint32_t timeoutMs, uint32_t* message, uint64_t* wParam, int64_t* lParam) {
  win::MSG msg;
  if (!win::GetMessage(msg, timeoutMs)) return 0;
  *message = msg.message;
  *wParam = msg.wParam;
  *lParam = msg.lParam;
  return 1;
}

// The calibrator of this process's simulated card at amplitude counts (0: off).
PROBE_EXPORT void HostProbeSetCalibrator(double amplitude) {
  if (auto card = Card()) card->SetCalibrator(amplitude);
}
