#pragma once

// Saving images as Windows bitmap files. An 8-bit image is written to a
// temporary uncompressed file first and converted into an RLE8-compressed
// file at the destination; any other image, or a conversion that fails, is
// copied uncompressed. Callers get a system error code.

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>

class QImage;

namespace tavik::bitmap {

// The system codes callers tell apart.
constexpr int kErrorWriteProtect = 19;
constexpr int kErrorDiskFull = 112;

// The system code of an errno value: a read-only file system is the
// write-protect code, a full disk or exhausted quota the disk-full code,
// anything else its own number.
int SystemErrorCode(int errnoValue);

// An input/output fault of a conversion, with its errno value.
class BitmapIoError : public std::runtime_error {
 public:
  BitmapIoError(const std::string& what, int errnoValue) : std::runtime_error(what), errno_(errnoValue) {}
  int ErrnoValue() const { return errno_; }

 private:
  int errno_;
};

// Every write of the writer goes through this call; tests pass one that
// fails to stand for a full or write-protected medium.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);

// Writes the image to the path, compressed when possible. 0 when a file was
// written; otherwise the system code of the failed copy, and the
// destination is deleted. A failure to write the temporary file is thrown
// as std::runtime_error.
int SaveBitmapFile(const QImage& image, const std::string& path, WriteCall write = nullptr);

// Converts an uncompressed 8-bit bitmap file into an RLE8 bitmap file. A
// path without an extension gets ".BMP". False when it declines (the same
// file, no regular file, not 8 bits per pixel, already compressed, more than
// 256 colours, headers or rows that do not fit the file's length, a
// destination that is there but no regular file). The new file is written
// under a temporary name beside the destination and renamed onto it when
// complete; input/output faults are thrown as BitmapIoError, and the
// destination is then left as it was.
bool CompressBmpRle8(const std::string& sourcePath, const std::string& destinationPath, WriteCall write = nullptr);

}  // namespace tavik::bitmap
