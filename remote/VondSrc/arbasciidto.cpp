/*
 * Sends a held text as response data and refuses to act as a parameter. Formatting writes the
 * bytes before the first zero byte and then marks the driver, which is what makes
 * BaseDto::WriteResponse reject a later value in the same response. Parse and GetTrailingError end
 * the process when called.
 */
#include "arbasciidto.h"

#include <cstring>

#include "assertfailed.h"
#include "driver.h"
#include "helpbuffer.h"

namespace vond {

ArbAsciiDto::ArbAsciiDto(const char* text) : ArbAsciiDto(text, -1, true, true) {}

ArbAsciiDto::ArbAsciiDto(const char* data, int32_t length, bool copy, bool owns) {
  VOND_ASSERT(data != nullptr || length >= 0);
  if (length == -1) length = static_cast<int32_t>(std::strlen(data));
  bytes_.Init(data, length, copy, owns);
}

void ArbAsciiDto::Parse(Driver& /*driver*/, EeInfo& /*info*/, SuffixDto* /*unit*/) {
  AssertFailed(__FILE__, __LINE__, "arbitrary ASCII data is output only");
}

void ArbAsciiDto::GetTrailingError(int32_t& /*code*/, const char*& /*text*/) const {
  AssertFailed(__FILE__, __LINE__, "arbitrary ASCII data is output only");
}

void ArbAsciiDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<arbitrary ascii data>"); }

void ArbAsciiDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kArbAsciiType);
  bytes_.CheckInvariants();
}

void ArbAsciiDto::FormatResponse(Driver& driver, EeInfo& info) {
  const char* data = bytes_.Data();
  // The search is bounded by the held length, so text without a zero byte is written whole. For
  // "ab\0cd" with length 5, two bytes go out.
  const void* zero = std::memchr(data, '\0', static_cast<std::size_t>(bytes_.Length()));
  const int length = zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - data) : bytes_.Length();
  driver.Write(data, length);
  driver.SetArbitraryAscii();
  info.Reset();
}

}  // namespace vond
