#pragma once

#include <cstdint>

#include "assertfailed.h"

namespace vond {

class EeInfo;

// One record that a parser I/O driver exchanges with the parser: a data byte
// of a program message or a bus event (END, device clear, group execute
// trigger ...), in either direction. A value of three 32-bit words.
class DriverMsg {
 public:
  enum Kind : int32_t {
    kEmpty = 0,                   // a consumed look-ahead, or nothing available
    kChar = 1,                    // one data byte of a program message
    kEnd = 2,                     // END without a data byte
    kReset = 3,                   // reset request
    kDeviceClear = 4,             // device clear
    kQueryInterrupted = 5,        // query INTERRUPTED (-410)
    kQueryUnterminated = 6,       // query UNTERMINATED (-420)
    kQueryUnterminatedAfterIndefinite = 7,  // (-440)
    kQueryDeadlocked = 8,         // query DEADLOCKED (-430)
    kTrigger = 9,                 // group execute trigger
    kEndOfFile = 10,              // end of the input stream
    kEndOfMessages = 11,          // end of the message stream
    kMarker = 12,                 // marker carrying an integer value
    kEndProgramMessage = 13,      // the parser has finished a program message
    kEndResponseMessage = 14,     // end of a response message
  };

  // Origin codes of a character.
  static constexpr int32_t kPlainByte = 1;    // a data byte (also every other message a driver builds)
  static constexpr int32_t kByteWithEnd = 2;  // a data byte that carried END (EOI)

  // The empty record: all three words 0.
  DriverMsg() = default;
  // Copies kind and origin code; for a character only the low payload byte.
  DriverMsg(const DriverMsg& other) { *this = other; }
  DriverMsg& operator=(const DriverMsg& other) {
    kind_ = other.kind_;
    origin_ = other.origin_;
    payload_ = (other.kind_ == kChar) ? (other.payload_ & 0xFF) : other.payload_;
    return *this;
  }

  // A message of that kind as a driver builds it (origin code 1). Not for
  // characters.
  static DriverMsg MakeEvent(int32_t kind);

  // Sets the kind and the origin code 0. Never kind 1 (see SetChar).
  void SetKind(int32_t kind) {
    VOND_ASSERT(kind != kChar);
    kind_ = kind;
    origin_ = 0;
  }
  // A character; origin is kPlainByte or kByteWithEnd, never 0.
  void SetChar(uint8_t byte, int32_t origin) {
    VOND_ASSERT(origin != 0);
    kind_ = kChar;
    origin_ = origin;
    payload_ = byte;
  }
  void SetMarker(int32_t value);

  int32_t Kind() const { return kind_; }
  int32_t Origin() const { return origin_; }
  // The byte with bit 7 cleared, and with all 8 bits.
  char GetChar() const { return static_cast<char>(payload_ & 0x7F); }
  uint8_t GetByte() const { return static_cast<uint8_t>(payload_ & 0xFF); }
  int32_t GetMarker() const;

  bool IsEmpty() const { return kind_ == kEmpty; }
  bool IsChar() const { return kind_ == kChar; }
  // A character whose 7-bit code equals c.
  bool IsChar(char c) const { return IsChar() && GetChar() == (c & 0x7F); }
  // The same comparison with a-z folded to A-Z on both sides.
  bool IsCharNoCase(char c) const;
  bool IsEvent() const { return kind_ != kEmpty && kind_ != kChar; }
  bool IsMarker() const { return kind_ == kMarker; }
  bool IsStreamEnd() const { return kind_ == kEndOfFile || kind_ == kEndOfMessages; }
  bool IsEnd() const { return kind_ == kEnd; }
  // A character of 7-bit code 0..32 except LF and except a CR that carried END.
  bool IsWhite() const {
    if (!IsChar()) return false;
    const char c = GetChar();
    return c <= ' ' && c != '\n' && !IsCrWithEnd();
  }
  // END, LF, or a CR that carried END.
  bool IsTerminator() const { return kind_ == kEnd || IsCharCode('\n') || IsCrWithEnd(); }
  bool IsTerminatorOrStreamEnd() const { return IsTerminator() || IsStreamEnd(); }
  bool IsStreamElement() const { return IsChar() || IsTerminatorOrStreamEnd(); }
  // Alphanumeric, or one of # " ' ( + -.
  bool IsDataStart() const;
  // An event that interrupts the data: neither empty nor a stream element
  // (device clear, trigger, query errors, reset, markers). Parsers turn
  // such a message into the error of their result slot.
  bool IsControl() const { return kind_ != kEmpty && !IsStreamElement(); }

 private:
  bool IsCharCode(char c) const { return IsChar() && GetChar() == c; }
  bool IsCrWithEnd() const { return IsCharCode('\r') && origin_ == kByteWithEnd; }

  int32_t kind_ = kEmpty;
  int32_t origin_ = 0;
  int32_t payload_ = 0;
};

// The three-letter names of the message kinds that a program text can carry
// in the escape notation of the memory drivers ("\&EOI" ...), one row each.
struct DriverMsgName {
  const char* name;
  int32_t kind;
};
extern const DriverMsgName kDriverMsgNames[];
extern const int kDriverMsgNameCount;

// The kind that a three-letter name stands for (compared case-sensitively),
// or kEmpty when it names none.
int32_t DriverMsgKindByName(const char* name);

// Takes the event that the message carries into the result slot (an error).
// The message must be an event.
void SetDriverEvent(EeInfo& result, const DriverMsg& message);

}  // namespace vond
