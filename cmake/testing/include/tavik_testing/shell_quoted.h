#pragma once

#include <string>
#include <string_view>

namespace tavik_testing {

// The text as one word of a POSIX shell command line, whatever it holds:
// tests run programs through popen() and system() with paths under the
// checkout and the temporary folder, either of which may contain blanks.
inline std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace tavik_testing
