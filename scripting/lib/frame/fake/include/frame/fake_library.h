#pragma once

// A recording fake of a fronted library for the modules' tests, made from the
// library's interface list of rows
//   X(result, name, (parameters), (arguments), (outputs))
// (the shape of driver/driver_interface.h), outputs listed as
//   OutVar(variable)     a caller's variable, set to the answer's value
//   OutCount(variable)   a caller's count variable, set to the reported count
//   OutArray(array, n)   a caller's array of n elements: value, value + 1, ...
//   OutText(buffer)      a caller's text buffer (1024 bytes), the answer's text
// Every export records its call with its arguments, does what the test asked
// of the next call (throw, fault, block until released), fills its outputs
// and returns the answer's result. The test steers the fake through the
// Fake* exports of the same loaded copy (ctypes):
//   FakeRecord(buffer, size)          the record, one line a call
//   FakeClear()                       forgets the record
//   FakeAnswer(result, value, text)   what every call answers
//   FakeReportCount(count)            what OutCount writes
//   FakeNext(action)                  the next call: 1 throws, 2 faults,
//                                     3 blocks until FakeRelease (at most 60 s),
//                                     4 blocks, then throws, 5 blocks, then faults
//   FakeRelease()                     ends every block, now and later
//   FakeBlocked()                     calls waiting in a block now
//   FakeMostInside()                  the most calls ever inside at once
//   FakeCalls()                       calls so far
//
//   TAVIK_FAKE_LIBRARY(MY_LIBRARY_INTERFACE)   in the fake's one source file
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#define TAVIK_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace frame::fake {

// One call's passage through the fake: counts it in, records it, acts as
// asked; counts it out when it leaves (also by an exception).
class Visit {
 public:
  explicit Visit(const std::string& line);
  ~Visit();
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
};

int64_t Result();
double Value();
int32_t ReportedCount();
const std::string& Text();

inline void Append(std::string& line, const char* text) {
  line += " \"";
  line += text ? text : "(null)";
  line += '"';
}
inline void Append(std::string& line, char* buffer) { line += buffer ? " buffer" : " (null)"; }
inline void Append(std::string& line, double value) {
  char text[40];
  std::snprintf(text, sizeof text, " %.17g", value);
  line += text;
}
template <typename T>
void Append(std::string& line, T* address) {
  char text[40];
  std::snprintf(text, sizeof text, " @%" PRIxPTR, reinterpret_cast<uintptr_t>(address));
  line += text;
}
template <typename T>
  requires std::is_integral_v<T>
void Append(std::string& line, T value) {
  line += ' ';
  line += std::to_string(value);
}

template <typename... Args>
std::string Line(const char* name, Args... args) {
  std::string line = name;
  (Append(line, args), ...);
  return line;
}

template <typename T>
int OutVar(T* variable) {
  if (variable) *variable = static_cast<T>(Value());
  return 0;
}
template <typename T>
int OutCount(T* variable) {
  if (variable) *variable = static_cast<T>(ReportedCount());
  return 0;
}
inline int OutText(char* buffer) {
  if (buffer) std::snprintf(buffer, 1024, "%s", Text().c_str());
  return 0;
}
template <typename T>
int OutArray(T* array, int32_t n) {
  for (int32_t i = 0; array && i < n; ++i) array[i] = static_cast<T>(Value() + i);
  return 0;
}
template <typename... Outputs>
void Fill(Outputs...) {}

template <typename R>
R Returned() {
  if constexpr (!std::is_void_v<R>) return static_cast<R>(Result());
}

}  // namespace frame::fake

#define TAVIK_FAKE_WITH_NAME(Name, ...) (Name __VA_OPT__(, ) __VA_ARGS__)
#define TAVIK_FAKE_UNPACK(...) __VA_ARGS__
#define TAVIK_FAKE_ROW(R, Name, Params, Args, Outputs)                                         \
  TAVIK_FAKE_EXPORT R Name Params {                                                            \
    using namespace frame::fake;                                                               \
    const Visit visit(Line TAVIK_FAKE_WITH_NAME(#Name, TAVIK_FAKE_UNPACK Args));               \
    Fill Outputs;                                                                              \
    return Returned<R>();                                                                      \
  }
#define TAVIK_FAKE_LIBRARY(LIST) LIST(TAVIK_FAKE_ROW)
