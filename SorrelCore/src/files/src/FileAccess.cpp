/*
 * Maps library paths to host paths and wraps a stdio stream; a null or unmappable path leaves the
 * stream closed instead of throwing.
 */
#include "FileAccess.h"

#include "win/drives.h"

namespace Sorrel {

std::string HostPath(const char* path) {
  if (path == nullptr) return "";
  return win::HostFilePath(path).value_or("");
}

FileStream::FileStream(const char* path, const char* mode) : m_file(nullptr) {
  const std::string host = HostPath(path);
  if (!host.empty()) m_file = std::fopen(host.c_str(), mode);
}

long FileStream::Size() const {
  // Remembers the position and seeks back afterwards, so Size can be called between reads.
  const long here = std::ftell(m_file);
  if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(m_file);
  if (std::fseek(m_file, here, SEEK_SET) != 0) return -1;
  return size;
}

bool FileStream::Close() {
  if (m_file == nullptr) return true;
  const bool ok = std::fclose(m_file) == 0;
  m_file = nullptr;
  return ok;
}

}  // namespace Sorrel
