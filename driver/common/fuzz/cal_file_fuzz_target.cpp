// The fuzz target of the calibration and product-option file readers: one
// input is one file's bytes, read by each reader of the calibration folder's
// files with the table geometries the drivers use. No input may end the
// process or write outside a table.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/cal_files.h"
#include "driver/cal_table_files.h"
#include "driver/product_info.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = tavikfuzz::InputFile(data, size, "file.cal", 1 << 18);
  if (path.empty()) return 0;
  driver::ReadCalLines(path);
  driver::KeyedCalFile keyed;
  keyed.Load(path);
  keyed.Real("Gain", 0);
  keyed.Integer("OcxoDac", 0);
  for (const auto& [first, last] : {std::array<int32_t, 2>{0, 100}, {INT_MIN, INT_MAX}, {-5, 5}})
    driver::ReadIndexedLines(path, first, last, [](int32_t, std::string_view) { return true; });
  std::vector<double> reals(64);
  for (const int32_t first : {0, -32, 100}) {
    driver::ReadIndexedTable(path, first, reals, true);
    driver::ReadIndexedTable(path, first, reals, false);
  }
  std::vector<driver::SyntheEntry> synthe(128);
  driver::ReadSyntheTableFile(synthe, 100, path);
  driver::ReadSyntheTableFile(synthe, 1000, path);
  driver::ReadDacFile(path);
  std::vector<int16_t> i(40), q(40);
  driver::ReadOffsetTable(path, -20, i);
  driver::ReadOffsetTable(path, 0, i);
  driver::ReadIqOffsetTables(path, 0, i, q);
  driver::ReadIqOffsetTables(path, -20, i, q);
  driver::ReadProductInfo(path, "/nonexistent/", 0, driver::OptionList::EndsAtEmptyName);
  driver::ReadProductInfo(path, "/nonexistent/", 1, driver::OptionList::SkipsEmptyNames);
  return 0;
}
