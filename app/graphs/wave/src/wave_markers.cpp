// TTavikWave: marker Y values, the marker readout, sprites, the delta cross,
// marked points and the mouse on the plot.

#include <QPainter>

#include <algorithm>

#include "graphs/marker_sprites.h"
#include "graphs/pixel_copy.h"
#include "graphs/readout_titles.h"
#include "graphs/tavik_wave.h"
#include "tavik/color_names.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"
#include "widgets/colors.h"

namespace tavik::graphs {
namespace {


const std::string& FirstNonEmpty(const std::string& a, const std::string& b) {
  return a.empty() ? b : a;
}

QRect SpriteSquare(QPoint centre) {
  return QRect(centre.x() - kSpriteSize / 2, centre.y() - kSpriteSize / 2, kSpriteSize, kSpriteSize);
}

}  // namespace

int TTavikWave::DataTrace(int n) const {
  bool second = markerTrace_[n - 1] == 2 && header_.xUnit2 == header_.xUnit &&
                header_.yUnit2 == header_.yUnit;
  return second ? 2 : 1;
}

Compression TTavikWave::MarkerCompression(int n) const {
  return traces_[markerTrace_[n - 1] == 2 ? 1 : 0].compression;
}

// The Y value at X as a marker reads it: the drawn column value for "Max" and
// "Min" inside the plot, else the data through DoGetMinMax.
double TTavikWave::ReadY(double x, int dataTrace, Compression compression) {
  const TraceBuffers& buffers = traces_[dataTrace - 1];
  int z = FrameZ(dataTrace);
  int nMin = 0, nMax = 0;
  double min = 0, max = 0;
  if (compression == Compression::Max || compression == Compression::Min) {
    int32_t c = XnToXp(ZeroXToXnFree(x));
    if (c == XnToXpClip(ZeroXToXnFree(x)) && c >= 0 && c < kBufferColumns)
      return compression == Compression::Max ? buffers.dataMax[c] : buffers.dataMin[c];
    DoGetMinMax(dataTrace, z, XpToXn(c), XpToXnMax(c), nMin, nMax, min, max);
    return compression == Compression::Max ? max : min;
  }
  int32_t a = ZeroXToXn(x);
  DoGetMinMax(dataTrace, z, a, a, nMin, nMax, min, max);
  return max;
}

void TTavikWave::ComputeMarkerY() {
  for (int n = 1; n <= 2; ++n) {
    markerY_[n - 1] = ReadY(markerX_[n - 1], DataTrace(n), MarkerCompression(n));
    SetMenuEntry("Marker" + std::to_string(n) + ":Y", FloatToEng(markerY_[n - 1]));
  }
  SetMenuEntry("Marker:Y", "");
}

void TTavikWave::ClearReadout() { readout_.Clear(Font().color); }

void TTavikWave::WriteReadout() {
  const WaveHeader& h = header_;
  int a = activeMarker_;
  int trace = DataTrace(a);
  int32_t index = ZeroXToXn(markerX_[a - 1]);

  int ret = 1;
  {
    TimestampScope stamp(*this);
    std::array<int32_t, 2> points{index, index + 1};
    std::array<double, 1> dataMin{}, dataMax{};
    std::array<int32_t, 1> mask{};
    PointFetch fetch;
    fetch.trace = trace;
    fetch.z = FrameZ(trace);
    fetch.pointNum = 1;
    fetch.points = points;
    fetch.dataMin = dataMin;
    fetch.dataMax = dataMax;
    fetch.mask = mask;
    double timeStamp = 0;
    ret = DoGetPointsWithMask(fetch, timeStamp);
  }

  auto xText = [&](double v) { return FormatBySpec(h.xFormat, v); };
  auto yText = [&](double v) { return FormatBySpec(h.yFormat, v); };
  const std::string& xu = FirstNonEmpty(h.xMiddleUnit, h.xUnit);
  const std::string& yUnit = trace == 2 ? h.yUnit2 : h.yUnit;
  const std::string& yu = FirstNonEmpty(trace == 2 ? h.yMiddleUnit2 : h.yMiddleUnit, yUnit);
  double markerX = markerX_[a - 1], markerY = markerY_[a - 1];
  std::string absoluteX =
      (SameText(h.xUnit, "s") ? FormatBySpecAuto(h.xFormat, markerX + h.t) : xText(markerX)) + h.xUnit;

  std::string type1, x1, y1, type2, x2, y2;
  if (deltaMarker_) {
    type1 = std::to_string(a) + "-R";
    x1 = IsoSpace(xText(markerX - deltaX_) + xu);
    y1 = IsoSpace(yText(markerY - deltaY_) + yu);
    type2 = "R";
    x2 = IsoSpace(xText(deltaX_) + xu);
    y2 = IsoSpace(yText(deltaY_) + yu);
  } else if (markerOn_[0] && markerOn_[1]) {
    type1 = "1-2";
    x1 = IsoSpace(xText(markerX_[0] - markerX_[1]) + xu);
    y1 = IsoSpace(yText(markerY_[0] - markerY_[1]) + yu);
    type2 = std::to_string(a);
    x2 = IsoSpace(absoluteX);
    y2 = IsoSpace(yText(markerY) + yUnit);
  } else {
    type1 = std::to_string(a);
    x1 = IsoSpace(absoluteX);
    y1 = IsoSpace(yText(markerY) + yUnit);
    if (yOffset_ != 0) y1 += " [" + IsoSpace(yText(markerY + yOffset_) + yUnit) + "]";
  }
  if (OnDrawMarkerText) OnDrawMarkerText(*this, type1, x1, y1, type2, x2, y2);
  if (luxOn_ && luxUpdateRate_) x1 = frameRate_.RateText() + " frames/s; " + x1;

  ui::TColor color = ReadoutColor(ret, Font().color, backgroundColor_ == ui::clBlack,
                                  OnSetMarkerTextColor ? [&](std::string& colorStr) {
                                    OnSetMarkerTextColor(*this, index, colorStr);
                                  } : std::function<void(std::string&)>());
  readout_.Show(MakeReadoutTitles(type1, type2), {x1, y1}, {x2, y2}, color);
  LayoutMarkerPanel();
}

void TTavikWave::PlaceMarkers() {
  for (int n = 1; n <= 2; ++n) {
    QPoint pos(XnToXp(ZeroXToXnFree(markerX_[n - 1])), YToYp(markerY_[n - 1]));
    markerPos_[n - 1] = pos;
  }
  deltaPos_ = QPoint(XnToXp(ZeroXToXnFree(deltaX_)), YToYp(deltaY_));
}

void TTavikWave::FireReadoutEvents() {
  const ui::LogicalPalette* palette = GetPalette();
  auto guarded = [palette](ui::TCanvas& canvas, ui::TPaintBox* box, auto&& call) {
    ui::TCanvas::State saved = canvas.Save();
    canvas.opaqueBackground = true;
    const ui::LogicalPalette* before = box->Canvas().SelectPalette(palette);
    call();
    box->Canvas().SelectPalette(before);
    canvas.Restore(saved);
  };
  if (OnEraseReadout)
    guarded(outputCanvas_, paintBoxGraph_, [&] { OnEraseReadout(*this, workCanvas_, outputCanvas_, paintBoxGraph_); });
  if (OnDrawReadout)
    guarded(outputCanvas_, paintBoxGraph_, [&] { OnDrawReadout(*this, workCanvas_, outputCanvas_, paintBoxGraph_); });
  if (OnEraseTrigger)
    guarded(triggerCanvas_, paintBoxTrigger_, [&] { OnEraseTrigger(*this, triggerCanvas_, paintBoxTrigger_, 5); });
  DrawTrigger();
}

void TTavikWave::DrawTrigger() {
  if (!OnDrawTrigger) return;
  ui::TCanvas::State saved = triggerCanvas_.Save();
  triggerCanvas_.opaqueBackground = true;
  OnDrawTrigger(*this, triggerCanvas_, paintBoxTrigger_, 5);
  triggerCanvas_.Restore(saved);
  if (QImage* shown = paintBoxTrigger_->Canvas().Image())
    CopyPixels(*shown, triggerImage_, triggerImage_.rect());
  paintBoxTrigger_->Refresh();
}

void TTavikWave::DrawSprites() {
  int width = PlotWidth(), height = PlotHeight();
  for (int n = 1; n <= 2; ++n) {
    if (!markerOn_[n - 1]) continue;
    if (n != activeMarker_) {
      DrawOverlaySprite("TAVIKWAVEMKRD", markerPos_[n - 1]);
      continue;
    }
    ActiveSprite sprite = ActiveMarkerSprite("TAVIKWAVE", markerPos_[n - 1], width, height);
    DrawOverlaySprite(sprite.name, sprite.position);
    markerPos_[n - 1] = sprite.position;
  }
}

void TTavikWave::DrawDeltaCross() {
  if (!deltaMarker_) return;
  QPainter painter(&outputImage_);
  painter.setPen(backgroundColor_ == ui::clWhite ? Qt::black : Qt::white);
  painter.drawLine(deltaPos_.x(), 0, deltaPos_.x(), PlotHeight());
  painter.drawLine(0, deltaPos_.y(), PlotWidth(), deltaPos_.y());
  // A pixel to spare on either side of each line.
  stale_.Add(QRect(deltaPos_.x() - 1, 0, 3, PlotHeight() + 1).intersected(outputImage_.rect()));
  stale_.Add(QRect(0, deltaPos_.y() - 1, PlotWidth() + 1, 3).intersected(outputImage_.rect()));
}

void TTavikWave::DrawOverlaySprite(std::string_view name, QPoint centre) {
  DrawSprite(outputImage_, name, centre);
  stale_.Add(SpriteSquare(centre).intersected(outputImage_.rect()));
}

void TTavikWave::DrawMarker() { RefreshOutput(QRect()); }

// The output is the work bitmap with the markers, marked points, delta cross
// and readout drawing on top, and the shown picture is the output. Only what
// can differ is copied: the changed part of the work bitmap, what traces and
// handlers drew on it, and what the last call drew over it.
void TTavikWave::RefreshOutput(const QRect& changed) {
  stale_.Add(workCanvas_.TakeTouched());
  if (DrawingHeld() || header_.xNum == 0) {
    // No markers now: the changed part goes on as it is.
    if (!DrawingHeld()) ClearReadout();
    if (changed.isEmpty()) return;
    CopyPixels(outputImage_, workImage_, changed);
    ShowOutput(changed);
    return;
  }
  if (!edit_) ComputeMarkerY();
  if (activeMarker_ != 0)
    WriteReadout();
  else
    ClearReadout();
  stale_.Add(changed);
  for (const QRect& part : stale_.Rects()) CopyPixels(outputImage_, workImage_, part);
  StaleAreas shown = stale_;
  stale_.Clear();
  PlaceMarkers();
  outputCanvas_.TakeTouched();
  paintBoxGraph_->Canvas().TakeTouched();
  FireReadoutEvents();
  // Readout handlers: their drawing on the output lies over the work bitmap,
  // on the work bitmap it goes on at the next call, and on the plot itself
  // it is covered by the output shown now.
  stale_.Add(outputCanvas_.TakeTouched());
  stale_.Add(workCanvas_.TakeTouched());
  shown.Add(paintBoxGraph_->Canvas().TakeTouched());
  DrawMarkedPoints();
  DrawSprites();
  DrawDeltaCross();
  shown.Add(stale_);
  ShowOutput(shown);
}

// Marked points.

QPoint TTavikWave::MarkedPointPixel(const MarkedPoint& point) const {
  int x = 0, y = 0;
  if (point.scalingModeX == 0)
    x = XnToXp(ZeroXToXnFree(point.x));
  else if (point.scalingModeX == 1)
    x = XnToXp(static_cast<int32_t>(std::clamp(header_.xNum * point.x, -2e9, 2e9)));
  if (point.scalingModeY == 0)
    y = YToYp(point.y);
  else if (point.scalingModeY == 1)
    y = static_cast<int>(std::clamp(PlotHeight() * point.y, -2e9, 2e9));
  return QPoint(x, std::max(y, 0));
}

std::pair<double, double> TTavikWave::MarkedPointValue(const MarkedPoint& point, int x, int y) const {
  double vx = 0, vy = 0;
  if (point.scalingModeX == 0)
    vx = XnToX(XpToXnFree(x));
  else if (point.scalingModeX == 1 && header_.xNum != 0)
    vx = double(XpToXnFree(x)) / header_.xNum;
  if (point.scalingModeY == 0)
    vy = YpToY(y);
  else if (point.scalingModeY == 1 && PlotHeight() != 0)
    vy = double(y) / PlotHeight();
  return {vx, vy};
}

void TTavikWave::DrawMarkedPoints() {
  for (const MarkedPoint& point : markedPoints_.Points())
    if (point.valid == 1)
      DrawOverlaySprite(point.sprite == 0 ? "TAVIKWAVEMKPT0" : "TAVIKWAVEMKPT1", MarkedPointPixel(point));
}

void TTavikWave::EraseMarkedPoint(const MarkedPoint& point) {
  if (point.valid != 1) return;
  CopyPixels(outputImage_, workImage_, SpriteSquare(MarkedPointPixel(point)));
}

void TTavikWave::BindMarkedPoints() {
  markedPoints_.SetHooks({
      [this](const std::string& key, std::string& value) { return StoreMenuValue(key, value); },
      [this](const MarkedPoint& point) { EraseMarkedPoint(point); },
      [this] {
        DrawMarkedPoints();
        ShowOutput(outputImage_.rect());
      },
      [this] { ShowOutput(outputImage_.rect()); },
      [this](const MarkedPoint& point) { return MarkedPointPixel(point); },
      [this](const MarkedPoint& point, int x, int y) { return MarkedPointValue(point, x, y); },
      [this](int x, int y) {
        if (OnMarkedPointsAdd) OnMarkedPointsAdd(*this, XnToX(XpToXnFree(x)), YpToY(y));
      },
      [this](int index, double x, double y) {
        if (OnMarkedPointsChange) OnMarkedPointsChange(*this, index, x, y);
      },
  });
}

// The mouse.

void TTavikWave::BindMouse() {
  mouse_.SetHooks({
      [this] { return header_.xNum != 0; },
      [this] { return activeMarker_; },
      [this] { return deltaMarker_; },
      [this] { DrawMarker(); },
      [this](int x, int y) {
        if (edit_) SetMenuValue("Edit:Y", FloatToEng(YpToY(y)));
        int32_t n = std::clamp(XpToXnFree(x), 0, header_.xNum - 1);
        SetMenuValue("Marker:X", FloatToEng(XWithT(ZeroXnToX(n))));
      },
      [this] {
        if (edit_ && activeMarker_ != 0) SetMenuValue("Edit:Y", FloatToEng(markerY_[activeMarker_ - 1]));
      },
  });
}

void TTavikWave::MouseDown(MouseButton button, bool modifiers, int x, int y) { mouse_.Down(button, modifiers, x, y); }
void TTavikWave::MouseMove(bool leftOnly, int x, int y) { mouse_.Move(leftOnly, x, y); }
void TTavikWave::MouseUp(int x, int y) { mouse_.Up(x, y); }
void TTavikWave::DoubleClick() { mouse_.DoubleClick(); }

bool TTavikWave::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBoxGraph_) return TTavikGraph::eventFilter(watched, event);
  return mouse_.Route(event);
}

}  // namespace tavik::graphs
