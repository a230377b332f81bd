#include "eeinfo.h"

#include <cstdio>
#include <cstring>

#include "assertfailed.h"
#include "errortexts.h"

namespace vond {
namespace {

// The text forms are built in a buffer of this size.
constexpr std::size_t kTextFormBuffer = 1024;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// The fields only: the bytes after the extra text's end are never read, and
// every operation's result slot is cleared, often many times a message.
void EeRecord::SetError(int32_t code, const char* detail, const char* extra) {
  kind_ = kError;
  code_ = code;
  detail_ = detail;
  const std::size_t length = extra != nullptr ? strnlen(extra, kMaxExtraLength) : 0;
  SetExtraText(extra, static_cast<int32_t>(length));
}

void EeRecord::SetDriverEvent(int32_t eventValue) {
  VOND_ASSERT(eventValue != kEmpty && eventValue != 1);
  kind_ = kDriverEvent;
  code_ = eventValue;
  detail_ = nullptr;
  SetExtraText(nullptr, 0);
}

void EeRecord::SetExtraText(const char* text, int32_t length) {
  int32_t n = length < 0 ? 0 : (length > kMaxExtraLength ? kMaxExtraLength : length);
  if (text == nullptr) n = 0;
  if (n > 0) std::memcpy(extra_, text, static_cast<std::size_t>(n));
  extra_[n] = '\0';
  extraLength_ = n;
}

int32_t EeRecord::GetCode() const {
  VOND_ASSERT(kind_ == kError);
  return code_;
}

const char* EeRecord::GetStandardText() const {
  VOND_ASSERT(kind_ == kError);
  return StandardErrorText(code_);
}

const char* EeRecord::GetDetail() const {
  VOND_ASSERT(kind_ == kError);
  return detail_;
}

const char* EeRecord::GetExtraText() const {
  VOND_ASSERT(kind_ == kError);
  return extraLength_ > 0 ? extra_ : nullptr;
}

int32_t EeRecord::GetExtraLength() const { return extraLength_; }

int32_t EeRecord::GetEventValue() const {
  VOND_ASSERT(kind_ == kDriverEvent);
  return code_;
}

std::string EeRecord::EntryText() const {
  char buffer[kTextFormBuffer];
  const char* detail = OrEmpty(GetDetail());
  const char* extra = OrEmpty(GetExtraText());
  // An error with neither detail nor context reads as its standard text
  // alone, not followed by empty fields.
  if (*detail == '\0' && *extra == '\0')
    std::snprintf(buffer, sizeof buffer, "%s", OrEmpty(GetStandardText()));
  else
    std::snprintf(buffer, sizeof buffer, "%s;%s,%s", OrEmpty(GetStandardText()), detail, extra);
  return buffer;
}

std::string EeRecord::EmptyQueueText() {
  // The standard texts are fixed: the text is made once.
  static const std::string text = [] {
    char buffer[kTextFormBuffer];
    std::snprintf(buffer, sizeof buffer, "%s;Queue empty - No events to report",
                  OrEmpty(StandardErrorText(0)));
    return std::string(buffer);
  }();
  return text;
}

void EeRecord::CheckInvariants() const {
  VOND_ASSERT(kind_ == kEmpty || kind_ == kError || kind_ == kDriverEvent);
  VOND_ASSERT(kind_ == kError || detail_ == nullptr);
  VOND_ASSERT(extraLength_ >= 0 && extraLength_ <= kMaxExtraLength);
  VOND_ASSERT(extra_[extraLength_] == '\0');
}

void EeInfo::SetMismatch(int32_t code, const char* detail, const char* extra) {
  record_.SetError(code, detail, extra);
  severity_ = kMismatch;
}

void EeInfo::SetError(int32_t code, const char* detail, const char* extra) {
  record_.SetError(code, detail, extra);
  severity_ = kError;
}

void EeInfo::SetDriverEvent(int32_t eventValue) {
  record_.SetDriverEvent(eventValue);
  severity_ = kError;
}

void EeInfo::Escalate() {
  VOND_ASSERT(severity_ == kMismatch);
  severity_ = kError;
}

}  // namespace vond
