/*
 * Reads a program as text lines starting with '%' and passes it to the slave, data records through
 * the block queue and start records as calls. Lines of another form are skipped, but a bad digit
 * ends the load with false, and what was sent before it stays in the slave.
 */
#include "driver/slave_program.h"

#include <optional>
#include <string>

namespace driver {
namespace {

std::optional<uint64_t> Hex(const std::string& text, size_t pos, size_t count) {
  if (count == 0 || pos + count > text.size()) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace

bool LoadSlaveProgram(std::istream& in, SlaveChannel& slave, const std::function<void()>& afterStart) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= 2 || line[0] != '%') continue;
    const auto length = Hex(line, 1, 2);
    if (!length) return false;
    // The length counts the characters after '%': "%0C6004100011" has 0x0C = 12 of them.
    if (line.size() != *length + 1) continue;
    if (line.size() < 7 || line[6] < '0' || line[6] > '9') return false;
    const char type = line[3];
    // This digit tells how many address digits follow. Zero makes Hex fail and ends the load.
    const size_t digits = static_cast<size_t>(line[6] - '0');
    const auto address = Hex(line, 7, digits);
    if (!address) return false;
    const auto base = static_cast<uint32_t>(*address);
    if (type == '6') {
      // Seven header characters and the address come before the data: 19 characters with 4 address
      // digits leave (19 - 4 - 7) / 2 = 4 bytes.
      const size_t count = (line.size() - digits - 7) / 2;
      slave.BlockWriteClear();
      for (size_t i = 0; i < count; ++i) {
        const auto byte = Hex(line, 7 + digits + 2 * i, 2);
        if (!byte) return false;
        slave.BlockWrite(static_cast<int32_t>(base + i), static_cast<int16_t>(*byte));
      }
      slave.BlockWriteFlush();
    } else if (type == '8') {
      slave.SlaveCall(static_cast<int32_t>(base));
      if (afterStart) afterStart();
    }
  }
  return true;
}

}  // namespace driver
