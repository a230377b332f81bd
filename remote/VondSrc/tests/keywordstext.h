#pragma once

#include <string>

#include "canonicalhead.h"

namespace vondtest {

// The keywords of a header as "MNEMONIC", or "MNEMONIC#suffix" for a typed
// suffix, joined by spaces.
inline std::string Keywords(const vond::CanonicalHead& header) {
  std::string out;
  for (int i = 0; i < header.Count(); ++i) {
    const vond::Keyword& keyword = header.GetKeyword(i);
    if (i > 0) out += ' ';
    out += keyword.Mnemonic();
    if (keyword.IsSuffixTyped()) {
      out += '#';
      out += std::to_string(keyword.Suffix());
    }
  }
  return out;
}

}  // namespace vondtest
