#pragma once

// The peak lists of a graph's marker searches: the highest peaks of the
// drawn columns by level (highest first, empty entries -1 last) and the same
// peaks by ascending column (empty entries first), and the walk from the
// peak nearest to the marker to its neighbour in either list.

#include <array>
#include <cstdint>
#include <string>

namespace tavik::graphs {

class PeakLists {
 public:
  static constexpr int kCount = 100;

  // The separation in columns for a "Marker:SearchSeparation" percentage
  // (limited to 1 .. 100 %) on a plot width wide.
  static int32_t Separation(int width, double percent);

  // Stale until a step or the highest peak has chosen an entry.
  bool Stale() const { return current_ < 0; }
  void MarkStale() { current_ = -1; }
  // Searches the peaks of dataMax over the columns 0 .. width - 1 (masked
  // columns skipped) and fills both lists.
  void Build(int width, const double* dataMax, const int32_t* mask, int32_t separation);
  // The column of the peak nearest to column c in the list by level or by
  // column, moved one filled entry on: value "1" to the lower list index,
  // "-1" to the higher one, anything else stays; -1 when the list is empty.
  int32_t Step(bool byLevel, int32_t c, const std::string& value);
  // The column of the highest peak (the first one on a tie); -1 when none.
  int32_t Highest();

 private:
  struct List {
    std::array<int32_t, kCount> columns{};
    std::array<double, kCount> levels{};
  };
  int32_t Take(const List& list, int index);

  List byLevel_, byColumn_;
  int current_ = -1;
};

}  // namespace tavik::graphs
