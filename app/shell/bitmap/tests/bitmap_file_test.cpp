#include "shell/bitmap_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "rle8_decoder.h"
#include "tavik_testing/shell_quoted.h"

namespace tavik::bitmap {
namespace {

// A screen-like 8-bit image: large areas of one colour, a few odd pixels.
QImage IndexedImage(int width, int height, int colours) {
  QImage image(width, height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < colours; ++i) table.append(qRgb(i, 255 - i, (i * 37) % 256));
  image.setColorTable(table);
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) row[x] = uchar(x < width / 2 ? y % colours : (x * y + x / 5) % colours);
  }
  return image;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> RowsOf(const QImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    rows.push_back(HexOf(std::vector<uint8_t>(row, row + image.width())));
  }
  return rows;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

template <int Error>
ssize_t FailingWrite(int, const void*, size_t) {
  errno = Error;
  return -1;
}

// An uncompressed 8-bit bitmap as the Windows format lays it out: the two
// headers, `colours` table entries, rows bottom-up padded to 4 bytes.
std::string UncompressedBitmap(int32_t width, int32_t height, uint32_t colours) {
  const uint32_t rowSize = 4 * ((uint32_t(width) + 3) / 4);
  const uint32_t pixelOffset = 54 + 4 * colours;
  std::string bytes(pixelOffset + rowSize * uint32_t(height), '\0');
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, uint32_t(bytes.size()));
  put32(10, pixelOffset);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  bytes[26] = 1;
  bytes[28] = 8;
  put32(34, rowSize * uint32_t(height));
  put32(46, colours);
  for (uint32_t i = 0; i < colours; ++i) bytes[54 + 4 * i] = char(i);
  for (size_t i = pixelOffset; i < bytes.size(); ++i) bytes[i] = char((i / 7) % colours);
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithField(std::string bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
  return bytes;
}

class BitmapFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(BitmapFileTest, EightBitImagesAreCompressedAndDecodeToTheirPixels) {
  struct Case {
    int width, height, colours;
  };
  for (const Case c : {Case{640, 48, 256}, Case{13, 7, 4}, Case{1, 1, 2}}) {
    SCOPED_TRACE(c.width);
    const QImage image = IndexedImage(c.width, c.height, c.colours);
    const std::string path = PathOf("shot.bmp");
    ASSERT_EQ(SaveBitmapFile(image, path), 0);

    const std::vector<std::string> decoded = Lines(RunDecoder("file " + tavik_testing::ShellQuoted(path)));
    ASSERT_EQ(decoded.size(), size_t(c.height) + 1);
    std::istringstream header(decoded[0]);
    int width = 0, height = 0, bits = 0, compression = 0;
    long fileSize = 0, imageSize = 0;
    header >> width >> height >> bits >> compression >> fileSize >> imageSize;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(compression, 1);
    EXPECT_EQ(fileSize, 14 + 40 + 4 * c.colours + imageSize);
    EXPECT_EQ(std::vector<std::string>(decoded.begin() + 1, decoded.end()), RowsOf(image));
    EXPECT_EQ(Lines(RunDecoder("pillow " + tavik_testing::ShellQuoted(path))), RowsOf(image));
  }
}

TEST_F(BitmapFileTest, ScreenDumpsShrink) {
  QImage image = IndexedImage(800, 600, 256);
  image.fill(3);
  for (int y = 100; y < 200; ++y) std::fill(image.scanLine(y) + 50, image.scanLine(y) + 700, uchar(9));
  const std::string path = PathOf("big.bmp");
  ASSERT_EQ(SaveBitmapFile(image, path), 0);
  EXPECT_LT(std::filesystem::file_size(path), 800u * 600u / 20);
  EXPECT_EQ(Lines(RunDecoder("pillow " + tavik_testing::ShellQuoted(path))), RowsOf(image));
}

TEST_F(BitmapFileTest, TwentyFourBitImageIsSavedUncompressed) {
  QImage image(9, 5, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  image.setPixel(3, 2, qRgb(200, 100, 0));
  const std::string path = PathOf("colour.bmp");
  ASSERT_EQ(SaveBitmapFile(image, path), 0);
  QImage back(QString::fromStdString(path));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.depth(), 32);
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(BitmapFileTest, DestinationWithoutExtensionGetsBmpForTheCompressedFile) {
  const std::string path = PathOf("shot");
  ASSERT_EQ(SaveBitmapFile(IndexedImage(20, 3, 16), path), 0);
  EXPECT_TRUE(Exists(path + ".BMP"));
  EXPECT_FALSE(Exists(path));
}

TEST_F(BitmapFileTest, FailedWritesGiveTheMediumCodesAndLeaveNothing) {
  struct Case {
    WriteCall write;
    int expected;
  };
  for (const Case c : {Case{&FailingWrite<EROFS>, kErrorWriteProtect}, Case{&FailingWrite<ENOSPC>, kErrorDiskFull},
                       Case{&FailingWrite<EDQUOT>, kErrorDiskFull}, Case{&FailingWrite<EIO>, EIO}}) {
    SCOPED_TRACE(c.expected);
    const std::string path = PathOf("fail");
    EXPECT_EQ(SaveBitmapFile(IndexedImage(20, 3, 16), path, c.write), c.expected);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".BMP"));
  }
}

TEST_F(BitmapFileTest, FullDeviceGivesTheDiskFullCodeAndIsNotRemoved) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  EXPECT_EQ(SaveBitmapFile(image, "/dev/full"), kErrorDiskFull);
  struct stat status {};
  ASSERT_EQ(::stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(BitmapFileTest, ConversionDeclinesTheSameFileAndFilesItCannotCompress) {
  ASSERT_EQ(SaveBitmapFile(IndexedImage(8, 2, 4), PathOf("packed.bmp")), 0);
  EXPECT_FALSE(CompressBmpRle8(PathOf("packed.bmp"), PathOf("PACKED.BMP")));
  EXPECT_FALSE(CompressBmpRle8(PathOf("packed.bmp"), PathOf("again.bmp")));  // already compressed
  QImage colour(4, 4, QImage::Format_RGB32);
  colour.fill(Qt::red);
  ASSERT_TRUE(colour.save(QString::fromStdString(PathOf("colour.bmp")), "BMP"));
  EXPECT_FALSE(CompressBmpRle8(PathOf("colour.bmp"), PathOf("out.bmp")));
  EXPECT_FALSE(Exists(PathOf("out.bmp")));
  EXPECT_THROW(CompressBmpRle8(PathOf("missing.bmp"), PathOf("out.bmp")), BitmapIoError);
}

// Sources whose headers or sizes do not fit the file are declined before
// anything is allocated by their sizes, and the destination keeps what it
// held.
TEST_F(BitmapFileTest, MalformedSourcesAreDeclinedAndTheDestinationKept) {
  const std::string good = UncompressedBitmap(13, 5, 16);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"width beyond the file", WithField(good, 18, 0x3FFFFFFF)},
      {"width whose row code overflows", WithField(good, 18, 0x7FFFFFFF)},
      {"height beyond the file", WithField(good, 22, 0x7FFFFFFF)},
      {"pixel offset inside the table", WithField(good, 10, 20)},
      {"pixel offset beyond the file", WithField(good, 10, 0xFFFFFFF0)},
      {"info header of another size", WithField(good, 14, 12)},
      {"no BM", "XY" + good.substr(2)},
      {"header cut short", good.substr(0, 40)},
      {"table cut short", good.substr(0, 54 + 30)},
      {"last row cut short", good.substr(0, good.size() - 1)},
  };
  const std::string destination = PathOf("out.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(PathOf("in.bmp"), c.bytes);
    WriteBytes(destination, "kept");
    EXPECT_FALSE(CompressBmpRle8(PathOf("in.bmp"), destination));
    EXPECT_EQ(ReadBytes(destination), "kept");
  }
  WriteBytes(PathOf("in.bmp"), good);
  EXPECT_TRUE(CompressBmpRle8(PathOf("in.bmp"), destination));
  // The decoder's header line and one line a row.
  EXPECT_EQ(Lines(RunDecoder("file " + tavik_testing::ShellQuoted(destination))).size(), 6u);
}

// A pipe under either name is declined at once instead of waited on.
TEST_F(BitmapFileTest, PipesAreDeclinedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(PathOf("pipe.bmp").c_str(), 0644), 0);
  WriteBytes(PathOf("in.bmp"), UncompressedBitmap(8, 2, 4));
  EXPECT_FALSE(CompressBmpRle8(PathOf("pipe.bmp"), PathOf("out.bmp")));
  EXPECT_FALSE(CompressBmpRle8(PathOf("in.bmp"), PathOf("pipe.bmp")));
  EXPECT_FALSE(Exists(PathOf("out.bmp")));
}

// A write that fails midway leaves the destination as it was and no
// temporary file behind.
TEST_F(BitmapFileTest, FailedConversionLeavesTheDestinationAsItWas) {
  WriteBytes(PathOf("in.bmp"), UncompressedBitmap(40, 6, 16));
  WriteBytes(PathOf("out.bmp"), "kept");
  EXPECT_THROW(CompressBmpRle8(PathOf("in.bmp"), PathOf("out.bmp"), &FailingWrite<ENOSPC>), BitmapIoError);
  EXPECT_EQ(ReadBytes(PathOf("out.bmp")), "kept");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

}  // namespace
}  // namespace tavik::bitmap
