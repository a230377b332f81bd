#include "grammarcheck.h"

#include <cstddef>
#include <memory>

#include "basedto.h"

namespace vond {
namespace {

constexpr int kMaxDepth = 32;

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsDataLetter(char c) { return c == 'd' || c == 'p' || c == 's'; }

// What a data leaf must supply.
enum class LeafUse { kParameter, kNumberWithUnit, kUnit };

class GrammarChecker {
 public:
  explicit GrammarChecker(const ParamGrammar& grammar) : grammar_(grammar) {}

  bool Check() {
    if (grammar_.text == nullptr) return false;
    return Node(0) && grammar_.text[at_] == '\0' && slot_ == grammar_.slots.size();
  }

 private:
  bool Node(int depth) {
    if (depth > kMaxDepth) return false;
    const char letter = grammar_.text[at_];
    if (IsDataLetter(letter)) return Leaf(LeafUse::kParameter);
    ++at_;
    switch (letter) {
      case 'O':
      case 'R':
        return Node(depth + 1);
      case 'Q':
      case 'A': {
        int count = 0;
        if (!ReadCount(count)) return false;
        for (int i = 0; i < count; ++i) {
          if (!Node(depth + 1)) return false;
        }
        return true;
      }
      case 'S':
        return Leaf(LeafUse::kNumberWithUnit) && Leaf(LeafUse::kUnit);
      default:
        return false;  // an unknown letter or the end of the text
    }
  }

  bool ReadCount(int& count) {
    if (!IsDecimal(grammar_.text[at_])) return false;
    count = grammar_.text[at_++] - '0';
    if (IsDecimal(grammar_.text[at_])) count = count * 10 + (grammar_.text[at_++] - '0');
    return count >= 1;
  }

  bool Leaf(LeafUse use) {
    const char letter = grammar_.text[at_];
    if (!IsDataLetter(letter)) return false;
    ++at_;
    if (slot_ >= grammar_.slots.size()) return false;
    const ParamSlot& slot = grammar_.slots[slot_++];
    if (letter == 'p') return slot.shared != nullptr && Suits(*slot.shared, use);
    if (slot.factory == nullptr) return false;
    const std::unique_ptr<BaseDto> product(slot.factory());
    return product != nullptr && Suits(*product, use);
  }

  static bool Suits(BaseDto& value, LeafUse use) {
    switch (use) {
      case LeafUse::kParameter:
        return value.AsArbAsciiDto() == nullptr && value.AsStringRefDto() == nullptr;
      case LeafUse::kNumberWithUnit:
        return value.AsNrfDto() != nullptr;
      case LeafUse::kUnit:
        return value.AsSuffixDto() != nullptr;
    }
    return false;
  }

  const ParamGrammar& grammar_;
  std::size_t at_ = 0;
  std::size_t slot_ = 0;
};

}  // namespace

bool IsWellFormedGrammar(const ParamGrammar& grammar) { return GrammarChecker(grammar).Check(); }

}  // namespace vond
