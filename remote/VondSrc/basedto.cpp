#include "basedto.h"

#include "assertfailed.h"

namespace vond {

BaseDto::~BaseDto() { VOND_ASSERT(!busy_); }

void BaseDto::Release() {
  ResetValue();
  busy_ = false;
  if (ownership_ != kTransient) {
    VOND_ASSERT(lockCount_ > 0);
    --lockCount_;
  } else {
    delete this;
  }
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
