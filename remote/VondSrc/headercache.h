#pragma once

#include <cstdint>
#include <memory>

#include "headers.h"

namespace vond {

class ParseNode;

// The headers the processor resolved, by their typed text: the parsed
// header, the node it names, the branch node the lookup left and, once the
// command was prepared, the canonical header the handler got. Only headers
// whose resolution depends on nothing but their text and the tree are kept
// (common or rooted headers, and the others outside a compound message), and
// an entry holds only for the tree generation it was made under. Direct
// mapped: a new text takes over its slot.
class HeaderCache {
 public:
  static constexpr int kSlots = 64;
  // Longer texts are not kept.
  static constexpr int kMaxText = 40;

  struct Entry {
    char text[kMaxText] = {};
    int length = -1;
    uint64_t generation = 0;
    CanonicalHead typed;
    ParseNode* node = nullptr;
    ParseNode* branch = nullptr;
    bool canonicalKept = false;
    CanonicalHead canonical;
  };

  HeaderCache();

  // The entry of that text under that generation, or none.
  Entry* Find(const char* text, int length, uint64_t generation);
  // The slot of that text, taken over for it with nothing resolved yet;
  // none when the text is too long to keep.
  Entry* Claim(const char* text, int length, uint64_t generation);

 private:
  static unsigned SlotOf(const char* text, int length);

  std::unique_ptr<Entry[]> entries_;
};

}  // namespace vond
