#include "enumtables.h"

#include <memory>
#include <vector>

#include "assertfailed.h"
#include "enumtable.h"
#include "enumtablerows.h"

namespace vond {
namespace {

class EnumTableSet {
 public:
  // Each label's rows are one run in the row list, labels in ascending order.
  EnumTableSet() {
    const auto rows = EnumPairRows();
    std::size_t first = 0;
    for (int32_t label = 1; label <= kEnumTableCount; ++label) {
      std::vector<EnumEntry> entries;
      while (first < rows.size() && rows[first].table == label) {
        entries.push_back({rows[first].mnemonic, rows[first].value});
        ++first;
      }
      VOND_ASSERT(!entries.empty() && entries.size() <= static_cast<std::size_t>(EnumTable::kMaxEntries));
      tables_[label - 1] = std::make_unique<EnumTable>(entries);
    }
    VOND_ASSERT(first == rows.size());
  }

  EnumTable& At(int32_t label) const {
    VOND_ASSERT(label >= 1 && label <= kEnumTableCount);
    return *tables_[label - 1];
  }

 private:
  std::unique_ptr<EnumTable> tables_[kEnumTableCount];
};

const EnumTableSet& Tables() {
  static const EnumTableSet tables;
  return tables;
}

// Builds the tables during static initialisation, before main.
[[maybe_unused]] const EnumTableSet& builtAtStart = Tables();

}  // namespace

EnumTable& EnumTableAt(int32_t label) { return Tables().At(label); }

}  // namespace vond
