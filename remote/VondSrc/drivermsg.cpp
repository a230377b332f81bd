/*
 * Looks up message kinds by their three-letter names and builds, reads and classifies driver
 * messages. A message holds a kind, an origin and a payload; MakeEvent and SetMarker fill them,
 * and the readers here check the kind before they use the content. SetDriverEvent passes an
 * event's kind on to a result slot.
 */
#include "driverMsg.h"

#include <cstring>

#include "assertfailed.h"
#include "eeinfo.h"
#include "headercharclass.h"

namespace vond {
namespace {

bool IsAlnum7(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const DriverMsgName kDriverMsgNames[] = {
    {"EOI", DriverMsg::kEnd},
    {"GET", DriverMsg::kTrigger},
    {"RST", DriverMsg::kReset},
    {"CLR", DriverMsg::kDeviceClear},
    {"DCL", DriverMsg::kDeviceClear},
    {"UNT", DriverMsg::kQueryUnterminated},
    {"INT", DriverMsg::kQueryInterrupted},
    {"DLK", DriverMsg::kQueryDeadlocked},
    {"EOF", DriverMsg::kEndOfFile},
    {"EOM", DriverMsg::kEndOfMessages},
};
const int kDriverMsgNameCount = static_cast<int>(sizeof(kDriverMsgNames) / sizeof(kDriverMsgNames[0]));

int32_t DriverMsgKindByName(const char* name) {
  if (name == nullptr) return DriverMsg::kEmpty;
  for (int i = 0; i < kDriverMsgNameCount; ++i) {
    // The match is exact and case-sensitive: "clr" gives kEmpty, while "CLR" and "DCL" both give
    // kDeviceClear.
    if (std::strcmp(kDriverMsgNames[i].name, name) == 0) return kDriverMsgNames[i].kind;
  }
  return DriverMsg::kEmpty;
}

DriverMsg DriverMsg::MakeEvent(int32_t kind) {
  VOND_ASSERT(kind != kChar);
  DriverMsg message;
  message.kind_ = kind;
  message.origin_ = kPlainByte;
  return message;
}

void DriverMsg::SetMarker(int32_t value) {
  kind_ = kMarker;
  origin_ = kPlainByte;
  payload_ = value;
}

int32_t DriverMsg::GetMarker() const {
  VOND_ASSERT(kind_ == kMarker);
  return payload_;
}

bool DriverMsg::IsCharNoCase(char c) const {
  // The mask drops the top bit of c, so 0xC1 compares as 0x41, 'A'.
  return IsChar() && ToCapitalChar(GetChar()) == ToCapitalChar(static_cast<char>(c & 0x7F));
}

bool DriverMsg::IsDataStart() const {
  if (!IsChar()) return false;
  const char c = GetChar();
  // strchr also finds the terminating null of its string, so '\0' must be ruled out first.
  return IsAlnum7(c) || (c != '\0' && std::strchr("#\"'(+-", c) != nullptr);
}

void SetDriverEvent(EeInfo& result, const DriverMsg& message) {
  VOND_ASSERT(message.IsEvent());
  result.SetDriverEvent(message.Kind());
}

}  // namespace vond
