// TTavikXyTime: DrawMarker. The values at the markers, the readout texts
// and their colour, the readout and trigger events, and the icons and delta
// lines drawn over the output bitmap and the plot; what they covered is
// restored from the work bitmap before they move.

#include <QPainter>

#include "graphs/canvas_state_guard.h"
#include "graphs/marker_sprites.h"
#include "graphs/pixel_copy.h"
#include "graphs/readout_titles.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

QRect SpriteSquare(QPoint centre) {
  return QRect(centre.x() - kSpriteSize / 2, centre.y() - kSpriteSize / 2, kSpriteSize, kSpriteSize);
}

const std::string& FirstNonEmpty(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

// One line of the readout: T, X and Y texts.
struct ReadoutLine {
  std::string t, x, y;
};

}  // namespace

QImage* TTavikXyTime::ShownImage() const { return paintBoxGraph_->Canvas().Image(); }

void TTavikXyTime::RestoreFromWork(const QRect& rect) {
  CopyPixels(outputImage_, workImage_, rect);
  if (QImage* shown = ShownImage()) CopyPixels(*shown, workImage_, rect);
}

void TTavikXyTime::DrawIcon(std::string_view name, QPoint centre) {
  DrawSprite(outputImage_, name, centre);
  if (QImage* shown = ShownImage()) DrawSprite(*shown, name, centre);
}

void TTavikXyTime::DrawMarker() {
  if (DrawingHeld()) return;
  if (traces_[0].tNum == 0) {
    readout_.Clear(Font().color);
    return;
  }
  for (int n = 1; n <= 2; ++n) {
    const size_t k = size_t(n - 1);
    const int t = markerTrace_[k];
    if (Trace(t).tNum <= 0) continue;
    const int32_t i = TToTn(t, markerT_[k]);
    markerX_[k] = PointX(t, i);
    markerY_[k] = PointY(t, i);
    SetMenuEntry("Marker" + std::to_string(n) + ":X", FloatToEng(markerX_[k]));
    SetMenuEntry("Marker" + std::to_string(n) + ":Y", FloatToEng(markerY_[k]));
  }
  SetMenuEntry("Marker:X", "");
  SetMenuEntry("Marker:Y", "");
  if (activeMarker_ != 0)
    WriteReadout();
  else
    readout_.Clear(Font().color);
  EraseIcons();
  FireReadout(OnEraseReadout);
  FireReadout(OnDrawReadout);
  FireTrigger(OnEraseTrigger);
  DrawTrigger();
  DrawMarkerIcons();
  DrawDeltaLines();
  paintBoxGraph_->Refresh();
}

void TTavikXyTime::WriteReadout() {
  const int a = activeMarker_;
  const size_t k = size_t(a - 1);
  const int t = markerTrace_[k];
  const XyTrace& trace = Trace(t);
  const XyAxes& h = axes_;
  const std::string& xDiff = FirstNonEmpty(h.xMiddleUnit, h.xUnit);
  const std::string& yDiff = FirstNonEmpty(h.yMiddleUnit, h.yUnit);
  auto text = [](const std::string& format, double v, const std::string& unit) {
    return IsoSpace(FormatBySpec(format, v) + unit);
  };
  auto line = [&](double tv, double xv, double yv, const std::string& xUnit, const std::string& yUnit) {
    return ReadoutLine{text(trace.tFormat, tv, trace.tUnit), text(h.xFormat, xv, xUnit), text(h.yFormat, yv, yUnit)};
  };
  std::string type1, type2;
  ReadoutLine first, second;
  if (deltaMarker_) {
    type1 = std::to_string(a) + "-R";
    first = line(markerT_[k] - deltaT_, markerX_[k] - deltaX_, markerY_[k] - deltaY_, xDiff, yDiff);
    type2 = "R";
    second = line(deltaT_, deltaX_, deltaY_, xDiff, yDiff);
  } else if (markerOn_[0] && markerOn_[1]) {
    type1 = "1-2";
    first = line(markerT_[0] - markerT_[1], markerX_[0] - markerX_[1], markerY_[0] - markerY_[1], xDiff, yDiff);
    type2 = std::to_string(a);
    second = line(markerT_[k], markerX_[k], markerY_[k], h.xUnit, h.yUnit);
  } else {
    type1 = std::to_string(a);
    first = line(markerT_[k], markerX_[k], markerY_[k], h.xUnit, h.yUnit);
  }
  if (OnDrawMarkerText)
    OnDrawMarkerText(*this, type1, first.t, first.x, first.y, type2, second.t, second.x, second.y);
  readout_.Show(MakeReadoutTitles(type1, type2), {first.t, first.x, first.y}, {second.t, second.x, second.y},
                ReadoutTextColor(t));
  readout_.Layout(0);
}

ui::TColor TTavikXyTime::ReadoutTextColor(int t) {
  const int markerTn = TToTn(t, markerT_[size_t(activeMarker_ - 1)]);
  auto ask = [&](std::string& colorStr) { OnSetMarkerTextColor(*this, markerTn, colorStr); };
  return ReadoutColor(Trace(t).traceRet, Font().color, backgroundColor_ != ui::clWhite,
                      OnSetMarkerTextColor ? std::function<void(std::string&)>(ask) : nullptr);
}

void TTavikXyTime::EraseIcons() {
  for (int n = 1; n <= 2; ++n) {
    const size_t k = size_t(n - 1);
    const QPoint now(XToXp(markerX_[k]), YToYp(markerY_[k]));
    if (!markerOn_[k] || now != markerPos_[k]) RestoreFromWork(SpriteSquare(markerPos_[k]));
    markerPos_[k] = now;
  }
  const QPoint delta(XToXp(deltaX_), YToYp(deltaY_));
  if (!deltaMarker_ || delta != deltaPos_) {
    RestoreFromWork(QRect(deltaPos_.x(), 0, 1, PlotHeight() + 1));
    RestoreFromWork(QRect(0, deltaPos_.y(), PlotWidth() + 1, 1));
  }
  deltaPos_ = delta;
}

void TTavikXyTime::FireReadout(const ReadoutEvent& event) {
  if (!event) return;
  const ui::LogicalPalette* previous = paintBoxGraph_->Canvas().SelectPalette(GetPalette());
  {
    CanvasStateGuard guard(outputCanvas_);
    event(*this, workCanvas_, outputCanvas_, paintBoxGraph_);
  }
  paintBoxGraph_->Canvas().SelectPalette(previous);
}

void TTavikXyTime::DrawMarkerIcons() {
  for (int n = 1; n <= 2; ++n) {
    const size_t k = size_t(n - 1);
    if (!markerOn_[k]) continue;
    if (n != activeMarker_) {
      DrawIcon("TAVIKXYTIMEMKRD", markerPos_[k]);
      continue;
    }
    // An icon beyond an edge becomes the arrow of that edge, drawn inside;
    // its place is kept so that the next erase hits it.
    const ActiveSprite sprite = ActiveMarkerSprite("TAVIKXYTIME", markerPos_[k], PlotWidth(), PlotHeight());
    DrawIcon(sprite.name, sprite.position);
    markerPos_[k] = sprite.position;
  }
}

void TTavikXyTime::DrawDeltaLines() {
  if (!deltaMarker_) return;
  const QColor pen = backgroundColor_ == ui::clWhite ? Qt::black : Qt::white;
  auto lines = [&](QImage& image) {
    QPainter painter(&image);
    painter.setPen(pen);
    painter.drawLine(deltaPos_.x(), 0, deltaPos_.x(), PlotHeight());
    painter.drawLine(0, deltaPos_.y(), PlotWidth(), deltaPos_.y());
  };
  lines(outputImage_);
  if (QImage* shown = ShownImage()) lines(*shown);
}

}  // namespace tavik::graphs
