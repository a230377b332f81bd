#pragma once

// The marker readout above a graph's plot: two columns of labels, each a
// delta title (font "Symbol"), a title and one text label per readout row
// (for instance "X", "Y", "Z": LabelMarkerX, LabelMarkerY, LabelMarkerZ in
// the first column, LabelMarkerX2 ... in the second), and the colour the
// readout takes from the flags of the marker's point.

#include <functional>
#include <string>
#include <vector>

#include "graphs/graph_panels.h"
#include "graphs/readout_titles.h"
#include "widgets/colors.h"

namespace tavik::graphs {

class ReadoutPanel {
 public:
  // Makes the labels on panel; rows name the text rows from the top.
  void Build(ui::TPanel* panel, GraphLabels& labels, std::vector<std::string> rows);
  // Places the labels: the first column at the left edge, the second at
  // half the width and shown only from minSecondWidth pixels on; a title
  // right of its delta title when that has a text, the rows right of the
  // title, one below the other.
  void Layout(int minSecondWidth);
  // All labels empty in colour.
  void Clear(ui::TColor color);
  // The titles and the texts of both columns (one a row; missing ones
  // empty), all in colour.
  void Show(const ReadoutTitles& titles, const std::vector<std::string>& first,
            const std::vector<std::string>& second, ui::TColor color);

 private:
  std::vector<std::string> Names() const;

  ui::TPanel* panel_ = nullptr;
  GraphLabels* labels_ = nullptr;
  std::vector<std::string> rows_;
};

// The colour of a readout for the flags (Ret) of the marker's point: bit 1
// (no data) silver on a white background, gray on a black one; else bit 8
// red; else the colour that ask (when set) names, starting from the font
// colour's name ("Red", or any colour identifier), and the font colour when
// the answer names no colour.
ui::TColor ReadoutColor(int ret, ui::TColor fontColor, bool blackBackground,
                        const std::function<void(std::string& colorName)>& ask);

}  // namespace tavik::graphs
