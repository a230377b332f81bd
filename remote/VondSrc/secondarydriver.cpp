/*
 * Passes the work of a stacked driver on to its primary after this driver's own share is done.
 * Writes are checked here first, and control events come from this driver's look-ahead before the
 * primary is asked.
 */
#include "secondarydriver.h"

#include "assertfailed.h"

namespace vond {

SecondaryDriver::SecondaryDriver(Driver* primary, int value) : Driver(value) {
  // Not the virtual call: derived parts do not exist yet.
  SecondaryDriver::SetPrimary(primary);
}

void SecondaryDriver::SetPrimary(Driver* primary) {
  VOND_ASSERT(primary != nullptr);
  // The former primary is only forgotten, not deleted, because it is not owned.
  primary_ = primary;
}

void SecondaryDriver::EndResponse() {
  Driver::EndResponse();
  primary_->EndResponse();
}

void SecondaryDriver::PutChar(char c) {
  CheckWrite(&c, 1);
  primary_->PutChar(c);
}

void SecondaryDriver::Write(const char* data, int length) {
  CheckWrite(data, length);
  primary_->Write(data, length);
}

void SecondaryDriver::WriteDirect(const char* data, int length) {
  CheckWrite(data, length);
  primary_->WriteDirect(data, length);
}

bool SecondaryDriver::TakeControlEvent(DriverMsg& message) {
  // An event found here leaves the primary unasked, so its own events wait for a later call.
  if (Driver::TakeControlEvent(message)) return true;
  return primary_->TakeControlEvent(message);
}

void SecondaryDriver::CheckInvariants() const {
  Driver::CheckInvariants();
  primary_->CheckInvariants();
}

void SecondaryDriver::SendMarker(int32_t /*value*/) {
  AssertFailed(__FILE__, __LINE__, "a secondary driver sends no markers");
}

}  // namespace vond
