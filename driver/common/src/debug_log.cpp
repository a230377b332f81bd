/*
 * Keeps a line-based log in one file. Log reads the whole file, adds a line and writes everything
 * back with CR LF endings; Reset empties it first. The mutex covers each read and rewrite, so
 * threads sharing the object don't lose each other's lines.
 */
#include "driver/debug_log.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace driver {
namespace {

// Splits a text into lines at CR LF, LF or CR, as a string list loads a file.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A closing line break adds no empty line, so rewriting the file doesn't make it grow.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace

void DebugLog::Reset(const std::string& firstLine) {
  {
    // The inner scope releases the mutex before Log locks it again.
    std::lock_guard lock(mutex_);
    const std::string path = drives_.Resolve(kFile);
    if (path.empty() || !WriteLines(path, {})) return;
  }
  Log(firstLine);
}

void DebugLog::Log(const std::string& line) {
  std::lock_guard lock(mutex_);
  const std::string path = drives_.Resolve(kFile);
  if (path.empty()) return;
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      lines = SplitLines(text.str());
    }
  }
  lines.push_back(line);
  WriteLines(path, lines);
}

}  // namespace driver
