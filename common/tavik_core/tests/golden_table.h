#pragma once

// Reader of the committed golden tables in testdata/tavik_core: one case per
// line, tab-separated fields, "\\" a backslash and "\xHH" a byte; lines
// starting with "#" are comments.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tavik_test {

inline std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

using Row = std::vector<std::string>;

inline std::vector<Row> ReadGoldenTable(const std::string& name) {
  std::vector<Row> rows;
  std::ifstream in(std::string(TAVIK_TESTDATA_DIR) + "/tavik_core/" + name, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row row;
    size_t begin = 0;
    while (true) {
      size_t tab = line.find('\t', begin);
      row.push_back(Unescape(line.substr(begin, tab == std::string::npos ? tab : tab - begin)));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

inline double DoubleFromBits(const std::string& hex) {
  uint64_t bits = std::stoull(hex, nullptr, 16);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace tavik_test
