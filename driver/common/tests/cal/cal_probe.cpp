// The calibration record's tables under a C name, for the comparison with
// NumPy in this folder's tests.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "driver/cal.h"
#include "driver/flatness.h"

namespace {

// Drive letters as folders below a root: "X:\a\b" is root/X/a/b; every
// existing drive folder is a fixed drive.
driver::DriveMap MapBelow(const std::string& root) {
  return {[root](const std::string& path) -> std::string {
            if (!driver::IsDrivePath(path)) return {};
            std::string rest = path.substr(3);
            for (char& c : rest)
              if (c == '\\') c = '/';
            return root + "/" + std::string(1, path[0]) + "/" + rest;
          },
          [root](char letter) { return std::filesystem::is_directory(root + "/" + std::string(1, letter)); },
          [](char) { return false; }};
}

std::span<const double> Table(const driver::CalRecord& r, const std::string& name, int a, int b) {
  using namespace driver;
  const bool inClass = a >= 0 && a < kBandwidthClasses;
  if (name == "BbFlatness") return r.bbFlatness;
  if (name == "IqFlatness") return r.iqFlatness;
  if (name == "IfFlatness" && inClass && b >= 0 && b < kIfFilters) return r.ifFlatness[size_t(a)][1][size_t(b)];
  if (name == "IfPhase" && inClass && b >= 0 && b < kIfFilters) return r.ifFlatness[size_t(a)][0][size_t(b)];
  if (name == "RfFlatness" && a >= 0 && a < kRfBands && b >= 0 && b < kAttenuatorCombinations)
    return r.rfFlatness[size_t(a)][size_t(b)];
  if (name == "IfAtt" && inClass && b >= 0 && b < kGainSlots) return r.gains[size_t(a)][size_t(b)].ifAtt;
  return {};
}

}  // namespace

// Copies table (a, b) of a calibration record built over the drive folders
// below drivesRoot into out; gives the table's length, -1 for an unknown
// table or a buffer too small.
extern "C" __attribute__((visibility("default"))) int32_t CalProbeTable(const char* drivesRoot, const char* driverFolder,
                                                                        const char* table, int32_t a, int32_t b,
                                                                        double* out, int32_t n) {
  try {
    driver::TCal cal(driver::CalHost{MapBelow(drivesRoot), driverFolder, "", 0x0101, nullptr, 0});
    const std::span<const double> values = Table(cal.Record(), table, a, b);
    if (values.empty() || !out || n < static_cast<int32_t>(values.size())) return -1;
    std::memcpy(out, values.data(), values.size() * sizeof(double));
    return static_cast<int32_t>(values.size());
  } catch (...) {
    return -1;
  }
}

// The interpolated flatness of n frequencies over a table of entries
// first .. first + count - 1 between the indexes low and high.
extern "C" __attribute__((visibility("default"))) void CalProbeInterpolatedFlatness(const double* table, int32_t count,
                                                                                   int32_t first, int32_t low,
                                                                                   int32_t high, const double* f,
                                                                                   double* out, int32_t n) {
  const std::span<const double> t(table, static_cast<size_t>(count));
  for (int32_t i = 0; i < n; ++i) out[i] = driver::InterpolatedFlatness(t, first, low, high, f[i]);
}
