// A model driver for tests: exports the driver interface, records every call
// with its arguments and answers with values the test sets. The test reads
// the record through the extra "Fake*" exports of the same loaded copy.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "driver/driver_interface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex mutex;
std::string record;             // one line a call
int64_t result = 0;             // every function's result
double outValue = 0;            // written to every output variable, array[i] gets outValue + i
std::string outText;            // written to every output text buffer
std::atomic<bool> faultNext{false};

void Append(std::string& line, const char* text) {
  line += " \"";
  line += text ? text : "(null)";
  line += '"';
}
void Append(std::string& line, char* buffer) { line += buffer ? " buffer" : " (null)"; }
void Append(std::string& line, double value) {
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
void Record(const char* name, Args... args) {
  std::string line = name;
  (Append(line, args), ...);
  std::lock_guard<std::mutex> lock(mutex);
  record += line + "\n";
}

template <typename T>
int OutVar(T* variable) {
  if (variable) *variable = static_cast<T>(outValue);
  return 0;
}
int OutText(char* buffer) {
  // The tests give texts longer than 255 characters only to the value calls.
  if (buffer) std::snprintf(buffer, driver::kValueTextBufferSize, "%s", outText.c_str());
  return 0;
}
template <typename T>
int OutArray(T* array, int32_t n) {
  for (int32_t i = 0; array && i < n; ++i) array[i] = static_cast<T>(outValue + i);
  return 0;
}
template <typename... Outputs>
void Fill(Outputs...) {}

template <typename R>
R Result() {
  if constexpr (!std::is_void_v<R>) return static_cast<R>(result);
}

// A real memory fault, as a broken driver would raise.
int* volatile unmappedAddress = reinterpret_cast<int*>(uintptr_t{8});
void FaultIfAsked() {
  if (faultNext.exchange(false)) *unmappedAddress = 1;
}

}  // namespace

#define FAKE_WITH_NAME(Name, ...) (Name __VA_OPT__(, ) __VA_ARGS__)
#define FAKE_RECORDING(R, Name, Params, Args, Outputs) \
  FAKE_EXPORT R Name Params {                         \
    Record FAKE_WITH_NAME(#Name, FAKE_UNPACK Args);   \
    FaultIfAsked();                                   \
    Fill Outputs;                                     \
    return Result<R>();                               \
  }
#define FAKE_UNPACK(...) __VA_ARGS__

TAVIK_DRIVER_INTERFACE(FAKE_RECORDING)

// Copies the record (cut to size - 1 bytes) and gives its full length.
FAKE_EXPORT int32_t FakeRecord(char* buffer, int32_t size) {
  std::lock_guard<std::mutex> lock(mutex);
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", record.c_str());
  return static_cast<int32_t>(record.size());
}
FAKE_EXPORT void FakeClear() {
  std::lock_guard<std::mutex> lock(mutex);
  record.clear();
}
FAKE_EXPORT void FakeAnswer(int64_t value, double out, const char* text) {
  std::lock_guard<std::mutex> lock(mutex);
  result = value;
  outValue = out;
  outText = text ? text : "";
}
// The next interface call faults after recording itself.
FAKE_EXPORT void FakeFaultNext() { faultNext = true; }
