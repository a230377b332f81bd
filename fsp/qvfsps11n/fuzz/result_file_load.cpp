// The loader under arbitrary bytes, and a walk of the getters over what it
// loaded.

#include "result_file_load.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "fsp/shared/wlan/measurement_list.h"
#include "input_file.h"
#include "wlan_library.h"

namespace s11n_fuzz {

namespace {

using fsp::s11n::WlanLibrary;

// Longer inputs say nothing new and slow the search down.
constexpr std::size_t kMaxInput = 1 << 22;

WlanLibrary& Library() {
  static WlanLibrary* lib = new WlanLibrary();
  return *lib;
}

// Every getter over the loaded list, arrays sized by its own count.
void ReadBack(WlanLibrary& lib) {
  lib.SetMeasurementArea(-1e9, 1e9);
  for (int32_t kind = fsp::wlan::kKindPower; kind <= fsp::wlan::kKindTransferEfficiency; ++kind)
    for (int32_t flag : {0, 1, 32}) {
      const int32_t n = lib.Values(kind, nullptr, nullptr, nullptr, flag | fsp::wlan::kFlagCountOnly);
      if (n <= 0 || n > 50'000'000) continue;
      std::vector<double> t(size_t(n) + 1), v(size_t(n) + 1);
      std::vector<int32_t> m(size_t(n) + 1);
      lib.Values(kind, t.data(), v.data(), m.data(), flag);
    }
  const int32_t points = lib.Constellation(nullptr, nullptr, nullptr, fsp::wlan::kFlagCountOnly);
  if (points > 0 && points <= 50'000'000) {
    std::vector<double> t(static_cast<size_t>(points)), i(static_cast<size_t>(points)), q(static_cast<size_t>(points));
    lib.Constellation(t.data(), i.data(), q.data(), 0);
  }
  const int32_t codes = lib.Codes(nullptr, nullptr, fsp::wlan::kFlagCountOnly);
  if (codes > 0 && codes <= 50'000'000) {
    std::vector<double> t(static_cast<size_t>(codes));
    std::vector<int32_t> c(static_cast<size_t>(codes));
    lib.Codes(t.data(), c.data(), 0);
  }
  std::vector<double> c(128), a(128), b(128), dt(512), d1(512), d2(512);
  for (int32_t p = 0; p < std::min(lib.MeasurementPacketCount(), 8); ++p) {
    lib.TransferFunction(p, c.data(), a.data(), b.data(), 0);
    lib.DelayProfile(p, dt.data(), d1.data(), d2.data(), 0);
  }
}

}  // namespace

LoadOutcome LoadResultBytes(const uint8_t* data, std::size_t size) {
  LoadOutcome o{-2, "", 0, 0};
  const std::string path = tavikfuzz::InputFile(data, size, "result.w11n", kMaxInput);
  if (path.empty()) return o;
  WlanLibrary& lib = Library();
  char text[512] = {};
  lib.TakeMessage(text);  // what the getters of the last input left
  text[0] = '\0';
  o.segmentsBefore = lib.Effective().segmentCount;
  o.result = lib.LoadResult(path.c_str());
  lib.TakeMessage(text);
  o.message = text;
  o.segmentsAfter = lib.Effective().segmentCount;
  if (o.result >= 0) ReadBack(lib);
  return o;
}

bool OutcomeIsSound(const LoadOutcome& o) {
  if (o.result == -2) return true;  // not written: nothing to judge
  if (o.result >= 0) return o.message.empty() && o.segmentsAfter == o.result;
  if (o.result != -1) return false;
  if (o.message != "Illegal result file" && o.message != "Result file is too large") return false;
  return o.segmentsAfter == 0 || o.segmentsAfter == o.segmentsBefore;
}

}  // namespace s11n_fuzz
