#pragma once

#include <cstdint>
#include <string>

namespace vond {

// The part of an error/event record that the error/event queue stores:
// kind, code, detail and extra text. A plain fixed-size value.
class EeRecord {
 public:
  enum Kind : int32_t {
    kEmpty = 0,        // nothing recorded
    kError = 1,        // an SCPI error or event number with texts
    kDriverEvent = 2,  // a bus event delivered by the parser I/O driver
  };
  static constexpr int32_t kMaxExtraLength = 99;

  EeRecord() = default;

  // Back to the empty record.
  void Clear() {
    kind_ = kEmpty;
    code_ = 0;
    detail_ = nullptr;
    extra_[0] = '\0';
    extraLength_ = 0;
  }
  // kind 1 with this code and detail (not copied, may be null); at most the
  // first 99 characters of extra (may be null) are copied.
  void SetError(int32_t code, const char* detail = nullptr, const char* extra = nullptr);
  // kind 2 carrying the kind of the driver message that was an event (any
  // message kind but 0 "empty" and 1 "character"); no detail, no extra text.
  void SetDriverEvent(int32_t eventValue);
  // Replaces the extra text by the first min(length, 99) bytes of text.
  void SetExtraText(const char* text, int32_t length);

  int32_t GetKind() const { return kind_; }
  bool IsDriverEvent() const { return kind_ == kDriverEvent; }

  // Readers of a kind-1 record.
  int32_t GetCode() const;
  const char* GetStandardText() const;  // nullptr when the code has no text
  const char* GetDetail() const;        // nullptr when absent
  const char* GetExtraText() const;     // nullptr when empty
  int32_t GetExtraLength() const;
  // Reader of a kind-2 record.
  int32_t GetEventValue() const;

  // The queue entry form "<standard text>;<detail>,<extra text>" (absent
  // parts empty), at most 1023 characters. Kind 1 only.
  std::string EntryText() const;
  // The answer for an empty queue: "No error;Queue empty - No events to report".
  static std::string EmptyQueueText();

  void CheckInvariants() const;

 private:
  int32_t kind_ = kEmpty;
  int32_t code_ = 0;
  const char* detail_ = nullptr;
  int32_t extraLength_ = 0;
  char extra_[kMaxExtraLength + 1] = {};
};

// The result slot of every runtime operation and command handler: a record
// and a severity. A mismatch is a soft failure that an enclosing optional,
// repeated or alternative grammar node may absorb; an error is final.
class EeInfo {
 public:
  enum Severity : int32_t { kNone = 0, kMismatch = 1, kError = 2 };

  EeInfo() = default;

  // Empty record, no error: how a successful operation leaves the slot.
  void Reset() {
    record_.Clear();
    severity_ = kNone;
  }
  void SetMismatch(int32_t code, const char* detail = nullptr, const char* extra = nullptr);
  void SetError(int32_t code, const char* detail = nullptr, const char* extra = nullptr);
  // A driver event (the kind of a driver message that is an event), severity 2.
  void SetDriverEvent(int32_t eventValue);
  // A mismatch becomes an error.
  void Escalate();

  // The extra text becomes the last characters (at most 99) that the driver
  // received, oldest first. The driver provides
  // RecentInput(char* buffer, maxCount) -> count.
  template <class InputSource>
  void FillExtraFromInput(InputSource& driver) {
    char recent[EeRecord::kMaxExtraLength + 1] = {};
    const auto count = driver.RecentInput(recent, EeRecord::kMaxExtraLength);
    record_.SetExtraText(recent, static_cast<int32_t>(count));
  }

  // Replaces the extra text by the first min(length, 99) bytes of text.
  void SetExtraText(const char* text, int32_t length) { record_.SetExtraText(text, length); }

  bool IsOk() const { return severity_ == kNone; }
  bool IsMismatch() const { return severity_ == kMismatch; }
  bool IsError() const { return severity_ == kError; }
  bool IsDriverEvent() const { return record_.IsDriverEvent(); }
  Severity GetSeverity() const { return severity_; }

  int32_t GetCode() const { return record_.GetCode(); }
  int32_t GetEventValue() const { return record_.GetEventValue(); }
  const char* GetStandardText() const { return record_.GetStandardText(); }
  const char* GetDetail() const { return record_.GetDetail(); }
  const char* GetExtraText() const { return record_.GetExtraText(); }
  int32_t GetExtraLength() const { return record_.GetExtraLength(); }

  const EeRecord& Record() const { return record_; }

 private:
  EeRecord record_;
  Severity severity_ = kNone;
};

}  // namespace vond
