// The preamble chip dump (see preamble_dump.h).

#include "preamble_dump.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "fsp/shared/wcdma/wcdma_chips.h"
#include "win/drives.h"

namespace fsp::uplink {

namespace {

constexpr const char* kDumpFile = "C:\\temp\\pre_code.txt";
constexpr int32_t kLineChips = 64;
constexpr int32_t kGroupChips = 16;

}  // namespace

std::string preambleDumpText(const Fsp3gppUlSlot& slot) {
  char line[64];
  std::snprintf(line, sizeof line, "Preamble signature %d: %d chips", static_cast<int>(slot.signature),
                static_cast<int>(slot.length));
  std::string text = line;
  for (int32_t c = 0; c < slot.length && c < kLongestSlotChips; ++c) {
    if (c % kLineChips == 0) {
      std::snprintf(line, sizeof line, "\n%4d: ", static_cast<int>(c));
      text += line;
    } else if (c % kGroupChips == 0) {
      text += ' ';
    }
    const std::complex<double> d = wcdma::descrambleChip(slot.chipsI[c], slot.chipsQ[c], slot.codeI[c], slot.codeQ[c]);
    text += d.real() + d.imag() > 0.0 ? '0' : '1';
  }
  text += '\n';
  return text;
}

void dumpPreambleChips(const Fsp3gppUlSlot& slot) {
  const std::optional<std::string> path = win::MapDrivePath(kDumpFile);
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error)) return;
  const std::string text = preambleDumpText(slot);
  if (FILE* file = std::fopen(path->c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

}  // namespace fsp::uplink
