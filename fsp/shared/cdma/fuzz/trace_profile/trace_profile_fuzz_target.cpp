// The fuzz target of a CDMA library's trace profile: one input is the bytes
// of "C:\temp\<library>.ini", which the trace log reads once for its line
// count (section "Log", key "Lines"). No input may fault, and the count read
// must lie in 0 .. 99999, the range the five-digit record fields hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fsp/shared/cdma/trace_log.h"
#include "input_file.h"

namespace {

// Longer profiles say nothing new and slow the search down.
constexpr std::size_t kMaxInput = 1 << 16;
constexpr int32_t kMaximumLines = 99999;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!tavikfuzz::DriveInputFile(data, size, "C/temp/fuzztrace.ini", kMaxInput)) return 0;
  const fsp::cdma::TraceLog log("fuzztrace");
  if (log.lines() < 0 || log.lines() > kMaximumLines) std::abort();
  return 0;
}
