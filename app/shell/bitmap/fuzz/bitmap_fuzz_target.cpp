// The fuzz target of the bitmap RLE compressor: one input is the bytes of
// the source bitmap. The compressor declines, compresses or reports an
// input/output fault; no input may end the process, exhaust memory or leave
// a partly written destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input_file.h"
#include "shell/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source = tavikfuzz::InputFile(data, size, "source.bmp", 1 << 20);
  if (source.empty()) return 0;
  const std::string destination = source.substr(0, source.size() - 10) + "packed.bmp";
  std::filesystem::remove(destination);
  bool compressed = false;
  try {
    compressed = tavik::bitmap::CompressBmpRle8(source, destination);
  } catch (const tavik::bitmap::BitmapIoError&) {
  }
  // A declined or failed conversion leaves no destination behind.
  if (!compressed && std::filesystem::exists(destination)) std::abort();
  return 0;
}
