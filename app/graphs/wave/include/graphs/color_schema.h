#pragma once

// TColorSchema: the colour schemes that map signal densities onto ranges of
// the application palette, with the minimum and maximum percent between which
// the densities run through the scheme's colours.

#include <span>
#include <string>
#include <string_view>

#include "widgets/colors.h"

namespace tavik::graphs {

struct ColorScheme {
  const char* name;
  int first;      // first palette index
  int steps;      // number of colours
  bool falling;   // from first + steps - 1 for the lowest density down to first
  bool blanked;   // densities above the maximum stay empty instead of saturating
};

class TColorSchema {
 public:
  // All seven, in their order; the first four are offered as items.
  static std::span<const ColorScheme> Schemes();
  // The first four names joined by "," without blanks.
  static std::string ItemsText();

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  int MinPercent() const { return minPercent_; }
  int MaxPercent() const { return maxPercent_; }
  // v limited to 0 .. 99; MaxPercent follows to v + 1 when it is not above.
  void SetMinimum(int v);
  // v limited to 1 .. 100; MinPercent follows to v - 1 when it is not below.
  void SetMaximum(int v);

  // Table[0 .. n] for the current scheme and bounds; background 0 is black
  // (empty cells index 10), any other white (11). A name that is no scheme
  // leaves the table unchanged.
  void BuildScale(ui::TColor background, std::span<uint8_t> table, int n) const;
  // The same with the bounds 0 and 100.
  void BuildFullScale(ui::TColor background, std::span<uint8_t> table, int n) const;

 private:
  void Build(ui::TColor background, std::span<uint8_t> table, int n, int minPercent,
             int maxPercent) const;

  std::string name_ = "Temperature";
  int minPercent_ = 0;
  int maxPercent_ = 100;
};

}  // namespace tavik::graphs
