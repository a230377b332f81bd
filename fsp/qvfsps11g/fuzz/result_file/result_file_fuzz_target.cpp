// The fuzz target of the 802.11a/b/g result-file loader: one input is one
// "W11G.1" file's bytes, loaded into one library kept for the process (as
// one loaded library reads file after file), then every getter that reads
// what was loaded. No input may fault or read past what was loaded; a load
// gives either its segment count with no message, or -1 with "Illegal
// result file".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fsp/shared/wlan/measurement_list.h"
#include "g_library.h"
#include "input_file.h"

namespace {

using fsp::s11g::GLibrary;

// Longer inputs say nothing new and slow the search down.
constexpr std::size_t kMaxInput = 1 << 22;
// Counts above this are not walked: the arrays they would need say nothing
// new either.
constexpr int32_t kMaxWalked = 50'000'000;

GLibrary& Library() {
  static GLibrary* library = new GLibrary();
  return *library;
}

// Every getter over the loaded list, arrays sized by its own count.
void ReadBack(GLibrary& lib) {
  lib.SetMeasurementArea(-1e9, 1e9);
  for (int32_t kind = fsp::wlan::kKindPower; kind <= fsp::wlan::kKindTransferEfficiency; ++kind) {
    for (int32_t flag : {0, 1, 32}) {
      const int32_t n = lib.Values(kind, nullptr, nullptr, nullptr, flag | fsp::wlan::kFlagCountOnly);
      if (n <= 0 || n > kMaxWalked) continue;
      std::vector<double> t(std::size_t(n) + 1), v(std::size_t(n) + 1);
      std::vector<int32_t> m(std::size_t(n) + 1);
      lib.Values(kind, t.data(), v.data(), m.data(), flag);
    }
  }
  const int32_t points = lib.Constellation(nullptr, nullptr, nullptr, fsp::wlan::kFlagCountOnly);
  if (points > 0 && points <= kMaxWalked) {
    std::vector<double> t(static_cast<std::size_t>(points)), i(t.size()), q(t.size());
    lib.Constellation(t.data(), i.data(), q.data(), 0);
  }
  const int32_t codes = lib.Codes(nullptr, nullptr, fsp::wlan::kFlagCountOnly);
  if (codes > 0 && codes <= kMaxWalked) {
    std::vector<double> t(static_cast<std::size_t>(codes));
    std::vector<int32_t> c(t.size());
    lib.Codes(t.data(), c.data(), 0);
  }
  std::vector<double> carriers(128), flatness(128);
  lib.OfdmCarrierFlatness(carriers.data(), flatness.data());
  double leakage = 0;
  lib.OfdmCentreLeakage(&leakage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = tavikfuzz::InputFile(data, size, "result.w11g", kMaxInput);
  if (path.empty()) return 0;
  GLibrary& lib = Library();
  char text[512] = {};
  lib.TakeMessage(text);  // what the getters of the last input left
  const int32_t result = lib.LoadResult(path.c_str());
  text[0] = '\0';
  lib.TakeMessage(text);
  const std::string message = text;
  if (result >= 0) {
    if (!message.empty() || lib.Effective().segmentCount != result) std::abort();
    ReadBack(lib);
  } else if (result != -1 || message != "Illegal result file") {
    std::abort();
  }
  return 0;
}
