#include "commandline.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace scpihost {

namespace {

constexpr const char* kUsage =
    "Halvern Remote Interface Driver.  Command-line arguments are\n"
    "  -P or -p number    Set GPIB primary address (default is 4)\n"
    "  -S or -s number    Set GPIB secondary address (default is none)\n"
    "  -D or -d           Run Detached\n"
    "  -V or -v           Start the GPIB driver in virtual mode. If not\n"
    "                     present, uses the physical interface port\n"
    "  -h, -H or -?       Show help (this message)\n"
    "\n";

// An error message: unchanged when detached (the debugger output is
// standard error here), else behind ">>> ".
void ReportError(const ServerOptions& options, const char* text) {
  if (options.detached) {
    std::fputs(text, stderr);
  } else {
    std::fprintf(stderr, ">>> %s", text);
  }
}

// A C integer literal (decimal, 0x hexadecimal, leading-zero octal); text
// that is no number reads as 0.
long ReadNumber(const char* word) { return std::strtol(word, nullptr, 0); }

// The value word of -P or -S: 0 when it was stored, else 1 after the error.
int ReadAddress(int argc, const char* const* argv, int& index, char letter, ServerOptions& options,
                int32_t& address) {
  char text[64];
  if (index + 1 >= argc) {
    std::snprintf(text, sizeof text, "Missing argument to -%c\n", letter);
    ReportError(options, text);
    return 1;
  }
  const long value = ReadNumber(argv[++index]);
  if (value < 0 || value > 30) {
    std::snprintf(text, sizeof text, "%s address must be 0..30\n", letter == 'P' ? "Primary" : "Secondary");
    ReportError(options, text);
    return 1;
  }
  address = static_cast<int32_t>(value);
  return 0;
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, ServerOptions& options) {
  for (int index = 1; index < argc && argv[index][0] == '-'; ++index) {
    // The value words that the letters of this word take follow it in turn.
    const char* word = argv[index];
    for (const char* letter = word + 1; *letter != '\0'; ++letter) {
      switch (std::toupper(static_cast<unsigned char>(*letter))) {
        case 'H':
        case '?':
          if (!options.detached) std::fputs(kUsage, stdout);
          return -1;
        case 'D':
          options.detached = true;
          break;
        case 'V':
          options.virtualDriver = true;
          break;
        case 'P':
          if (ReadAddress(argc, argv, index, 'P', options, options.primaryAddress) != 0) return 1;
          break;
        case 'S':
          if (ReadAddress(argc, argv, index, 'S', options, options.secondaryAddress) != 0) return 1;
          options.secondaryEnabled = true;
          break;
        default: {
          char text[32];
          std::snprintf(text, sizeof text, "Invalid flag -%c\n", *letter);
          ReportError(options, text);
          return 1;
        }
      }
    }
  }
  return 0;
}

}  // namespace scpihost
