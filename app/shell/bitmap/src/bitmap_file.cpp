#include "shell/bitmap_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "shell/rle8_row.h"

namespace tavik::bitmap {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kColourEntrySize = 4;
constexpr int kMaxColours = 256;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;

// Field offsets inside the two headers, counted from the start of the file.
constexpr size_t kFileSizeAt = 2;
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kBitsAt = 28;
constexpr size_t kCompressionAt = 30;
constexpr size_t kImageSizeAt = 34;
constexpr size_t kColoursUsedAt = 46;

using Headers = std::array<uint8_t, kFileHeaderSize + kInfoHeaderSize>;

uint32_t Read32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t Read16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

// A file descriptor closed on every path.
class File {
 public:
  File(const std::string& path, int flags, WriteCall write) : path_(path), write_(write ? write : &::write) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) throw BitmapIoError("cannot open " + path + ": " + std::strerror(errno), errno);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const ssize_t done = write_(fd_, bytes, size);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) Fail("cannot write");
      bytes += done;
      size -= size_t(done);
    }
  }
  // Reads up to `size` bytes; 0 at the end of the file.
  size_t ReadSome(void* data, size_t size) {
    for (;;) {
      const ssize_t done = ::read(fd_, data, size);
      if (done >= 0) return size_t(done);
      if (errno != EINTR) Fail("cannot read");
    }
  }
  // Reads exactly `size` bytes; false at the end of the file.
  bool Read(void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
      const ssize_t done = ::read(fd_, bytes, size);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) Fail("cannot read");
      if (done == 0) return false;
      bytes += done;
      size -= size_t(done);
    }
    return true;
  }
  void ReadExactly(void* data, size_t size) {
    if (!Read(data, size)) throw BitmapIoError(path_ + " ends early", EIO);
  }
  // The file's length; 0 for anything but a regular file.
  off_t Length() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return status.st_size;
  }
  void Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) < 0) Fail("cannot seek");
  }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot close");
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    const int error = errno ? errno : EIO;
    throw BitmapIoError(std::string(what) + " " + path_ + ": " + std::strerror(error), error);
  }

  std::string path_;
  WriteCall write_;
  int fd_ = -1;
};

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Only regular files are removed: a destination such as a device node is
// never unlinked.
void RemoveRegularFile(const std::string& path) {
  if (IsRegularFile(path)) ::unlink(path.c_str());
}

bool PathExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The parts of an uncompressed 8-bit bitmap the compressor reads, every size
// checked against the file's length: the headers, the colour table right
// after them, and the rows, bottom-up, from the pixel offset on.
struct SourceLayout {
  Headers headers{};
  std::vector<uint8_t> table;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pixelOffset = 0;
  size_t rowSize = 0;
};

// The layout of the open file, read up to the first row; none when the file
// is no such bitmap or its sizes do not fit its length.
std::optional<SourceLayout> ReadLayout(File& input) {
  const off_t length = input.Length();
  SourceLayout layout;
  if (length < off_t(layout.headers.size()) || !input.Read(layout.headers.data(), layout.headers.size())) return {};
  const Headers& h = layout.headers;
  if (h[0] != 'B' || h[1] != 'M' || Read32(&h[kFileHeaderSize]) != kInfoHeaderSize) return {};
  if (Read16(&h[kBitsAt]) != 8 || Read32(&h[kCompressionAt]) != kCompressionNone) return {};
  const uint32_t coloursUsed = Read32(&h[kColoursUsedAt]);
  const uint32_t colours = coloursUsed == 0 ? kMaxColours : coloursUsed;
  if (colours > kMaxColours) return {};
  layout.width = int32_t(Read32(&h[kWidthAt]));
  layout.height = int32_t(Read32(&h[kHeightAt]));
  // Top-down (negative height) and empty images are left uncompressed.
  if (layout.width <= 0 || layout.height <= 0) return {};
  layout.pixelOffset = Read32(&h[kPixelOffsetAt]);
  if (layout.pixelOffset != kFileHeaderSize + kInfoHeaderSize + kColourEntrySize * colours) return {};
  layout.rowSize = 4 * ((size_t(layout.width) + 3) / 4);
  // The rows must all be in the file, which bounds the work and the memory
  // by the input; a row's encoding must fit its counter.
  if (layout.width > (INT32_MAX - 2) / 2 ||
      uint64_t(layout.rowSize) * uint64_t(layout.height) > uint64_t(length) - layout.pixelOffset)
    return {};
  layout.table.resize(kColourEntrySize * colours);
  if (!input.Read(layout.table.data(), layout.table.size())) return {};
  return layout;
}

// A file written under a temporary name beside its destination and renamed
// onto it by Commit; removed unless committed, so the destination is either
// the whole new file or left as it was.
class ReplacementFile {
 public:
  ReplacementFile(const std::string& destination, WriteCall write) : destination_(destination) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0;; ++attempt) {
      temporary_ = destination + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
      try {
        file_.emplace(temporary_, O_WRONLY | O_CREAT | O_EXCL, write);
        return;
      } catch (const BitmapIoError& fault) {
        if (fault.ErrnoValue() != EEXIST || attempt == 100) throw;
      }
    }
  }
  ~ReplacementFile() {
    if (committed_) return;
    file_.reset();
    ::unlink(temporary_.c_str());
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& Stream() { return *file_; }
  void Commit() {
    file_->Close();
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
      throw BitmapIoError("cannot replace " + destination_ + ": " + std::strerror(errno), errno);
    committed_ = true;
  }

 private:
  std::string destination_;
  std::string temporary_;
  std::optional<File> file_;
  bool committed_ = false;
};

std::string WithDefaultExtension(const std::string& path) {
  return std::filesystem::path(path).has_extension() ? path : path + ".BMP";
}

// The image in its own uncompressed bitmap format: 8-bit images with their
// colour table (grey levels when they have none) and rows bottom-up, padded
// to 4 bytes; others as Qt writes them.
void WriteUncompressed(const QImage& image, const std::string& path) {
  if (image.format() != QImage::Format_Indexed8) {
    if (!image.save(QString::fromStdString(path), "BMP")) throw std::runtime_error("cannot write the image to " + path);
    return;
  }
  const int width = image.width();
  const int height = image.height();
  // An 8-bit image without a colour table reads as grey levels (as Qt itself
  // converts it); the file gets that table, since readers need one.
  QList<QRgb> palette = image.colorTable();
  if (palette.isEmpty())
    for (int i = 0; i < kMaxColours; ++i) palette.append(qRgb(i, i, i));
  const int colours = int(palette.size());
  const uint32_t rowSize = 4 * uint32_t((width + 3) / 4);
  const uint32_t pixelOffset = uint32_t(kFileHeaderSize + kInfoHeaderSize + kColourEntrySize * colours);
  const uint32_t imageSize = rowSize * uint32_t(height);
  Headers headers{};
  headers[0] = 'B';
  headers[1] = 'M';
  Put32(&headers[kFileSizeAt], pixelOffset + imageSize);
  Put32(&headers[kPixelOffsetAt], pixelOffset);
  Put32(&headers[kFileHeaderSize], kInfoHeaderSize);
  Put32(&headers[kWidthAt], uint32_t(width));
  Put32(&headers[kHeightAt], uint32_t(height));
  Put16(&headers[26], 1);
  Put16(&headers[kBitsAt], 8);
  Put32(&headers[kCompressionAt], kCompressionNone);
  Put32(&headers[kImageSizeAt], imageSize);
  Put32(&headers[kColoursUsedAt], uint32_t(colours));
  std::vector<uint8_t> table(kColourEntrySize * colours);
  for (int i = 0; i < colours; ++i) {
    const QRgb colour = palette[i];
    table[4 * i] = uint8_t(qBlue(colour));
    table[4 * i + 1] = uint8_t(qGreen(colour));
    table[4 * i + 2] = uint8_t(qRed(colour));
  }
  try {
    File file(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    file.Write(headers.data(), headers.size());
    file.Write(table.data(), table.size());
    std::vector<uint8_t> row(rowSize, 0);
    for (int y = height - 1; y >= 0; --y) {
      std::memcpy(row.data(), image.constScanLine(y), size_t(width));
      file.Write(row.data(), row.size());
    }
    file.Close();
  } catch (const BitmapIoError& fault) {
    throw std::runtime_error(std::string("cannot write the image: ") + fault.what());
  }
}

// Copies the file, replacing the destination; 0 or the system code.
int CopyFile(const std::string& sourcePath, const std::string& destinationPath, WriteCall write) {
  try {
    File source(sourcePath, O_RDONLY, nullptr);
    File destination(destinationPath, O_WRONLY | O_CREAT | O_TRUNC, write);
    std::vector<uint8_t> buffer(1 << 16);
    while (const size_t got = source.ReadSome(buffer.data(), buffer.size())) destination.Write(buffer.data(), got);
    destination.Close();
    return 0;
  } catch (const BitmapIoError& fault) {
    return SystemErrorCode(fault.ErrnoValue());
  }
}

// The temporary file, removed when it goes out of scope.
class TemporaryFile {
 public:
  TemporaryFile() {
    // The extension keeps the converter from appending its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "xxxXXXXXX.tmp").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) throw std::runtime_error(std::string("cannot create a temporary file: ") + std::strerror(errno));
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int SystemErrorCode(int errnoValue) {
  switch (errnoValue) {
    case EROFS:
      return kErrorWriteProtect;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    default:
      return errnoValue;
  }
}

bool CompressBmpRle8(const std::string& sourcePath, const std::string& destinationPath, WriteCall write) {
  const std::string source = WithDefaultExtension(sourcePath);
  const std::string destination = WithDefaultExtension(destinationPath);
  if (::strcasecmp(source.c_str(), destination.c_str()) == 0) return false;

  // Opened without waiting, so that a pipe or device under the name is
  // declined instead of read from.
  File input(source, O_RDONLY | O_NONBLOCK, nullptr);
  const std::optional<SourceLayout> layout = ReadLayout(input);
  if (!layout) return false;
  if (!IsRegularFile(destination) && PathExists(destination)) return false;

  ReplacementFile output(destination, write);
  try {
    Headers written = layout->headers;
    Put32(&written[kCompressionAt], kCompressionRle8);
    output.Stream().Write(written.data(), written.size());
    output.Stream().Write(layout->table.data(), layout->table.size());
    std::vector<uint8_t> row(layout->rowSize);
    std::vector<uint8_t> packed(size_t(Rle8RowCapacity(layout->width)));
    uint64_t compressedSize = 0;
    for (int32_t y = 0; y < layout->height; ++y) {
      input.ReadExactly(row.data(), row.size());
      const int length = PackRle8Row(packed.data(), row.data(), layout->width);
      output.Stream().Write(packed.data(), size_t(length));
      compressedSize += uint64_t(length);
    }
    const uint8_t endOfBitmap[2] = {0, 1};
    output.Stream().Write(endOfBitmap, sizeof endOfBitmap);
    compressedSize += sizeof endOfBitmap;
    if (compressedSize > UINT32_MAX - layout->pixelOffset) throw BitmapIoError(destination + " is too large", EFBIG);
    Put32(&written[kFileSizeAt], layout->pixelOffset + uint32_t(compressedSize));
    Put32(&written[kImageSizeAt], uint32_t(compressedSize));
    output.Stream().Rewind();
    output.Stream().Write(written.data(), written.size());
    output.Commit();
  } catch (const std::bad_alloc&) {
    throw BitmapIoError("no memory to compress " + source, ENOMEM);
  }
  return true;
}

int SaveBitmapFile(const QImage& image, const std::string& path, WriteCall write) {
  TemporaryFile temporary;
  WriteUncompressed(image, temporary.Path());
  bool converted = false;
  try {
    converted = CompressBmpRle8(temporary.Path(), path, write);
  } catch (const BitmapIoError&) {
    converted = false;
  }
  if (converted) return 0;
  const int code = CopyFile(temporary.Path(), path, write);
  if (code != 0) RemoveRegularFile(path);
  return code;
}

}  // namespace tavik::bitmap
