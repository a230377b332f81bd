#pragma once

// Opening the library's files: drive paths ("C:\temp\x.vec") through the
// Windows layer's drive mapping, every other path as given.

#include <cstdio>
#include <string>

namespace Sorrel {

// The host path of a file path; "" for a drive path that does not map (an
// unknown drive, ".." above its root), so that opening it fails.
std::string HostPath(const char* path);

// A stdio stream that closes itself.
class FileStream {
 public:
  FileStream(const char* path, const char* mode);
  ~FileStream() { Close(); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  FILE* get() const { return m_file; }
  // The size of the file in bytes, -1 when it cannot be told.
  long Size() const;
  // True when exactly n bytes were read or written.
  bool Read(void* data, std::size_t n) { return n == 0 || std::fread(data, 1, n, m_file) == n; }
  bool Write(const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, m_file) == n; }
  bool Seek(long offset) { return std::fseek(m_file, offset, SEEK_SET) == 0; }
  // Closes the stream; false when the buffered data could not be written.
  bool Close();

 private:
  FILE* m_file;
};

}  // namespace Sorrel
