#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bufferdriver.h"
#include "driverMsg.h"
#include "eeinfo.h"
#include "headers.h"
#include "keywordstext.h"
#include "scripteddevice.h"
#include "testdto.h"

namespace vondtest {

// A message written for comparison: a character as its byte, an event as
// "<kind>".
inline std::string Describe(const vond::DriverMsg& message) {
  if (message.IsChar()) return std::string(1, static_cast<char>(message.GetByte()));
  std::string text = "<";
  text += std::to_string(message.Kind());
  text += '>';
  return text;
}

// The header scanned from a text held in memory, with the scan's result.
inline vond::CanonicalHead ScanHeader(const char* text, vond::EeInfo& result) {
  ScriptedDevice primary;
  vond::BufferDriver driver(&primary, text, -1, false, true);
  vond::CanonicalHead header;
  header.Scan(driver, result);
  return header;
}

// The header scanned from a text that must scan without error.
inline vond::CanonicalHead Scan(const char* text) {
  vond::EeInfo result;
  vond::CanonicalHead header = ScanHeader(text, result);
  EXPECT_TRUE(result.IsOk()) << text;
  return header;
}

// A pseudo driver over a text held in memory (with the escape notation of
// the memory drivers: "\\&GET", "\\&DLK" ...) whose output reaches its
// primary driver.
class TextDriver : public vond::PseudoDriver {
 public:
  TextDriver(vond::Driver* primary, std::string text)
      : PseudoDriver(primary, 3, false, false), text_(std::move(text)) {}
  int NextByte() override {
    if (position_ >= text_.size()) return -1;
    return static_cast<unsigned char>(text_[position_++]);
  }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// A response value, bound for output and retained by a driver under the
// marker the driver places next.
struct RetainedValue {
  explicit RetainedValue(vond::Driver& driver) : value(&tracker) {
    value.Bind();
    driver.RetainResponseData(&value);
  }
  ~RetainedValue() { value.ClearBusy(); }
  RetainedValue(const RetainedValue&) = delete;
  RetainedValue& operator=(const RetainedValue&) = delete;

  bool Released() const { return !value.IsBusy() && tracker.resets == 1; }

  DtoTracker tracker;
  TestDto value;
};

}  // namespace vondtest
