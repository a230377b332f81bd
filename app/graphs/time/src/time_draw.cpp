// TTavikTime: the three plot bitmaps and the draw events, the markers with
// their icons and the delta cross, the readout, the axis labels and the mouse.

#include <algorithm>

#include "graphs/axis_labels.h"
#include "graphs/canvas_state_guard.h"
#include "graphs/marker_sprites.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_time.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"
#include "widgets/palette_draw.h"

namespace tavik::graphs {
namespace {

constexpr int kHalfSprite = kSpriteSize / 2;

// The texts of one readout column: T, X and Y.
struct ReadoutRow {
  double t = 0, x = 0, y = 0;
};

ReadoutRow Minus(const ReadoutRow& a, const ReadoutRow& b) { return {a.t - b.t, a.x - b.x, a.y - b.y}; }

}  // namespace

// --- bitmaps and draw events --------------------------------------------------

void TTavikTime::FireBitmapEvent(const BitmapEvent& event, ui::TCanvas& canvas) {
  if (!event) return;
  CanvasStateGuard guard(canvas);
  event(*this, canvas);
}

void TTavikTime::DrawBorder() {
  const int w = gridImage_.width(), h = gridImage_.height();
  gridCanvas_.pen = ui::TPen{scheme_.grid, 1, ui::PenStyle::Solid};
  gridCanvas_.Polyline({{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {0, 0}});
}

void TTavikTime::DrawGrid() {
  if (DrawingHeld()) return;
  gridCanvas_.brush.style = ui::BrushStyle::Solid;
  gridCanvas_.FillRect(paintBoxGraph_->ClientRect());
  DrawBorder();
  if (time_.tNum > 0) FireBitmapEvent(OnDrawMask, gridCanvas_);
}

void TTavikTime::ShowOutput() {
  if (QImage* shown = paintBoxGraph_->Canvas().Image()) CopyPixels(*shown, outputImage_, outputImage_.rect());
  paintBoxGraph_->Refresh();
}

void TTavikTime::Draw(bool erase) {
  if (DrawingHeld()) return;
  if (erase) {
    DrawGrid();
    CopyPixels(workImage_, gridImage_, gridImage_.rect());
  }
  if (time_.tNum > 0) FireBitmapEvent(OnDraw, workCanvas_);
  CopyPixels(outputImage_, workImage_, workImage_.rect());
  DrawMarker();
  ShowOutput();
}

void TTavikTime::DrawNew(bool erase) {
  if (erase) CopyPixels(workImage_, gridImage_, gridImage_.rect());
  if (time_.tNum > 0) FireBitmapEvent(GetReason() == REASON_BLOCK ? OnBlock : OnRoll, workCanvas_);
  CopyPixels(outputImage_, workImage_, workImage_.rect());
  DrawMarker();
  ShowOutput();
}

// --- markers ------------------------------------------------------------------

void TTavikTime::RestoreRect(const QRect& rect) {
  CopyPixels(outputImage_, workImage_, rect);
  if (QImage* shown = paintBoxGraph_->Canvas().Image()) CopyPixels(*shown, workImage_, rect);
  paintBoxGraph_->Refresh(rect);
}

void TTavikTime::ClearReadout() {
  readout_.Clear(Font().color);
  LayoutMarkerPanel();
}

void TTavikTime::WriteReadout() {
  const int a = activeMarker_;
  const TimeAxisHeader& t = time_;
  const std::string& xStepUnit = xAxis_.yMiddleUnit.empty() ? xAxis_.yUnit : xAxis_.yMiddleUnit;
  const std::string& yStepUnit = yAxis_.yMiddleUnit.empty() ? yAxis_.yUnit : yAxis_.yMiddleUnit;
  auto texts = [&](const ReadoutRow& r, const std::string& xUnit, const std::string& yUnit) {
    return std::vector<std::string>{IsoSpace(FormatBySpec(t.tFormat, r.t) + t.tUnit),
                                    IsoSpace(FormatBySpec(xAxis_.yFormat, r.x) + xUnit),
                                    IsoSpace(FormatBySpec(yAxis_.yFormat, r.y) + yUnit)};
  };
  auto marker = [&](int n) { return ReadoutRow{markerT_[n - 1], markerX_[n - 1], markerY_[n - 1]}; };
  const ReadoutRow reference{deltaT_, deltaX_, deltaY_};
  std::string type1, type2;
  std::vector<std::string> first, second(3);
  if (deltaOn_) {
    type1 = std::to_string(a) + "-R";
    first = texts(Minus(marker(a), reference), xStepUnit, yStepUnit);
    type2 = "R";
    second = texts(reference, xStepUnit, yStepUnit);
  } else if (markerOn_[0] && markerOn_[1]) {
    type1 = "1-2";
    first = texts(Minus(marker(1), marker(2)), xStepUnit, yStepUnit);
    type2 = std::to_string(a);
    second = texts(marker(a), xAxis_.yUnit, yAxis_.yUnit);
  } else {
    type1 = std::to_string(a);
    first = texts(marker(a), xAxis_.yUnit, yAxis_.yUnit);
  }
  if (OnDrawMarkerText)
    OnDrawMarkerText(*this, type1, first[0], first[1], first[2], type2, second[0], second[1], second[2]);
  const ui::TColor color =
      ReadoutColor(0, Font().color, scheme_.background != ui::clWhite,
                   OnSetMarkerTextColor ? [&](std::string& colorStr) {
                     OnSetMarkerTextColor(*this, TToTn(markerT_[a - 1]), colorStr);
                   } : std::function<void(std::string&)>());
  readout_.Show(MakeReadoutTitles(type1, type2), first, second, color);
  LayoutMarkerPanel();
}

void TTavikTime::FireReadoutEvent(const ReadoutEvent& event) {
  if (!event) return;
  CanvasStateGuard guard(outputCanvas_);
  ui::PaletteSelection selection(paintBoxGraph_->Canvas(), GetPalette());
  event(*this, workCanvas_, outputCanvas_, *paintBoxGraph_);
}

void TTavikTime::DrawMarker() {
  if (DrawingHeld()) return;
  if (time_.tNum == 0) {
    ClearReadout();
    return;
  }
  for (int n = 1; n <= 2; ++n) {
    const int32_t i = TToTn(markerT_[n - 1]);
    markerX_[n - 1] = ValueAt(1, i);
    SetMenuEntry("Marker" + std::to_string(n) + ":X", FloatToEng(markerX_[n - 1]));
    markerY_[n - 1] = ValueAt(2, i);
    SetMenuEntry("Marker" + std::to_string(n) + ":Y", FloatToEng(markerY_[n - 1]));
  }
  SetMenuEntry("Marker:X", "");
  SetMenuEntry("Marker:Y", "");
  if (activeMarker_ != 0)
    WriteReadout();
  else
    ClearReadout();

  const int w = PlotWidth(), h = PlotHeight();
  for (int n = 1; n <= 2; ++n) {
    const QPoint now(XToXp(markerX_[n - 1]), YToYp(markerY_[n - 1]));
    QPoint& old = markerPos_[n - 1];
    if (!markerOn_[n - 1] || now != old)
      RestoreRect(QRect(old.x() - kHalfSprite, old.y() - kHalfSprite, kSpriteSize + 1, kSpriteSize + 1));
    old = now;
  }
  const QPoint delta(XToXp(deltaX_), YToYp(deltaY_));
  if (!deltaOn_ || delta != deltaPos_) {
    RestoreRect(QRect(deltaPos_.x(), 0, 1, h));
    RestoreRect(QRect(0, deltaPos_.y(), w, 1));
  }
  deltaPos_ = delta;

  FireReadoutEvent(OnEraseReadout);
  FireReadoutEvent(OnDrawReadout);

  QImage* shown = paintBoxGraph_->Canvas().Image();
  for (int n = 1; n <= 2; ++n) {
    if (!markerOn_[n - 1]) continue;
    const char* name = n == activeMarker_ ? "TAVIKTIMEMKR" : "TAVIKTIMEMKRD";
    DrawSprite(outputImage_, name, markerPos_[n - 1]);
    if (shown) DrawSprite(*shown, name, markerPos_[n - 1]);
  }
  if (deltaOn_) {
    const std::vector<std::vector<QPoint>> lines = {{{deltaPos_.x(), 0}, {deltaPos_.x(), h}},
                                                    {{0, deltaPos_.y()}, {w, deltaPos_.y()}}};
    for (ui::TCanvas* canvas : {&outputCanvas_, &paintBoxGraph_->Canvas()}) {
      canvas->pen = ui::TPen{scheme_.font, 1, ui::PenStyle::Solid};
      for (const auto& line : lines) ui::PalettePolyline(GetPalette(), *canvas, line);
    }
  }
  paintBoxGraph_->Refresh();
}

// --- axis labels --------------------------------------------------------------

void TTavikTime::DrawXLabels() {
  if (DrawingHeld()) return;
  ui::TLabel* left = Label("LabelXL");
  ui::TLabel* right = Label("LabelXR");
  if (time_.tNum == 0) {
    left->SetCaption("");
    right->SetCaption("");
    LayoutXPanel();
    return;
  }
  const std::string& f = xLabelFormat_;
  auto text = [&](double v) { return IsoSpace(FormatBySpec(f, v) + xAxis_.yUnit); };
  const double w = PlotWidth(), h = PlotHeight();
  std::string xLeft, xRight;
  if (square_) {
    // The square plot labels both axes from the Y range, stretched on the longer side.
    const double stretch = w < h || h == 0 ? 1.0 : w / h;
    xLeft = text(yAxis_.yStart * stretch);
    xRight = text((yAxis_.yStart + yAxis_.yScale) * stretch);
  } else if (SameText(xLeftLabel_, "Center") && SameText(xRightLabel_, "Span")) {
    xLeft = text(xAxis_.yStart + xAxis_.yScale / 2);
    xRight = text(xAxis_.yScale);
  } else if (!SameText(xRightLabel_, "Scale")) {
    xLeft = text(xAxis_.yStart);
    xRight = text(TopLabelValue(f, xAxis_.yStart, xAxis_.yScale));
  } else {
    xLeft = text(xAxis_.yStart);
    xRight = text(xAxis_.yDiv != 0 ? xAxis_.yScale / xAxis_.yDiv : xAxis_.yScale) + "/";
  }
  std::string leftLabel = xLeftLabel_, rightLabel = xRightLabel_;
  if (OnDrawXLabel) OnDrawXLabel(*this, xLeft, leftLabel, xRight, rightLabel);
  ShowXAxisLabels(*left, *right, {xLeft, leftLabel, xRight, rightLabel}, panelGraph_->Width());
  LayoutXPanel();
}

void TTavikTime::DrawYLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelYB", "LabelYBU", "LabelYM", "LabelYMU", "LabelYT", "LabelYTU"};
  std::array<std::string, 6> texts;
  if (time_.tNum > 0) {
    const TraceYHeader& y = yAxis_;
    if (square_) {
      auto v = [&](double value) { return IsoSpace(FormatBySpec(y.yShortFormat, value)); };
      const double w = PlotWidth(), h = PlotHeight();
      const double stretch = w < h && w != 0 ? h / w : 1.0;
      texts = {v(y.yStart * stretch), y.yUnit, "", "", v((y.yStart + y.yScale) * stretch), y.yUnit};
      MovePrefixesToUnits(texts);
    } else {
      texts = YAxisLabelTexts(y.yShortFormat, y.yUnit, y.yMiddleUnit, y.yDiv, y.yStart, y.yScale);
    }
    if (OnDrawYLabel) OnDrawYLabel(*this, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
  }
  for (int i = 0; i < 6; ++i) Label(names[i])->SetCaption(texts[i]);
}

// --- mouse --------------------------------------------------------------------

void TTavikTime::GraphMouseDown(MouseButton button, bool modifiers, int x, int y) {
  if (time_.tNum == 0) return;
  if (button == MouseButton::Left && !modifiers) {
    SetMenuValue("Marker1", "On");
    if (OnSetMarkerPosition) OnSetMarkerPosition(*this, x, y);
  } else if (button == MouseButton::Right && !modifiers) {
    std::string delta;
    GetMenuValue("Marker:DeltaMarker", delta);
    SetMenuValue("Marker1", "On");
    SetMenuValue("Marker:DeltaMarker", delta == "Off" ? "On" : "Off");
  }
  UpdateMenu();
}

void TTavikTime::GraphMouseMove(bool leftOnly, int x, int y) {
  if (time_.tNum != 0 && leftOnly && OnSetMarkerPosition) OnSetMarkerPosition(*this, x, y);
}

void TTavikTime::GraphDblClick() {
  if (time_.tNum == 0) return;
  SetMenuValue("Marker1", "On");
  SetMenuValue("Marker:DeltaMarker", "On");
}

}  // namespace tavik::graphs
