#pragma once

#include <cstdint>

#include "assertfailed.h"
#include "driverMsg.h"
#include "dtoqueue.h"
#include "statusbytesink.h"

namespace vond {

class BaseDto;

// The parser's I/O driver: everything the command processor reads and writes
// passes through one. It turns whatever the instrument is attached to into a
// stream of DriverMsg records and takes response bytes and control records in
// the other direction. The base keeps a one-message look-ahead, a history of
// the last input characters, the marker counter and the response values that
// wait until their response message has gone out.
//
// It is also where the status handler publishes the status byte.
//
// Used by one parser thread; the base has no lock.
class Driver : public StatusByteSink {
 public:
  static constexpr int kHistorySize = 1024;

  // value: the integer the concrete driver gives its base.
  explicit Driver(int value) : value_(value) {}
  ~Driver() override = default;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // --- Virtual operations ---------------------------------------------------

  // Keeps a response value (not null) until the marker placed next comes back.
  virtual void RetainResponseData(BaseDto* value);
  // Takes the counter value, advances the counter and sends the marker.
  virtual void PlaceMarker();
  virtual void DeviceClearDone() = 0;
  // The driver that talks to the device: the driver itself.
  virtual Driver* PrimaryDriver() { return this; }
  virtual void EndProgramMessage() = 0;
  // Clears the arbitrary-ASCII flag.
  virtual void EndResponse();
  // The origin code that characters made by this driver carry.
  virtual int32_t CharAttribute() = 0;
  virtual void PutChar(char c) = 0;
  virtual void Write(const char* data, int length) = 0;
  virtual void WriteDirect(const char* data, int length) = 0;
  // Moves a look-ahead that is not a stream element into message; true then.
  virtual bool TakeControlEvent(DriverMsg& message) {
    if (lookAhead_.IsEmpty() || lookAhead_.IsStreamElement()) return false;
    return TakeLookAheadEvent(message);
  }
  void UpdateStatusByte(int32_t stb, int32_t sre) override = 0;
  virtual void NotifyQuery(int valid) = 0;
  virtual bool EchoMode() { return false; }
  virtual void CheckInvariants() const;
  virtual bool ReservedQuery() { return false; }
  virtual void WaitControlEvent(DriverMsg& message) = 0;
  // Bulk read of data bytes into buffer: a byte is accepted when its entry
  // in classTable (indexed by the 8-bit value) shares a bit with classMask,
  // or always with acceptAll. Stops at the first message that is not an
  // accepted character and leaves it in message. Returns the bytes stored.
  virtual int ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable,
                      unsigned classMask, bool acceptAll, DriverMsg& message) = 0;
  virtual void SendMarker(int32_t value) = 0;
  // The next input message; never an empty one.
  virtual void NextMessage(DriverMsg& message) = 0;
  // Takes the message back so that the next read returns it; false when the
  // device cannot.
  virtual bool PushBack(const DriverMsg& message) = 0;
  // Releases the retained values of that marker, all but keep (may be null).
  virtual void ReleaseResponseData(int32_t value, BaseDto* keep);

  // --- Parser-side operations -----------------------------------------------

  // The look-ahead, fetched when it is empty.
  const DriverMsg& Current() {
    if (lookAhead_.IsEmpty()) Fetch();
    return lookAhead_;
  }
  // Fetches while the look-ahead is white space.
  void SkipWhite() {
    while (Current().IsWhite()) Consume();
  }
  // Fetches until the look-ahead is an event, a terminator or a stream end;
  // then clears the arbitrary-ASCII flag.
  void SkipToEndOfMessage();
  // Marks the (non-empty) look-ahead as used.
  void Consume() {
    VOND_ASSERT(!lookAhead_.IsEmpty());
    lookAhead_.SetKind(DriverMsg::kEmpty);
  }
  // When the look-ahead (fetched if needed) is a driver event rather than a
  // character, terminator or stream end: takes it into info as the error,
  // consumes it and answers true. Otherwise leaves both alone.
  bool ConsumeEvent(EeInfo& info) {
    if (!Current().IsControl()) return false;
    TakeEvent(info);
    return true;
  }
  // Moves the look-ahead (fetched if needed) into message; never a marker.
  void Take(DriverMsg& message);
  // Pushes the look-ahead back to the device; false when it cannot take it.
  bool Unget();
  // Reads data bytes in bulk (see ReadRaw) with the look-ahead given back
  // first; markers met on the way are released. With recordHistory the bytes
  // go to the input history. Returns the number of bytes stored.
  int ReadBlock(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
                bool acceptAll, bool recordHistory);
  // Replaces the look-ahead, which must be given back first; false when that
  // fails.
  bool SetLookAhead(const DriverMsg& message);

  // True while no arbitrary ASCII data was written in the current response.
  bool ArbitraryAsciiClear() const { return !arbitraryAscii_; }
  // Set once indefinite arbitrary ASCII data went out; until EndResponse no
  // further response byte may be written.
  void SetArbitraryAscii() { arbitraryAscii_ = true; }
  // The input stream has ended (EOF or end of the message stream was seen).
  bool StreamEnded() const { return streamEnded_; }

  // Copies up to maxCount of the most recent input characters, oldest first;
  // returns their number.
  int RecentInput(char* buffer, int maxCount) const;
  void ClearHistory();

  // Takes control events until one that is not a marker (true, in message);
  // markers are released on the way. False when none is pending. Inline, so
  // that a driver whose TakeControlEvent is final looks without a virtual
  // call on itself.
  bool WaitForControlOrMarker(DriverMsg& message) {
    while (TakeControlEvent(message)) {
      if (!message.IsMarker()) return true;
      ReleaseTakenMarker(message);
    }
    return false;
  }

  // Empties the marker message and releases the values it tags.
  void ReleaseTakenMarker(DriverMsg& message);

  int Value() const { return value_; }
  int32_t MarkerCounter() const { return markerCounter_; }

 protected:
  // The look-ahead itself, for derived drivers that inspect it without
  // fetching.
  DriverMsg& LookAhead() { return lookAhead_; }
  const DtoQueue& RetainedData() const { return retained_; }
  // The flag and argument checks before response bytes are written: a length
  // not negative, data present when the length is positive, no arbitrary
  // ASCII data written.
  void CheckWrite(const char* data, int length) const;

 private:
  void Fetch();
  // ConsumeEvent's taking of the event in the look-ahead.
  void TakeEvent(EeInfo& info);
  bool TakeLookAheadEvent(DriverMsg& message);
  [[gnu::always_inline]] inline void RecordHistory(uint8_t byte);
  // RecordHistory for each of count bytes, oldest first.
  [[gnu::always_inline]] inline void RecordHistoryRun(const uint8_t* bytes, int count);
  void ForgetNewestHistory();

  int value_;
  DriverMsg lookAhead_;
  uint8_t history_[kHistorySize] = {};
  int historyPosition_ = 0;
  int historyCount_ = 0;
  int32_t markerCounter_ = 0;
  DtoQueue retained_;
  bool arbitraryAscii_ = false;
  bool streamEnded_ = false;
};

}  // namespace vond
