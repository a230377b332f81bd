// TTavikXyTime: the drawing pass. The grid bitmap holds background, frame
// and grid; the work bitmap a copy of it with the traces (lines, then
// symbols); the output bitmap a copy of the work bitmap with what the
// markers add; the plot shows the output bitmap.

#include <algorithm>
#include <cmath>

#include "graphs/canvas_state_guard.h"
#include "graphs/graph_colors.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_xytime.h"

namespace tavik::graphs {
namespace {

// Draws symbol primitives on a canvas: clNone stands for the background,
// clDefault for the trace's colour.
class CanvasSymbolSink : public SymbolSink {
 public:
  CanvasSymbolSink(ui::TCanvas& canvas, ui::TColor background, ui::TColor trace)
      : canvas_(canvas), background_(background), trace_(trace) {}

  void Draw(const SymbolPrimitive& p) override {
    canvas_.pen.color = Resolve(p.pen);
    canvas_.brush.color = Resolve(p.brush);
    canvas_.brush.style = ui::BrushStyle::Solid;
    const auto& a = p.points[0];
    const auto& b = p.points[1];
    const auto& c = p.points[2];
    const auto& d = p.points[3];
    switch (p.type) {
      case SYMBOL_TYPE_LINE:
        canvas_.MoveTo(a.x, a.y);
        canvas_.LineTo(b.x, b.y);
        break;
      case SYMBOL_TYPE_FILLRECT: canvas_.FillRect(a.x, a.y, b.x, b.y); break;
      case SYMBOL_TYPE_RECTANGLE: canvas_.Rectangle(a.x, a.y, b.x, b.y); break;
      case SYMBOL_TYPE_ELLIPSE: canvas_.Ellipse(a.x, a.y, b.x, b.y); break;
      case SYMBOL_TYPE_ARC: canvas_.Arc(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y); break;
      case SYMBOL_TYPE_CHORD: canvas_.Chord(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y); break;
      default: break;
    }
  }

 private:
  ui::TColor Resolve(int32_t color) const {
    if (color == ui::clNone) return background_;
    if (color == ui::clDefault) return trace_;
    return color;
  }

  ui::TCanvas& canvas_;
  ui::TColor background_, trace_;
};

}  // namespace

void TTavikXyTime::Draw(bool redrawGrid) {
  if (DrawingHeld()) return;
  if (redrawGrid) {
    DrawGrid();
    CopyPixels(workImage_, gridImage_, workImage_.rect());
  }
  if (traces_[0].tNum > 0) {
    valid_ = {false, false};
    for (int trace : {frontOrder_[1], frontOrder_[0]}) {
      if (trace < 1 || trace > 2) continue;
      XyTrace& t = Trace(trace);
      if (t.tNum == 0 || !t.on) continue;
      double timeStamp = 0;
      t.traceRet = DoGetData(trace, timeStamp);
      if (t.traceRet & 1) continue;
      valid_[size_t(trace - 1)] = true;
      DrawTrace(trace);
    }
    peaks_.MarkStale();
    if (OnDraw) {
      CanvasStateGuard guard(workCanvas_);
      OnDraw(*this, valid_, workCanvas_);
    }
  }
  CopyPixels(outputImage_, workImage_, outputImage_.rect());
  triggerCanvas_.FillRect(triggerImage_.rect());
  if (QImage* shown = paintBoxTrigger_->Canvas().Image()) CopyPixels(*shown, triggerImage_, shown->rect());
  paintBoxTrigger_->Refresh();
  DrawMarkedPoints();
  ShowOutput();
  DrawMarker();
  snapshot_ = view_;
}

void TTavikXyTime::ShowOutput() {
  if (QImage* shown = paintBoxGraph_->Canvas().Image()) CopyPixels(*shown, outputImage_, shown->rect());
  paintBoxGraph_->Refresh();
}

void TTavikXyTime::DrawTrace(int trace) {
  const XyTrace& t = Trace(trace);
  const int32_t n = t.Count();
  xp_.resize(size_t(n));
  yp_.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    xp_[size_t(i)] = XToXp(t.dataX[size_t(i)]);
    yp_[size_t(i)] = YToYp(t.dataY[size_t(i)]);
  }
  const ui::TColor color = TraceColor(trace);
  // Up to a few primitives a point: one painter serves them all.
  ui::TCanvas::PaintPass pass(workCanvas_);
  workCanvas_.pen = ui::TPen{color};
  // Bit 0 of a point's attribute joins it to the point before; the end
  // point is set by a step one pixel to the right.
  for (int32_t i = 1; i < n; ++i) {
    if (t.mask[size_t(i - 1)] != 0 || t.mask[size_t(i)] != 0 || !(t.attribute[size_t(i)] & 1u)) continue;
    workCanvas_.MoveTo(xp_[size_t(i - 1)], yp_[size_t(i - 1)]);
    workCanvas_.LineTo(xp_[size_t(i)], yp_[size_t(i)]);
    workCanvas_.LineTo(xp_[size_t(i)] + 1, yp_[size_t(i)]);
  }
  program_.Decode(std::span<const uint32_t, MAX_SYMBOL_DATA_NUM>(t.symbolProgram));
  if (program_.Empty()) return;
  const SymbolPlace place{xp_, yp_, XToXp(0), YToYp(0), PlotWidth(), PlotHeight()};
  CanvasSymbolSink sink(workCanvas_, backgroundColor_, color);
  for (int32_t i = 0; i < n; ++i)
    DrawPointSymbols(program_, place, i, t.attribute[size_t(i)], t.mask[size_t(i)], sink);
  workCanvas_.pen = ui::TPen{color};
}

void TTavikXyTime::DrawGrid() {
  if (DrawingHeld()) return;
  const int w = PlotWidth(), h = PlotHeight();
  const BackgroundScheme& scheme = SchemeOfBackground(backgroundColor_);
  ui::TCanvas& c = gridCanvas_;
  c.brush = ui::TBrush{backgroundColor_};
  c.FillRect(0, 0, w, h);
  c.pen = ui::TPen{scheme.grid};
  c.MoveTo(0, 0);
  c.LineTo(0, h - 1);
  c.LineTo(w - 1, h - 1);
  c.LineTo(w - 1, 0);
  c.LineTo(0, 0);
  const bool data = traces_[0].tNum > 0;
  if (data && OnDrawMask) {
    CanvasStateGuard guard(c);
    OnDrawMask(*this, c);
  }
  // Always ten divisions; XDiv and YDiv only change the labels.
  c.pen = ui::TPen{scheme.grid};
  for (int k = 1; k <= 9; ++k) {
    if (gridX_) {
      const int x = int(int64_t(k) * w / 10);
      c.MoveTo(x, 0);
      c.LineTo(x, h);
    }
    if (gridY_) {
      const int y = h - int(int64_t(k) * h / 10) - 1;
      c.MoveTo(0, y);
      c.LineTo(w, y);
    }
  }
  c.pen = ui::TPen{scheme.zeroLine};
  if (gridXZero_) {
    const int x = XToXp(0);
    c.MoveTo(x, 0);
    c.LineTo(x, h);
  }
  if (gridYZero_) {
    const int y = YToYp(0);
    c.MoveTo(0, y);
    c.LineTo(w, y);
  }
  if (data && OnDrawGrid) {
    CanvasStateGuard guard(c);
    OnDrawGrid(*this, c);
  }
}

void TTavikXyTime::FireTrigger(const TriggerEvent& event) {
  if (!event) return;
  const ui::LogicalPalette* previous = paintBoxTrigger_->Canvas().SelectPalette(GetPalette());
  {
    CanvasStateGuard guard(triggerCanvas_);
    event(*this, triggerCanvas_, paintBoxTrigger_, 5);
  }
  paintBoxTrigger_->Canvas().SelectPalette(previous);
  if (QImage* shown = paintBoxTrigger_->Canvas().Image()) CopyPixels(*shown, triggerImage_, shown->rect());
  paintBoxTrigger_->Refresh();
}

void TTavikXyTime::DrawTrigger() { FireTrigger(OnDrawTrigger); }

}  // namespace tavik::graphs
