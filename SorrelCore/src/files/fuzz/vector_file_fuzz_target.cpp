// The fuzz target of the I/Q record (.iqt) and vector file readers: one input
// is one file's bytes, read as an I/Q record and as each vector class. A
// file is either refused with the library's exception or read in full; no
// input may end the process, and requests with bounds far outside the file
// cost no more than the file.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input_file.h"
#include "sorrel/IQTReader.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace {

template <typename Call>
void Refusable(Call call) {
  try {
    call();
  } catch (const Sorrel::SorrelException&) {
  }
}

void ReadRecord(const std::string& path) {
  Refusable([&] {
    const Sorrel::IQTReader reader(path.c_str());
    char value[64];
    reader.GetHeader("FFTPoints", value);
    const int frames = reader.GetNofValidFrames();
    std::vector<Sorrel::FrameHeader> headers(static_cast<std::size_t>(frames) + 1);
    Sorrel::VecCplx32 samples;
    Sorrel::VecCplx64 wide;
    Sorrel::VecReal32 first, second;
    Sorrel::VecReal64 firstWide, secondWide;
    Refusable([&] { reader.GetIQData(0, frames, headers.data(), samples); });
    Refusable([&] { reader.GetIQData2(0, frames, headers.data(), samples); });
    Refusable([&] { reader.GetIQData(0, INT_MAX, headers.data(), samples); });
    Refusable([&] { reader.GetRawIQAPData(0, frames, headers.data(), first, second); });
    Refusable([&] { reader.ReadIQData(0, INT_MAX, samples); });
    Refusable([&] { reader.ReadIQData(INT_MAX - 1, 1, wide); });
    reader.ReadIQData(0, 0, INT_MAX, samples);
    reader.ReadIQData(0, INT_MIN, INT_MAX, wide);
    Refusable([&] { reader.GetFlatness(&headers[0], first, second); });
    Refusable([&] { reader.GetFlatness(&headers[0], firstWide, secondWide); });
    Refusable([&] { reader.GetRawFlatness(&headers[0], first, second); });
  });
}

template <typename V>
void ReadVector(const std::string& path) {
  V v;
  Refusable([&] { v.Load(path.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = tavikfuzz::InputFile(data, size, "record.iqt", 1 << 20);
  if (path.empty()) return 0;
  ReadRecord(path);
  ReadVector<Sorrel::VecCplx32>(path);
  ReadVector<Sorrel::VecCplx64>(path);
  ReadVector<Sorrel::VecReal32>(path);
  ReadVector<Sorrel::VecReal64>(path);
  Sorrel::VecCplx32 part;
  Refusable([&] {
    int count = 0;
    float a = 0, b = 0, c = 0;
    part.Load(path.c_str(), count, a, b, c);
    part.Load(path.c_str(), 0, count);
  });
  Refusable([&] { part.Load(path.c_str(), INT_MAX, INT_MAX); });
  return 0;
}
