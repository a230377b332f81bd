// TTavikXyTime: the X and Y axis labels of the shown area.

#include <array>

#include "graphs/axis_labels.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

void TTavikXyTime::DrawXLabels() {
  if (DrawingHeld()) return;
  ui::TLabel* left = Label("LabelXL");
  ui::TLabel* right = Label("LabelXR");
  if (traces_[0].tNum == 0) {
    left->SetCaption("");
    right->SetCaption("");
    LayoutXPanel();
    return;
  }
  const XyAxes& a = axes_;
  std::string xLeft, xRight;
  if (square_) {
    double from = 0, span = 0;
    XWindow(from, span);
    xLeft = IsoSpace(FormatBySpec(a.xLabelFormat, from) + a.xUnit);
    xRight = IsoSpace(FormatBySpec(a.xLabelFormat, from + span) + a.xUnit);
  } else {
    const XLabelValues values = XAxisLabelValues(a.xLabelFormat, a.xUnit, a.xDiv, SameText(a.xRightLabel, "Scale"),
                                                 false, 0, view_.areaXStart, view_.areaXScale);
    xLeft = values.left;
    xRight = values.right;
  }
  std::string leftLabel = a.xLeftLabel, rightLabel = a.xRightLabel;
  if (OnDrawXLabel) OnDrawXLabel(*this, xLeft, leftLabel, xRight, rightLabel);
  ShowXAxisLabels(*left, *right, {xLeft, leftLabel, xRight, rightLabel}, panelGraph_->Width());
  LayoutXPanel();
}

void TTavikXyTime::DrawYLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelYB", "LabelYBU", "LabelYM", "LabelYMU", "LabelYT", "LabelYTU"};
  std::array<std::string, 6> texts;
  if (traces_[0].tNum > 0) {
    const XyAxes& a = axes_;
    if (square_) {
      auto text = [&](double v) { return IsoSpace(FormatBySpec(a.yShortFormat, v)); };
      double bottom = 0, span = 0;
      YWindow(bottom, span);
      texts = {text(bottom), a.yUnit, "", "", text(bottom + span), a.yUnit};
      MovePrefixesToUnits(texts);
    } else {
      texts = YAxisLabelTexts(a.yShortFormat, a.yUnit, a.yMiddleUnit, a.yDiv, view_.areaYStart, view_.areaYScale);
    }
    if (OnDrawYLabel) OnDrawYLabel(*this, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
  }
  for (int i = 0; i < 6; ++i) Label(names[i])->SetCaption(texts[i]);
}

}  // namespace tavik::graphs
