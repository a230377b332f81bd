/*
 * Keeps the busy flag and lock count of a value object from binding to release, and holds the
 * checks shared by the data types. Acquire or Bind marks the object busy, and Release undoes that.
 * The end-of-value checks share one template and differ only in where the error for a stray
 * character comes from.
 */
#include "basedto.h"

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"

namespace vond {
namespace {

// The end-of-value check; trailingError supplies the error for unexpected
// characters only when one is met.
template <class TrailingError>
void CheckEndOfValue(Driver& driver, EeInfo& info, TrailingError trailingError) {
  driver.SkipWhite();
  const DriverMsg& next = driver.Current();
  if (next.IsTerminator() || next.IsChar(';') || next.IsChar(',')) {
    info.Reset();
  } else if (next.IsChar()) {
    // The stray character is not consumed here, unlike the driver event below.
    int32_t code = 0;
    const char* text = nullptr;
    trailingError(code, text);
    info.SetError(code, text);
  } else {
    SetDriverEvent(info, next);
    driver.Consume();
  }
}

}  // namespace

BaseDto::~BaseDto() { VOND_ASSERT(!busy_); }

void BaseDto::Release() {
  ResetValue();
  // Must come before the delete below, because the destructor asserts that the object is not busy.
  busy_ = false;
  if (ownership_ != kTransient) {
    VOND_ASSERT(lockCount_ > 0);
    --lockCount_;
  } else {
    delete this;
  }
}

void BaseDto::CheckEndOfData(Driver& driver, EeInfo& info) {
  CheckEndOfValue(driver, info,
                  [this](int32_t& code, const char*& text) { GetTrailingError(code, text); });
}

void BaseDto::CheckEndOfDataWith(Driver& driver, EeInfo& info, int32_t code, const char* text) {
  CheckEndOfValue(driver, info, [code, text](int32_t& outCode, const char*& outText) {
    outCode = code;
    outText = text;
  });
}

void BaseDto::Acquire(Driver& driver, EeInfo& info) {
  info.Reset();
  if (ownership_ == kTransient) {
    busy_ = true;
    return;
  }
  // Counted before the wait, so each exit with an error must give it back. An object still queued
  // goes from 1 to 2 here, and its release during the wait brings it back to 1.
  ++lockCount_;
  // Still waiting in the output queue: let the output drain until the
  // marker of its response comes back and releases it.
  while (busy_) {
    DriverMsg message;
    if (!driver.WaitForControlOrMarker(message)) {
      if (!busy_) break;
      driver.WaitControlEvent(message);
      VOND_ASSERT(!message.IsEmpty());
      if (message.IsMarker()) {
        // The marker may belong to another object's response, so the loop tests busy_ again rather
        // than assuming this one is free.
        driver.ReleaseResponseData(message.GetMarker(), nullptr);
        continue;
      }
    }
    --lockCount_;
    SetDriverEvent(info, message);
    return;
  }
  busy_ = true;
}

void BaseDto::WriteResponse(Driver& driver, EeInfo& info) {
  if (!driver.ArbitraryAsciiClear()) {
    info.SetError(kAfterArbitraryDataCode, kAfterArbitraryDataText);
    return;
  }
  FormatResponse(driver, info);
}

void BaseDto::SetResponseForm(int32_t /*form*/) {
  AssertFailed(__FILE__, __LINE__, "SetResponseForm on a type without response forms");
}

void BaseDto::Bind() {
  VOND_ASSERT(!busy_);
  if (ownership_ != kTransient) ++lockCount_;
  busy_ = true;
}

void BaseDto::CheckBaseInvariants() const {
  VOND_ASSERT(ownership_ == kPooled || ownership_ == kTransient || ownership_ == kHeld);
  VOND_ASSERT(lockCount_ >= 0);
}

}  // namespace vond
