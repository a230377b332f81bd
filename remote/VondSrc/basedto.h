#pragma once

#include <cstdint>

#include "eeinfo.h"

namespace vond {

class Driver;
class HelpBuffer;
class ArbAsciiDto;
class BlockDto;
class BoolDto;
class BoolOnceDto;
class CharDto;
class EnumDto;
class NonDecimalDto;
class NrfDto;
class NumericDto;
class StringDto;
class StringRefDto;
class SuffixDto;

// Base of every data-type object: a parameter value parsed from a program
// message or a value written as response data.
//
// Ownership: a pooled object belongs to a DtoPool and is reused; a transient
// one is made for one use and deleted by its Release; a held one belongs to
// whoever created it. A bound object is busy until it is released; a busy
// object waiting in the output queue is released when its response has left.
class BaseDto {
 public:
  enum Ownership : int32_t { kPooled = 0, kTransient = 1, kHeld = 2 };
  // Codes answered by GetTypeCode. 4, 5 and 9 are not used.
  enum TypeCode : int32_t {
    kSuffixType = 0,
    kNrfType = 1,
    kNumericType = 2,
    kStringType = 3,  // StringDto and StringRefDto
    kCharType = 6,
    kNonDecimalType = 7,
    kBlockType = 8,
    kBoolType = 10,
    kBoolOnceType = 11,
    kEnumType = 12,
    kArbAsciiType = 13,
  };
  // Forms of an enumeration response.
  enum ResponseForm : int32_t { kShortForm = 0, kLongForm = 1 };

  BaseDto() = default;
  BaseDto(const BaseDto&) = delete;
  BaseDto& operator=(const BaseDto&) = delete;
  // Destroying a busy object is an internal fault.
  virtual ~BaseDto();

  // Recognises and converts one value at the driver's current message. unit
  // is the allowed-unit object of a value with units, or null.
  virtual void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) = 0;
  virtual int32_t GetTypeCode() const = 0;
  // After a value: white space is skipped, and a program message terminator,
  // ";" or "," ends the value without error and stays in place. Any other
  // character gives the type's trailing error; a driver event is consumed
  // and becomes the error.
  virtual void CheckEndOfData(Driver& driver, EeInfo& info);
  // The error for unexpected characters directly after a value of this type.
  virtual void GetTrailingError(int32_t& code, const char*& text) const = 0;
  // As CheckEndOfData, with the caller's error for unexpected characters.
  virtual void CheckEndOfDataWith(Driver& driver, EeInfo& info, int32_t code, const char* text);
  // Called when the object is first bound inside a repetition.
  virtual void BeginRepeat() {}
  // Called for every object bound inside a repetition when it ends.
  virtual void EndRepeat() {}
  // Called by the command processor, on request, before bound objects are released.
  virtual void OnMessageDone() {}
  // Called after a successful Parse, before the end-of-value check.
  virtual void Validate(EeInfo& /*info*/) {}
  // Appends this type's syntax text for the help output, e.g. "<numeric_value>".
  virtual void AppendSyntax(HelpBuffer& help) const = 0;
  // Gives the object back: ResetValue, busy cleared, lock count given back
  // (non-transient), and a transient object deletes itself.
  virtual void Release();
  // Hook called first by Release.
  virtual void ResetValue() {}

  // Type queries: the object itself when it is of that class, else null.
  virtual BlockDto* AsBlockDto() { return nullptr; }
  virtual BoolDto* AsBoolDto() { return nullptr; }
  virtual BoolOnceDto* AsBoolOnceDto() { return nullptr; }
  virtual CharDto* AsCharDto() { return nullptr; }
  virtual EnumDto* AsEnumDto() { return nullptr; }
  virtual NonDecimalDto* AsNonDecimalDto() { return nullptr; }
  virtual NrfDto* AsNrfDto() { return nullptr; }
  virtual NumericDto* AsNumericDto() { return nullptr; }
  virtual StringDto* AsStringDto() { return nullptr; }
  virtual StringRefDto* AsStringRefDto() { return nullptr; }
  virtual SuffixDto* AsSuffixDto() { return nullptr; }
  virtual ArbAsciiDto* AsArbAsciiDto() { return nullptr; }

  // The class's consistency checks; each class also checks that GetTypeCode
  // answers its own code.
  virtual void CheckInvariants() const = 0;
  // Writes the value as response data.
  virtual void FormatResponse(Driver& driver, EeInfo& info) = 0;
  // Chooses the written form of an enumeration response; an internal fault
  // for every other type.
  virtual void SetResponseForm(int32_t form);

  // Binds the object for one use and clears info. A non-transient object
  // that still waits in the output queue from an earlier response is waited
  // for: the driver's output is processed until the object is released; a
  // driver event met instead becomes the error in info and nothing is bound.
  void Acquire(Driver& driver, EeInfo& info);
  // Writes the value as response data, unless the driver has already sent
  // arbitrary data in this response message (-440).
  void WriteResponse(Driver& driver, EeInfo& info);

  void MarkTransient() { ownership_ = kTransient; }
  void MarkPooled() { ownership_ = kPooled; }
  Ownership GetOwnership() const { return ownership_; }
  bool IsTransient() const { return ownership_ == kTransient; }
  bool IsBusy() const { return busy_; }
  // busy := false without releasing.
  void ClearBusy() { busy_ = false; }
  int32_t LockCount() const { return lockCount_; }

 protected:
  // Binds an object that is not busy: busy, and a lock count for a
  // non-transient object.
  void Bind();
  // The rules every data type keeps: a known ownership, a lock count that
  // never went negative.
  void CheckBaseInvariants() const;

 private:
  Ownership ownership_ = kHeld;
  bool busy_ = false;
  // Single-threaded lock stub: only counts, so that giving back a count that
  // is not held is caught.
  int32_t lockCount_ = 0;
};

// The error for any value written after arbitrary data in one response message.
inline constexpr int32_t kAfterArbitraryDataCode = -440;
inline constexpr const char* kAfterArbitraryDataText =
    "No further parameters allowed following output of arbitrary data";

// A factory of the command table: makes a new data-type object on the heap,
// or returns null when memory is exhausted.
using ParamFactory = BaseDto* (*)();

}  // namespace vond
