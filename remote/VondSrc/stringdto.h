#pragma once

#include <cstdint>

#include "basedto.h"
#include "heldbytes.h"

namespace vond {

// What every string value shares: its type code and its response form, a
// double-quoted string with each double quote inside doubled.
class StringBaseDto : public BaseDto {
 public:
  int32_t GetTypeCode() const override { return kStringType; }
  void AppendSyntax(HelpBuffer& help) const override;
  // The quoted text; the output keeps a copy, so the value is no longer busy.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  virtual int32_t GetLength() const = 0;
  virtual char GetChar(int32_t index) const = 0;
};

// A quoted string of program data ('abc' or "abc", a doubled quote standing
// for one) up to a fixed capacity. The text is not zero-terminated.
class StringDto : public StringBaseDto {
 public:
  // An empty string with a buffer of its own of capacity bytes.
  explicit StringDto(int32_t capacity);
  // See HeldBytes::Init.
  StringDto(const char* data, int32_t length, bool copy, bool owns);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  void GetTrailingError(int32_t& code, const char*& text) const override;
  StringDto* AsStringDto() override { return this; }
  void CheckInvariants() const override;

  int32_t GetLength() const override { return bytes_.Length(); }
  char GetChar(int32_t index) const override;

  // See HeldBytes::Assign; length -1 means the length of the text.
  void SetData(const char* data, int32_t length, bool copy, bool owns);
  void GetText(const char*& data, int32_t& length) const;
  int32_t GetCapacity() const { return bytes_.Capacity(); }

 private:
  HeldBytes bytes_;
};

// A response string that refers to text it does not copy; the text must
// outlive the value. Output only.
class StringRefDto : public StringBaseDto {
 public:
  // length -1 means the length of the zero-terminated text.
  explicit StringRefDto(const char* text, int32_t length = -1);

  // Never parses: an internal fault.
  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  void GetTrailingError(int32_t& code, const char*& text) const override;
  StringRefDto* AsStringRefDto() override { return this; }
  void CheckInvariants() const override;

  int32_t GetLength() const override { return length_; }
  char GetChar(int32_t index) const override;

 private:
  const char* text_;
  int32_t length_;
};

}  // namespace vond
