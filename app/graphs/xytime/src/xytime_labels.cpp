// TTavikXyTime: the X and Y axis labels of the shown area.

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
  left->SetCaption(leftLabel.empty() ? xLeft : leftLabel + ": " + xLeft);
  right->SetCaption(rightLabel.empty() ? xRight : rightLabel + ": " + xRight);
  if (panelGraph_->Width() < left->Width() + right->Width() + 10) {
    left->SetCaption(xLeft);
    right->SetCaption(xRight);
  }
  LayoutXPanel();
}

void TTavikXyTime::DrawYLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelYB", "LabelYBU", "LabelYM", "LabelYMU", "LabelYT", "LabelYTU"};
  std::string texts[6];
  if (traces_[0].tNum > 0) {
    const XyAxes& a = axes_;
    auto text = [&](double v) { return IsoSpace(FormatBySpec(a.yShortFormat, v)); };
    if (square_) {
      double bottom = 0, span = 0;
      YWindow(bottom, span);
      texts[0] = text(bottom);
      texts[1] = a.yUnit;
      texts[4] = text(bottom + span);
      texts[5] = a.yUnit;
    } else {
      texts[0] = text(view_.areaYStart);
      texts[1] = a.yUnit;
      if (a.yDiv > 1) {
        const double middle = view_.areaYScale / a.yDiv;
        texts[2] = IsIntFormat(a.yShortFormat) ? FormatFloat("0.###", middle) : text(middle);
        texts[3] = (a.yMiddleUnit.empty() ? a.yUnit : a.yMiddleUnit) + "/";
      }
      texts[4] = text(TopLabelValue(a.yShortFormat, view_.areaYStart, view_.areaYScale));
      texts[5] = a.yUnit;
    }
    for (int i = 0; i < 6; i += 2) MovePrefixToUnit(texts[i], texts[i + 1]);
    if (OnDrawYLabel) OnDrawYLabel(*this, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
  }
  for (int i = 0; i < 6; ++i) Label(names[i])->SetCaption(texts[i]);
}

}  // namespace tavik::graphs
