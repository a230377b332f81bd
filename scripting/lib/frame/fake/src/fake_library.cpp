#include "frame/fake_library.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace frame::fake {
namespace {

enum Action : int32_t { kNone = 0, kThrow = 1, kFault = 2, kBlock = 3, kBlockThenThrow = 4, kBlockThenFault = 5 };

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::string record;
  int64_t result = 0;
  double value = 0;
  int32_t count = 0;
  std::string text;
  int32_t next = kNone;
  bool released = false;
  int32_t blocked = 0;
  int32_t inside = 0;
  int32_t mostInside = 0;
  int32_t calls = 0;
};
State state;

// A real memory fault, as a broken library raises.
int* volatile unmappedAddress = reinterpret_cast<int*>(uintptr_t{8});

}  // namespace

Visit::Visit(const std::string& line) {
  int32_t action;
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.record += line + "\n";
    ++state.calls;
    if (++state.inside > state.mostInside) state.mostInside = state.inside;
    action = state.next;
    state.next = kNone;
    if (action == kBlock || action == kBlockThenThrow || action == kBlockThenFault) {
      ++state.blocked;
      state.changed.notify_all();
      state.changed.wait_for(lock, std::chrono::seconds(60), [] { return state.released; });
      --state.blocked;
      action = action == kBlockThenThrow ? kThrow : action == kBlockThenFault ? kFault : kNone;
    }
  }
  // A call that throws leaves here (no destructor runs for it); one that
  // faults never leaves and stays counted inside.
  if (action == kThrow) {
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      --state.inside;
    }
    throw std::runtime_error("thrown by the fake library");
  }
  if (action == kFault) *unmappedAddress = 1;
}

Visit::~Visit() {
  std::lock_guard<std::mutex> lock(state.mutex);
  --state.inside;
}

int64_t Result() { return state.result; }
double Value() { return state.value; }
int32_t ReportedCount() { return state.count; }
const std::string& Text() { return state.text; }

}  // namespace frame::fake

using frame::fake::state;

// Copies the record (cut to size - 1 bytes) and gives its full length.
TAVIK_FAKE_EXPORT int32_t FakeRecord(char* buffer, int32_t size) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", state.record.c_str());
  return static_cast<int32_t>(state.record.size());
}
TAVIK_FAKE_EXPORT void FakeClear() {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.record.clear();
}
TAVIK_FAKE_EXPORT void FakeAnswer(int64_t result, double value, const char* text) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.result = result;
  state.value = value;
  state.text = text ? text : "";
}
TAVIK_FAKE_EXPORT void FakeReportCount(int32_t count) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.count = count;
}
TAVIK_FAKE_EXPORT void FakeNext(int32_t action) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.next = action;
}
TAVIK_FAKE_EXPORT void FakeRelease() {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.released = true;
  state.changed.notify_all();
}
TAVIK_FAKE_EXPORT int32_t FakeBlocked() {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.blocked;
}
TAVIK_FAKE_EXPORT int32_t FakeMostInside() {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.mostInside;
}
TAVIK_FAKE_EXPORT int32_t FakeCalls() {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.calls;
}
