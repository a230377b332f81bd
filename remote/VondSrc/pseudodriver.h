#pragma once

#include <array>
#include <cstdint>

#include "secondarydriver.h"

namespace vond {

// A secondary driver that reads its input from a byte source of its own
// (NextByte) instead of the primary. Output, status and control traffic
// still go to the primary. Unless raw, the source may carry bus events:
//   0x05 END, 0x07 group execute trigger, 0x18 reset, and after a backslash
//   "&" and a three-letter name (EOI, GET, RST, CLR, DCL, UNT, INT, DLK, EOF,
//   EOM), "\\" a backslash, "n" LF, "r" CR, two hex digits that byte.
// Anything else after a backslash is the backslash itself followed by what
// came. Markers placed on it come back through its own input and release its
// own retained values.
class PseudoDriver : public SecondaryDriver {
 public:
  static constexpr int kPushBackCapacity = 5;
  static constexpr int kMarkerCapacity = 2;
  static constexpr int kUngetCapacity = 10;

  PseudoDriver(Driver* primary, int value, bool raw, bool endOnClear);

  // Its own marker counter and retained values, not the primary's.
  void RetainResponseData(BaseDto* value) override { Driver::RetainResponseData(value); }
  void PlaceMarker() override { Driver::PlaceMarker(); }
  void ReleaseResponseData(int32_t value, BaseDto* keep) override {
    Driver::ReleaseResponseData(value, keep);
  }
  // Queues the marker on its own input; at most two may be pending.
  void SendMarker(int32_t value) override;
  // Its own look-ahead, the primary's control events, then a pending marker.
  // Final and inline: the looks before each read of the source take it
  // without a call.
  bool TakeControlEvent(DriverMsg& message) final {
    if (Driver::TakeControlEvent(message)) return true;
    // A marker of the primary tags the primary's retained values: they are
    // released there, not among this driver's own.
    while (Primary()->TakeControlEvent(message)) {
      if (!message.IsMarker()) return true;
      Primary()->ReleaseTakenMarker(message);
    }
    if (markerCount_ == 0) return false;
    message.SetMarker(TakeMarker());
    return true;
  }
  void NextMessage(DriverMsg& message) override;
  int ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
              bool acceptAll, DriverMsg& message) override;
  // Up to five messages are taken back.
  bool PushBack(const DriverMsg& message) override;
  // A pending marker is taken (and its values released), then the primary
  // is waited on.
  void WaitControlEvent(DriverMsg& message) override;
  void DeviceClearDone() override;
  void EndProgramMessage() override {}
  // The primary's; final, so that the characters read here take it without
  // a virtual call on this driver.
  int32_t CharAttribute() final { return Primary()->CharAttribute(); }
  // Clears the arbitrary-ASCII flag and writes the escape form of the end of
  // a response: backslash, "n", backslash, "&EOI", LF.
  void EndResponse() override;
  // Every byte through PutChar.
  void Write(const char* data, int length) override;
  void WriteDirect(const char* data, int length) override;
  void CheckInvariants() const override;

  // The next source byte 0..255, or -1 at the end of the source. Not called
  // for a source in memory (SetMemorySource).
  virtual int NextByte() = 0;

 protected:
  // Makes the source the size bytes at data, which must outlive the driver:
  // they are read where they lie, runs of plain bytes scanned in place,
  // instead of through NextByte. Given before the first read.
  void SetMemorySource(const uint8_t* data, int size);
  // The bytes of the source in memory read so far.
  int MemoryPosition() const { return memoryPosition_; }
  // The next byte of the source in memory 0..255, or -1 at its end.
  int NextMemoryByte() { return memoryPosition_ < memorySize_ ? memory_[memoryPosition_++] : -1; }

 private:
  int32_t TakeMarker();
  // (The inline helpers below are defined and used in the driver's source
  // only.)
  // NextMessage once the control events were looked at: a pending marker,
  // the stored end after a device clear, a pushed-back message, the source.
  [[gnu::always_inline]] inline void NextQueuedMessage(DriverMsg& message);
  [[gnu::always_inline]] inline int ReadSourceByte();
  void UnreadSourceByte(int byte);
  // A source byte that is a character of the data and no event or escape.
  bool StandsForItself(int byte) const { return raw_ || !kEventBytes[byte & 0xFF]; }
  // Bytes of the source that stand for bus events outside the escapes.
  static constexpr int kEndByte = 0x05;
  static constexpr int kTriggerByte = 0x07;
  static constexpr int kResetByte = 0x18;
  // Those three and the backslash, by byte value.
  static constexpr std::array<bool, 256> kEventBytes = [] {
    std::array<bool, 256> events{};
    for (const int byte : {kEndByte, kTriggerByte, kResetByte, static_cast<int>('\\')}) events[byte] = true;
    return events;
  }();
  // Source bytes that stand for themselves and are accepted, up to
  // maxLength; the first other byte stays in the source, except a refused
  // byte of a source in memory that stands for itself: that one is taken
  // and given in stop (else -1).
  [[gnu::always_inline]] inline int ReadPlainBytes(uint8_t* buffer, int maxLength, const uint8_t* classTable,
                                                   unsigned classMask, bool acceptAll, int& stop);
  [[gnu::always_inline]] inline void ReadFromSource(DriverMsg& message);
  void ReadEscape(DriverMsg& message, int32_t origin);

  const uint8_t* memory_ = nullptr;
  int memorySize_ = 0;
  int memoryPosition_ = 0;
  DriverMsg storedEof_ = DriverMsg::MakeEvent(DriverMsg::kEndOfFile);
  DriverMsg pushBack_[kPushBackCapacity];
  int pushBackCount_ = 0;
  int32_t markers_[kMarkerCapacity] = {};
  int markerWrite_ = 0;
  int markerCount_ = 0;
  bool raw_;
  bool deviceClearSeen_ = false;
  uint8_t unget_[kUngetCapacity] = {};
  int ungetCount_ = 0;
  bool endOnClear_;
};

}  // namespace vond
