// The coefficient tables of the family-B down-converters: loading the table
// files into the store, finding a table and the writes that send one.
#include "familyb/coefficient_tables.h"

#include <algorithm>
#include <iterator>

#include "driver/cal_files.h"
#include "driver/value_helpers.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {
namespace {

// The position of a name here is the index of its table in the starts, so the order matters as
// well as the count. Each name serves twice: with ".TXT" as the file to load, and as the code that
// CoefficientTableStart compares.
constexpr const char* kTableNames[] = {"Spn10M", "Spn5M",  "Spn2M",  "Spn1M",   "Spn500k", "Spn200k",
                                       "Spn100k", "Spn50k", "Spn20k", "Spn10k",  "Spn5k",   "Spn2k",
                                       "Spn1k",  "Spn500", "Spn200", "Spn100",  "Zom4x",   "Zom8x",
                                       "Zom20x", "Zom40x", "Zom80x", "Zom200x", "Zom400x"};
static_assert(std::size(kTableNames) == kCoefficientTables);

bool Same(double a, double b) { return CompareCoarse(a, b) == 0; }

}  // namespace

// Packs the tables one behind another into the store and notes where each begins. A start is -1
// until its table has been copied in whole, so a table that was left out is told apart from one
// that begins at entry 0.
void LoadCoefficientTables(const std::function<std::string(const std::string& name)>& sysFilePath,
                           std::span<uint32_t, kCoefficientStoreEntries> store,
                           std::span<int32_t, kCoefficientTables> starts, DebugLog* log) {
  std::fill(starts.begin(), starts.end(), -1);
  size_t next = 0;
  for (size_t t = 0; t < kCoefficientTables; ++t) {
    const std::string path = sysFilePath(std::string(kTableNames[t]) + ".TXT");
    const auto lines = ReadTextLines(path);
    if (!lines) FailBoardLoad(log, "cannot read " + path);
    std::vector<uint32_t> entries;
    for (const std::string& line : *lines) {
      if (!line.empty() && line[0] == ';') continue;
      // The "$" makes the conversion read the line as hexadecimal. An empty line is refused by its
      // own test below, whatever a lone "$" converts to.
      const std::optional<int32_t> entry = tavik::TextToInt("$" + line);
      if (line.empty() || !entry) FailBoardLoad(log, "'" + line + "' is not a hexadecimal number in " + path);
      entries.push_back(static_cast<uint32_t>(*entry));
    }
    // The closing 0 is what CoefficientWrites stops at; without it the writes would run on into
    // the next table. It counts towards the room checked next.
    entries.push_back(0);
    if (next + entries.size() > store.size()) {
      if (log) log->Log(std::string("THard: coefficient table ") + kTableNames[t] + " does not fit the store");
      continue;
    }
    starts[t] = static_cast<int32_t>(next);
    std::copy(entries.begin(), entries.end(), store.begin() + static_cast<ptrdiff_t>(next));
    next += entries.size();
  }
}

int32_t CoefficientTableStart(std::span<const int32_t, kCoefficientTables> starts, const std::string& code) {
  for (size_t t = 0; t < kCoefficientTables; ++t)
    if (tavik::SameText(code, kTableNames[t])) return starts[t];
  return -1;
}

// The six widest spans share one table, and a span that matches no entry, such as 300e3 or 100,
// falls through to "SPN100".
std::string CoefficientSpanCode(double bbSpan) {
  for (double wide : {20e6, 15e6, 10e6, 5e6, 2e6, 1e6})
    if (Same(bbSpan, wide)) return "SPN1M";
  const std::pair<double, const char*> codes[] = {{500e3, "SPN500K"}, {200e3, "SPN200K"}, {100e3, "SPN100K"},
                                                  {50e3, "SPN50K"},   {20e3, "SPN20K"},   {10e3, "SPN10K"},
                                                  {5e3, "SPN5K"},     {2e3, "SPN2K"},     {1e3, "SPN1K"},
                                                  {500, "SPN500"},    {200, "SPN200"}};
  for (const auto& [span, code] : codes)
    if (Same(bbSpan, span)) return code;
  return "SPN100";
}

// Each entry holds the selector in its high 16 bits and the data in its low 16: 0x00120345 gives
// selector 0x12 and data 0x0345. A negative start gives an empty list.
std::vector<IoWrite> CoefficientWrites(std::span<const uint32_t, kCoefficientStoreEntries> store, int32_t start,
                                       const std::function<int32_t(uint32_t selector)>& addressOf) {
  std::vector<IoWrite> writes;
  if (start < 0) return writes;
  for (size_t i = static_cast<size_t>(start); i < store.size() && store[i] != 0; ++i) {
    const uint32_t selector = store[i] >> 16;
    if (selector == 167 || selector == 175 || selector == 191) continue;
    writes.push_back({addressOf(selector), static_cast<uint16_t>(store[i] & 0xFFFF)});
  }
  return writes;
}

}  // namespace driver::familyb
