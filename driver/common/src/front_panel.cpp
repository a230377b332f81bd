#include "driver/front_panel.h"

#include <algorithm>
#include <cstring>

namespace driver {
namespace {

// Key codes of the characters 0x21 to 0x60, in order.
constexpr int32_t kKeyOfCharacter[64] = {
    221, 254, 234, 171, 152, 115, 131, 318, 211, 253, 233, 165, 161, 124, 123, 317,  // ! .. 0
    272, 252, 232, 155, 151, 114, 122, 316, 271, 251, 231, 164, 145, 143, 121, 315,  // 1 .. @
    264, 244, 175, 154, 135, 133, 113, 314, 263, 243, 174, 163, 144, 142, 112, 313,  // A .. P
    262, 242, 173, 153, 134, 132, 111, 312, 261, 241, 172, 162, 125, 141, 319, 311,  // Q .. `
};

struct KeystrokeRow {
  int32_t code;
  win::Keystroke keystroke;
};

constexpr KeystrokeRow kKeystrokes[] = {
    {134, {win::VK_LEFT, true}},   {135, {win::VK_TAB, false}},     {143, {win::VK_UP, true}},
    {144, {win::VK_SPACE, false}}, {145, {win::VK_DOWN, true}},     {212, {win::VK_DOWN, true}},
    {153, {win::VK_F6, false}},    {154, {win::VK_RIGHT, true}},    {211, {win::VK_NEXT, true}},
    {221, {win::VK_PRIOR, true}},  {222, {win::VK_UP, true}},       {271, {win::VK_BACK, false}},
    {272, {win::VK_RETURN, false}}, {311, {win::VK_ESCAPE, false}}, {231, {win::VK_NUMPAD0 + 7, false}},
    {232, {win::VK_NUMPAD0 + 4, false}}, {233, {win::VK_NUMPAD0 + 1, false}}, {234, {win::VK_NUMPAD0, false}},
    {241, {win::VK_NUMPAD0 + 8, false}}, {242, {win::VK_NUMPAD0 + 5, false}}, {243, {win::VK_NUMPAD0 + 2, false}},
    {244, {win::VK_DECIMAL, false}},     {251, {win::VK_NUMPAD0 + 9, false}}, {252, {win::VK_NUMPAD0 + 6, false}},
    {253, {win::VK_NUMPAD0 + 3, false}}, {254, {win::VK_SUBTRACT, false}},
};

constexpr const char* kValidIdentityCharacters = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ_-";
constexpr size_t kLineWidth = 10;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

bool ValidIdentityCharacter(char c) { return c != 0 && std::strchr(kValidIdentityCharacters, c) != nullptr; }

char Column(const std::string& line, size_t column) { return column < line.size() ? line[column] : 0; }

}  // namespace

int32_t PanelKeyCode(unsigned char character) {
  return character >= 0x21 && character <= 0x60 ? kKeyOfCharacter[character - 0x21] : 0;
}

std::optional<win::Keystroke> PanelKeystroke(int32_t code) {
  for (const KeystrokeRow& row : kKeystrokes)
    if (row.code == code) return row.keystroke;
  return std::nullopt;
}

int32_t KnobDirection(int32_t previous, int32_t next) {
  if (InRange(previous, 0, 255) && InRange(next, 768, 1023)) return kKnobDown;
  if (InRange(next, 0, 255) && InRange(previous, 768, 1023)) return kKnobUp;
  if (next > previous) return kKnobUp;
  if (next < previous) return kKnobDown;
  return kNoDirection;
}

std::optional<int32_t> KnobTracker::Step(int32_t position, uint32_t now) {
  const int32_t direction = KnobDirection(position_, position);
  std::optional<int32_t> event;
  // A position without a known predecessor and a position that did not
  // move give no step; a step after a standstill starts slowly.
  if (position_ != -1 && position != -1 && direction != kNoDirection) {
    int32_t acceleration = 1;
    if (direction == direction_ && olderTime_ < previousTime_ && previousTime_ < now) {
      const int64_t slowest = std::max<int64_t>({2, (previousTime_ - olderTime_) / 10, (now - previousTime_) / 10});
      acceleration = static_cast<int32_t>(std::max<int64_t>(1, 7 - slowest));
    }
    event = (acceleration << 16) | direction;
  }
  position_ = position;
  direction_ = direction;
  olderTime_ = previousTime_;
  previousTime_ = now;
  return event;
}

PanelIdentity ParsePanelIdentity(const std::string& reply) {
  std::array<std::string, 6> raw;
  for (std::string& line : raw) line.assign(kLineWidth, '\0');
  size_t line = 0;
  size_t column = 0;
  for (char byte : reply) {
    if (byte == '\n') continue;
    if (byte == '\r') {
      ++line;
      column = 0;
      continue;
    }
    if (line >= 1 && line <= 6 && column < kLineWidth) raw[line - 1][column] = byte;
    ++column;
  }
  PanelIdentity identity;
  for (size_t i = 0; i < raw.size(); ++i) identity.lines[i] = raw[i].substr(0, raw[i].find('\0'));
  identity.product = VotePanelText(identity.lines[0], identity.lines[1], identity.lines[2]);
  identity.serial = VotePanelText(identity.lines[3], identity.lines[4], identity.lines[5]);
  return identity;
}

std::string VotePanelText(const std::string& a, const std::string& b, const std::string& c) {
  std::string text;
  for (size_t column = 0; column < kLineWidth; ++column) {
    const char ca = Column(a, column), cb = Column(b, column), cc = Column(c, column);
    const bool va = ValidIdentityCharacter(ca), vb = ValidIdentityCharacter(cb), vc = ValidIdentityCharacter(cc);
    const int valid = int(va) + int(vb) + int(vc);
    if (valid == 0) break;
    if (valid == 1) {
      text += va ? ca : vb ? cb : cc;
    } else if (!va) {
      text += cb;
    } else if (valid == 2) {
      text += ca;
    } else {
      text += (cb == cc && cb != ca) ? cb : ca;
    }
  }
  return text;
}

}  // namespace driver
