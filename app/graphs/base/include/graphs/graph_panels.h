#pragma once

// The sub-controls every graph builds: bevel-less panels aligned in the
// graph, and transparent labels found by their names.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "widgets/controls.h"
#include "widgets/paint_box.h"

namespace tavik::graphs {

// The layout the graphs share: the plot lies kPlotMargin pixels in from the
// sides of its panel; the labels left of it fill a panel kSideLabelsWidth
// wide, those below it one kXLabelsHeight high; labels stacked in a column
// are kLabelStep apart; a readout's second column shows from
// kSecondReadoutWidth pixels of panel width on. The panel below the plot of
// a graph with a trigger strip is kTriggerAreaLow high with the X labels
// alone and kTriggerAreaHigh with the strip (kTriggerPanelHeight) above them.
inline constexpr int kPlotMargin = 6;
inline constexpr int kSideLabelsWidth = 52;
inline constexpr int kXLabelsHeight = 15;
inline constexpr int kLabelStep = 15;
inline constexpr int kSecondReadoutWidth = 454;
inline constexpr int kTriggerAreaLow = 15;
inline constexpr int kTriggerAreaHigh = 40;
inline constexpr int kTriggerPanelHeight = 25;

// A panel without bevel or caption, aligned in its parent; size is its
// height (top, bottom) or width (left, right).
ui::TPanel* MakeGraphPanel(QWidget* parent, ui::Align align, int size);

// The texts of the two X axis labels: each value after its caption and ": ",
// or alone when the caption is empty.
struct XAxisCaptions {
  std::string left, leftCaption, right, rightCaption;
};

// Shows the X axis labels; the captions are dropped when the two labels and
// 10 pixels do not fit into availableWidth.
void ShowXAxisLabels(ui::TLabel& left, ui::TLabel& right, const XAxisCaptions& texts, int availableWidth);

// The plot on a graph's client panel: a black paint box and the frame
// around it (clear brush, transparent for the mouse, hidden until
// "BorderColor" names a colour).
void MakePlot(ui::TPanel* panel, ui::TPaintBox*& box, ui::TShape*& frame);
// Places the plot, width × height, kPlotMargin from its panel's left and 1
// pixel from its top, with the frame one pixel larger on every side.
void PlacePlot(ui::TPaintBox& box, ui::TShape& frame, int width, int height);

class GraphLabels;

// The Y axis labels in the panel left of the plot: "LabelYT" and "LabelYTU"
// (top value and unit) at its top, "LabelYB" and "LabelYBU" at its bottom,
// each labelHeight high and the panel's width; "LabelXL" moves right of the
// panel. The middle panel fills the gap between the top and the bottom
// labels when that is at least 30 pixels high, and is hidden otherwise.
void LayoutYLabels(const GraphLabels& labels, ui::TPanel& panelY, ui::TPanel& panelYM, int labelHeight);
// "LabelYM" and "LabelYMU" (middle value and unit) in the middle panel,
// from (its height - offset) div 2 on.
void LayoutYMiddleLabels(const GraphLabels& labels, ui::TPanel& panelYM, int labelHeight, int offset);
// "LabelXL" and "LabelXR" at the top of the panel below the plot,
// "LabelXR" at its right edge.
void LayoutXLabels(const GraphLabels& labels, ui::TPanel& panelX);

// The panel left of the plot (kSideLabelsWidth wide) with the fixed Y axis
// labels "LabelYT", "LabelYTU", "LabelYB" and "LabelYBU", and inside it the
// middle panel with the fixed "LabelYM" and "LabelYMU"; LayoutYLabels and
// LayoutYMiddleLabels place them.
struct YLabelPanels {
  ui::TPanel* side;
  ui::TPanel* middle;
};
YLabelPanels MakeYLabelPanels(QWidget* parent, GraphLabels& labels);

// The trigger strip at the top of parent (kTriggerPanelHeight high), hidden
// until the graph shows it: "LabelTrigger" reading "Timing:" at its top
// left, a clear frame over the strip that lets the mouse through, and the
// black paint box of the timing, which the graph's layout places.
struct TriggerStrip {
  ui::TPanel* panel;
  ui::TShape* frame;
  ui::TPaintBox* box;
};
TriggerStrip MakeTriggerStrip(QWidget* parent, GraphLabels& labels);

// The height of one line of a label's font: what an auto-sized label
// takes, and the height the layouts give the fixed ones.
int LineHeight(const ui::TLabel& label);

class GraphLabels {
 public:
  // A transparent label one line of its font high (never the toolkit's
  // default height, which no caption corrects on a fixed label); fixed:
  // right-justified at a width the layout sets.
  ui::TLabel* Add(QWidget* parent, const char* name, bool fixed = false);
  ui::TLabel* Label(std::string_view name) const;
  // The caption, or empty when no label has the name.
  std::string Text(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, ui::TLabel*>> labels_;
};

}  // namespace tavik::graphs
