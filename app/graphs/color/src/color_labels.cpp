// TTavikColor: the X axis labels, the colour bar with its labels and the
// frame labels.

#include <vector>

#include "graphs/axis_labels.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_color.h"
#include "tavik/eng_format.h"
#include "tavik/peak_search.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

void TTavikColor::DrawXLabels() {
  if (DrawingHeld()) return;
  ui::TLabel* left = Label("LabelXL");
  ui::TLabel* right = Label("LabelXR");
  if (header_.xNum <= 0) {
    left->SetCaption("");
    right->SetCaption("");
    LayoutXPanel();
    return;
  }
  const ColorHeader& h = header_;
  XLabelValues values = XAxisLabelValues(h.xLabelFormat, h.xUnit, h.xDiv, SameText(h.xRightLabel, "Scale"),
                                         span_, h.xNum, view_.areaXStart, view_.areaXScale);
  std::string leftLabel = h.xLeftLabel, rightLabel = h.xRightLabel;
  if (OnDrawXLabel) OnDrawXLabel(*this, values.left, leftLabel, values.right, rightLabel);
  ShowXAxisLabels(*left, *right, {values.left, leftLabel, values.right, rightLabel}, panelGraph_->Width());
  LayoutXPanel();
}

void TTavikColor::ShowColorBar() {
  if (barBitmap_.isNull()) return;
  for (int y = 0; y < barBitmap_.height(); ++y) {
    const uchar* from = barBitmap_.constScanLine(y);
    QRgb* to = reinterpret_cast<QRgb*>(barShowBitmap_.scanLine(y));
    for (int x = 0; x < barBitmap_.width(); ++x) to[x] = ownPalette_[from[x]];
  }
  if (QImage* shown = paintBoxColorBar_->Canvas().Image()) {
    CopyPixels(*shown, barShowBitmap_, barShowBitmap_.rect());
    paintBoxColorBar_->Refresh();
  }
}

void TTavikColor::DrawYLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelYB", "LabelYBU", "LabelYT", "LabelYTU"};
  std::string texts[4];
  if (header_.xNum <= 0) {
    barBitmap_.fill(kBackgroundIndex);
  } else {
    // The bar shows the header's range from the lowest step at the bottom
    // to the highest at the top.
    const int height = barBitmap_.height();
    const bool degrees = SameText(header_.yUnit, "deg");
    std::vector<int32_t> steps(size_t(std::max(height, 0)) + 1);
    MakePointArray(0, kColorSteps, height, steps.data());
    for (int k = 0; k < height; ++k) {
      int v = steps[size_t(height - k - 1)];
      if (degrees && v < 20) v += 80;
      std::fill_n(barBitmap_.scanLine(k), barBitmap_.width(), uchar(kFirstStepIndex + v));
    }
    const ColorHeader& h = header_;
    texts[0] = IsoSpace(FormatBySpec(h.yShortFormat, h.yStart));
    texts[2] = IsoSpace(FormatBySpec(h.yShortFormat, TopLabelValue(h.yShortFormat, h.yStart, h.yScale)));
    texts[1] = texts[3] = h.yUnit;
    MovePrefixToUnit(texts[0], texts[1]);
    MovePrefixToUnit(texts[2], texts[3]);
    if (OnDrawYLabel) OnDrawYLabel(*this, texts[0], texts[1], texts[2], texts[3]);
  }
  ShowColorBar();
  for (int i = 0; i < 4; ++i) Label(names[i])->SetCaption(texts[i]);
}

void TTavikColor::DrawZLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelZB", "LabelZBU", "LabelZT", "LabelZTU"};
  std::string texts[4];
  if (header_.xNum > 0) {
    texts[0] = std::to_string(view_.zStart);
    texts[2] = std::to_string(ZpToZn(TopRow()));
    texts[1] = texts[3] = header_.zUnit;
    if (OnDrawZLabel) OnDrawZLabel(*this, texts[0], texts[1], texts[2], texts[3]);
  }
  for (int i = 0; i < 4; ++i) Label(names[i])->SetCaption(texts[i]);
}

}  // namespace tavik::graphs
