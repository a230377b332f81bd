// TTavikWave: grid, point fetch, trace polylines, the full, incremental and
// partial draws, and the axis labels.

#include <algorithm>

#include "graphs/axis_labels.h"
#include "graphs/canvas_state_guard.h"
#include "graphs/graph_colors.h"
#include "graphs/graph_formats.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_wave.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

int TTavikWave::FrameZ(int trace) const {
  int z = trace == 1 ? header_.z : header_.z2;
  return header_.multiFrames * z - header_.multiAddr;
}

bool TTavikWave::DrawsTrace2() const {
  return traces_[1].visible && header_.xUnit2 == header_.xUnit && header_.yUnit2 == header_.yUnit;
}

int TTavikWave::ReadMultiAddr() {
  header_.multiAddr =
      header_.multiFrames == 1 ? 0 : StrToIntDef(ReadHeader(1, "MultiAddr"), 0);
  return header_.multiAddr;
}

bool TTavikWave::Fetch(int trace, int p0, int p1) {
  TraceBuffers& buffers = traces_[trace - 1];
  PointFetch fetch;
  fetch.trace = trace;
  fetch.z = FrameZ(trace);
  fetch.p0 = p0;
  fetch.p1 = p1;
  fetch.minMax = buffers.compression == Compression::Sample ? 0 : -1;
  fetch.pointNum = PlotWidth();
  fetch.points = points_;
  fetch.dataMin = buffers.dataMin;
  fetch.dataMax = buffers.dataMax;
  fetch.mask = buffers.mask;
  double timeStamp = 0;
  buffers.ret = DoGetPointsWithMask(fetch, timeStamp);
  DoModifyPointsWithMask(fetch);
  return (buffers.ret & 1) == 0;
}

void TTavikWave::DrawTrace(int trace, int start, int last) {
  TraceBuffers& buffers = traces_[trace - 1];
  if (buffers.bitmap) return;
  workCanvas_.pen.color = trace == 1 ? traceColor_ : trace2Color_;
  workCanvas_.pen.style = ui::PenStyle::Solid;
  workCanvas_.pen.width = 1;
  PlotCoordinates coords = Coords();
  auto run = [&](Compression mode) {
    int from = start;
    while (from <= last) {
      if (BuildTracePolyline(mode, buffers.dataMin.data(), buffers.dataMax.data(),
                             buffers.mask.data(), last, from, coords, buffers.polyline) > 0)
        workCanvas_.Polyline(buffers.polyline);
    }
  };
  if (buffers.compression == Compression::MinMax && buffers.envelope) {
    run(Compression::Min);
    run(Compression::Max);
  } else {
    run(buffers.compression);
  }
}

void TTavikWave::FetchAndDrawTraces(int b, int drawFrom, int c, bool testZNum, bool& valid1,
                                    bool& valid2) {
  valid1 = valid2 = false;
  auto one = [&](int trace) {
    if (trace == 1 ? !traces_[0].visible : !DrawsTrace2()) return;
    if (testZNum && StrToIntDef(ReadHeader(trace, "ZNum"), 0) < 1) return;
    bool valid = Fetch(trace, b, c);
    (trace == 1 ? valid1 : valid2) = valid;
    if (valid) DrawTrace(trace, drawFrom, c);
  };
  if (frontTrace_ == 2) {
    one(1);
    one(2);
  } else {
    one(2);
    one(1);
  }
}

void TTavikWave::FireTraceEvent(const TraceEvent& event, bool valid1, bool valid2) {
  if (!event) return;
  CanvasStateGuard guard(workCanvas_);
  event(*this, valid1, valid2, workCanvas_, points_);
}

void TTavikWave::FireGridEvent(const GridEvent& event) {
  if (!event) return;
  CanvasStateGuard guard(gridCanvas_);
  event(*this, gridCanvas_, points_);
}

void TTavikWave::ShowOutput(const QRect& part) {
  QImage* shown = paintBoxGraph_->Canvas().Image();
  if (!shown) return;
  CopyPixels(*shown, outputImage_, part);
  paintBoxGraph_->Refresh(part);
}

void TTavikWave::ShowOutput(const StaleAreas& parts) {
  for (const QRect& part : parts.Rects()) ShowOutput(part);
}

void TTavikWave::DrawTriggerBlank() {
  triggerCanvas_.brush.style = ui::BrushStyle::Solid;
  triggerCanvas_.FillRect(triggerImage_.rect());
  if (QImage* shown = paintBoxTrigger_->Canvas().Image()) CopyPixels(*shown, triggerImage_, triggerImage_.rect());
  paintBoxTrigger_->Refresh();
}

void TTavikWave::RenewWorkBitmap(bool countFrame) {
  stale_.Add(workImage_.rect());
  if (!luxOn_ || (!traces_[0].bitmap && !traces_[1].bitmap)) {
    CopyPixels(workImage_, gridImage_, workImage_.rect());
    return;
  }
  if (GetLuxBitmap() != 0) {
    StretchLuxOverWork();
    if (countFrame) frameRate_.Tick();
  } else {
    CopyPixels(workImage_, gridImage_, workImage_.rect());
  }
}

void TTavikWave::Draw(bool erase) {
  if (DrawingHeld()) return;
  peaks_.MarkStale();
  if (erase) {
    DrawGrid();
    RenewWorkBitmap(false);
  }
  int width = PlotWidth();
  if (header_.xNum > 0) {
    ReadMultiAddr();
    bool valid1 = false, valid2 = false;
    FetchAndDrawTraces(0, 0, width - 1, true, valid1, valid2);
    FireTraceEvent(OnDraw, valid1, valid2);
  }
  if (!luxOn_) DrawTriggerBlank();
  RefreshOutput(workImage_.rect());
  TakeSnapshot();
}

void TTavikWave::DrawNew(bool erase) {
  if (header_.xNum <= 0) {
    DrawMarker();
    return;
  }
  peaks_.MarkStale();
  int reason = GetReason();
  bool blockStyle = reason == REASON_BLOCK || reason == REASON_MONITOR;
  if (blockStyle && erase) RenewWorkBitmap(true);
  int width = PlotWidth();
  int32_t b = 0, c = -1;
  int32_t multiAddr = 0;
  int32_t updatePosition = header_.updatePosition;
  int32_t multiFrames = header_.multiFrames;
  if (multiFrames != 1 || !SameText(header_.partialUpdate, "On")) {
    multiAddr = std::clamp(ReadMultiAddr(), 0, multiFrames - 1);
    int32_t firstFrame =
        (lastMultiAddr_ == -1 || lastMultiAddr_ >= multiAddr) ? 0 : lastMultiAddr_ + 1;
    b = frames_[firstFrame].firstColumn;
    c = frames_[multiAddr].lastColumn;
    if (multiAddr + 1 < multiFrames && c > 0 && c == frames_[multiAddr + 1].firstColumn) --c;
  } else {
    header_.multiAddr = 0;
    updatePosition = StrToIntDef(ReadHeader(1, "UpdatePosition"), header_.xNum - 1);
    header_.updatePosition = updatePosition;
    if (updatePosition < 0) {
      DrawMarker();
      return;
    }
    b = (lastUpdatePosition_ == -1 || lastUpdatePosition_ >= updatePosition)
            ? XnToXpFree(0)
            : XnToXpFree(lastUpdatePosition_ + 1);
    int32_t next = updatePosition == INT32_MAX ? updatePosition : updatePosition + 1;
    c = std::max(XnToXpFree(updatePosition), XnToXpFree(next) - 1);
    if (next <= header_.xNum - 1 && c > 0 && c == XnToXpFree(next)) --c;
  }
  if (c >= 0 && b <= width - 1) {
    b = std::clamp(b, 0, width - 1);
    c = std::clamp(c, 0, width - 1);
    if (b <= c) {
      QRect part(b, 0, c - b + 1, PlotHeight());
      if (!blockStyle && erase) CopyPixels(workImage_, gridImage_, part);
      int drawFrom = (!blockStyle && b > 0) ? b - 1 : b;
      bool valid1 = false, valid2 = false;
      FetchAndDrawTraces(b, drawFrom, c, false, valid1, valid2);
      FireTraceEvent(blockStyle ? OnBlock : OnRoll, valid1, valid2);
      RefreshOutput(blockStyle ? workImage_.rect() : part);
    }
  }
  lastMultiAddr_ = multiAddr;
  lastUpdatePosition_ = updatePosition;
}

int32_t TTavikWave::LastColumnOf(int32_t index) const {
  int32_t next = index == INT32_MAX ? index : index + 1;
  int32_t c = std::max(XnToXpFree(index), XnToXpFree(next) - 1);
  if (next <= header_.xNum - 1 && c > 0 && c == XnToXpFree(next)) --c;
  return c;
}

void TTavikWave::RedrawArea(int firstIndex, int lastIndex) {
  if (header_.xNum <= 0 || lastIndex < firstIndex) {
    DrawMarker();
    return;
  }
  int width = PlotWidth();
  if (width <= 0) return;
  int32_t b = std::clamp(XnToXpFree(firstIndex), 0, width - 1);
  int32_t c = std::clamp(LastColumnOf(lastIndex), 0, width - 1);
  if (c < b) return;
  QRect part(b, 0, c - b + 1, PlotHeight());
  CopyPixels(workImage_, gridImage_, part);
  bool valid1 = false, valid2 = false;
  FetchAndDrawTraces(b, b > 0 ? b - 1 : b, c, false, valid1, valid2);
  FireTraceEvent(OnDraw, valid1, valid2);
  RefreshOutput(part);
}

void TTavikWave::DrawGrid() {
  if (DrawingHeld()) return;
  int w = gridImage_.width(), h = gridImage_.height();
  const BackgroundScheme& scheme = SchemeOfBackground(backgroundColor_);
  ui::TCanvas& canvas = gridCanvas_;
  canvas.brush.style = ui::BrushStyle::Solid;
  canvas.brush.color = backgroundColor_;
  canvas.FillRect(gridImage_.rect());
  int32_t p = -1, q = -1;
  if (header_.xNum > 0 && gridXZero_) {
    int32_t a = XToXnFree(0);
    if (a == XToXn(0)) {
      p = XnToXp(a);
      q = XnToXp(a == INT32_MAX ? a : a + 1);
    }
    if (p >= 0 && q >= 0 && p < q - 1) {
      canvas.brush.color = scheme.zeroBand;
      canvas.FillRect(QRect(p, 0, q - p, h));
      canvas.brush.color = backgroundColor_;
    }
  }
  canvas.pen = ui::TPen{scheme.grid, 1, ui::PenStyle::Solid};
  canvas.MoveTo(0, 0);
  canvas.LineTo(0, h - 1);
  canvas.LineTo(w - 1, h - 1);
  canvas.LineTo(w - 1, 0);
  canvas.LineTo(0, 0);
  if (header_.xNum > 0) FireGridEvent(OnDrawMask);
  canvas.pen = ui::TPen{scheme.grid, 1, ui::PenStyle::Solid};
  for (int i = 1; i <= 9; ++i) {
    if (gridX_) {
      int x = i * w / 10;
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, h);
    }
    if (gridY_) {
      int y = h - i * h / 10 - 1;
      canvas.MoveTo(0, y);
      canvas.LineTo(w, y);
    }
  }
  if (header_.xNum > 0) {
    canvas.pen.color = scheme.zeroLine;
    if (p >= 0 && q >= 0 && p >= q - 1) {
      canvas.MoveTo(p, 0);
      canvas.LineTo(p, h);
    }
    if (gridYZero_) {
      int y = YToYp(0);
      canvas.MoveTo(0, y);
      canvas.LineTo(w, y);
    }
    FireGridEvent(OnDrawGrid);
  }
}

void TTavikWave::DrawXLabels() {
  if (DrawingHeld()) return;
  ui::TLabel* left = Label("LabelXL");
  ui::TLabel* right = Label("LabelXR");
  if (header_.xNum <= 0) {
    left->SetCaption("");
    right->SetCaption("");
    LayoutXPanel();
    return;
  }
  const WaveHeader& h = header_;
  XLabelValues values = XAxisLabelValues(h.xLabelFormat, h.xUnit, h.xDiv, h.xRightLabel == "Scale", span_,
                                         h.xNum, XWithT(view_.areaXStart), view_.areaXScale);
  std::string xLeft = values.left, xRight = values.right;
  std::string leftLabel = h.xLeftLabel, rightLabel = h.xRightLabel;
  if (OnDrawXLabel) OnDrawXLabel(*this, xLeft, leftLabel, xRight, rightLabel);
  ShowXAxisLabels(*left, *right, {xLeft, leftLabel, xRight, rightLabel}, panelGraph_->Width());
  LayoutXPanel();
}

void TTavikWave::DrawYLabels() {
  if (DrawingHeld()) return;
  const char* names[] = {"LabelYB", "LabelYBU", "LabelYM", "LabelYMU", "LabelYT", "LabelYTU"};
  std::array<std::string, 6> texts;
  if (header_.xNum > 0) {
    const WaveHeader& h = header_;
    texts = YAxisLabelTexts(h.yShortFormat, h.yUnit, h.yMiddleUnit, h.yDiv, view_.areaYStart, view_.areaYScale);
    if (OnDrawYLabel) OnDrawYLabel(*this, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
  }
  for (int i = 0; i < 6; ++i) Label(names[i])->SetCaption(texts[i]);
}

}  // namespace tavik::graphs
