#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "nrfdto.h"

namespace vond {

// The SCPI numeric value: a decimal number (with an optional unit), a
// non-decimal number ("#H1F"), or one of the keywords MINimum, MAXimum,
// DEFault, UP, DOWN, NAN, INFinity and NINFinity.
class NumericDto : public NrfDto {
 public:
  enum Kind : int32_t {
    kMinimum = 0,
    kMaximum = 1,
    kDefault = 2,
    kUp = 3,
    kDown = 4,
    kNan = 5,
    kInfinity = 6,
    kNegInfinity = 7,
    kNumber = 8,
  };
  // The code of the error a handler sets when a number is required and a
  // keyword was given.
  static constexpr int32_t kNotANumberCode = -141;

  // Numbers are made and dropped with every command that takes or answers
  // one: the storage of the plain ones is kept for the next (a few per
  // thread). Derived classes of another size use the global store.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* storage, std::size_t size) noexcept;

  // NAN in exponential format.
  NumericDto();
  // A number.
  NumericDto(double value, int32_t format);

  // Reads a number, a non-decimal number or a keyword; the kind tells which.
  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kNumericType; }
  void AppendSyntax(HelpBuffer& help) const override;
  NumericDto* AsNumericDto() override { return this; }
  void CheckInvariants() const override;
  // Kinds NAN, INFinity, NINFinity and number; a keyword kind in a response
  // is an internal fault.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // Reading the value of a keyword is an internal fault: ask GetKind or
  // ReadNumber first.
  void GetInt(int32_t& value) const override;
  void GetLong(int32_t& value) const override;
  void GetFloat(float& value) const override;
  void GetDouble(double& value) const override;
  // Each stores the value and makes the kind a number.
  void SetInt(int32_t value) override;
  void SetLong(int32_t value) override;
  void SetFloat(float value) override;
  void SetDouble(double value) override;

  // The value of a plain number (rounded for the integer form) with info
  // cleared; for a keyword the error -141 in info and false. The reader for
  // handlers: a controller may send a keyword wherever a number is allowed.
  bool ReadNumber(double& value, EeInfo& info) const;
  bool ReadNumber(int32_t& value, EeInfo& info) const;

  // Stores the kind; NAN, INFinity and NINFinity also set their values
  // (9.91E37, 9.9E37, -9.9E37), the other keywords the value 0.
  void SetKind(int32_t kind);
  int32_t GetKind() const { return kind_; }
  bool IsNumber() const { return kind_ == kNumber; }
  bool IsUp() const { return kind_ == kUp; }
  bool IsDown() const { return kind_ == kDown; }
  bool IsNan() const { return kind_ == kNan; }
  bool IsInfinity() const { return kind_ == kInfinity; }
  bool IsNegInfinity() const { return kind_ == kNegInfinity; }

 private:
  // Reads a keyword of the keyword table.
  void ParseKeyword(Driver& driver, EeInfo& info);

  int32_t kind_ = kNan;
};

class DtoList;

// The number a handler receives as parameter index: false with the error in
// result when the parameter is missing (-109), is no numeric value (-104) or
// is a keyword such as MINimum (-141); else the value, result cleared.
bool ReadNumberParameter(const DtoList& parameters, int32_t index, double& value, EeInfo& result);
// The same, rounded to an integer as GetLong does.
bool ReadNumberParameter(const DtoList& parameters, int32_t index, int32_t& value, EeInfo& result);

}  // namespace vond
