#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commandrecord.h"
#include "eeinfo.h"

namespace vondtest {

// Objects that command entries only pass on: the processor is opaque here,
// so its stand-in is an address.
inline vond::CommandContext& TestContext() {
  alignas(std::max_align_t) static unsigned char storage[16];
  return *reinterpret_cast<vond::CommandContext*>(storage);
}
// Eight distinct grammars of one numeric value, 0 to 7, as registration
// requires well-formed grammars.
const vond::ParamGrammar* TestGrammar(int i);

// What the test handlers saw: one line per call, "<name>:<tag>".
inline std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

// A command record built from a flag word: every slot the word announces
// holds a test function of its kind that logs its call under the record's
// tag (set grammar TestGrammar(2 * n), query grammar TestGrammar(2 * n + 1)
// for grammar number n).
class TestRecord {
 public:
  TestRecord(uint32_t flags, int tag, int grammarNumber = 0);
  TestRecord(const TestRecord&) = delete;
  TestRecord& operator=(const TestRecord&) = delete;
  const vond::CommandRecord* Get() const { return &record_; }
  // Replaces the slot of a bit (which must be set).
  void SetSlot(int bit, vond::RecordSlot slot);
  // Drops the last slot.
  void DropLastSlot();

 private:
  void Rebind() { record_.slots = std::span<const vond::RecordSlot>(slots_.data(), slots_.size()); }

  std::vector<vond::RecordSlot> slots_;
  vond::CommandRecord record_{};
};

}  // namespace vondtest
