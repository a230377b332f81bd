// TTavikXyTime: construction, layout, the point buffers, the data fetch and
// the time and pixel transforms.

#include "graphs/tavik_xytime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphs/graph_colors.h"
#include "graphs/pixel_copy.h"

namespace tavik::graphs {
namespace {

using ui::Align;

constexpr int kMarkerPanelHeight = 45;
constexpr double kTnLimit = 1073741823.0;

// floor(v) as a 32-bit integer; 0 for a value out of range or not a number.
int32_t FloorToInt(double v) {
  const double f = std::floor(v);
  if (!(f >= double(std::numeric_limits<int32_t>::min()) && f <= double(std::numeric_limits<int32_t>::max())))
    return 0;
  return int32_t(f);
}

int32_t Limit(int32_t v, int32_t low, int32_t high) { return std::max(low, std::min(v, high)); }

}  // namespace

TTavikXyTime::TTavikXyTime(QWidget* parent) : TTavikGraph(parent) {
  BuildControls();
  BindMarkedPoints();
  BindMouse();
  snapshot_ = view_;
  ApplyDefaults();
}

TTavikXyTime::~TTavikXyTime() = default;

void TTavikXyTime::BuildControls() {
  SetCaption("");
  panelMarker_ = MakeGraphPanel(this, Align::Top, kMarkerPanelHeight);
  readout_.Build(panelMarker_, labels_, {"T", "X", "Y"});
  panelMarker_->OnResize = [this] { readout_.Layout(0); };
  panelBottom_ = MakeGraphPanel(this, Align::Bottom, kTriggerAreaLow);
  const TriggerStrip trigger = MakeTriggerStrip(panelBottom_, labels_);
  panelTrigger_ = trigger.panel;
  shapeTrigger_ = trigger.frame;
  paintBoxTrigger_ = trigger.box;
  panelX_ = MakeGraphPanel(panelBottom_, Align::Client, 0);
  labels_.Add(panelX_, "LabelXL");
  labels_.Add(panelX_, "LabelXR");
  const YLabelPanels y = MakeYLabelPanels(this, labels_);
  panelY_ = y.side;
  panelYM_ = y.middle;
  panelGraph_ = MakeGraphPanel(this, Align::Client, 0);
  MakePlot(panelGraph_, paintBoxGraph_, shapeGraph_);
  paintBoxGraph_->installEventFilter(this);

  panelGraph_->OnResize = [this] { LayoutGraphPanel(); };
  panelTrigger_->OnResize = [this] { LayoutTriggerPanel(); };
  panelY_->OnResize = [this] { LayoutYPanel(); };
  panelYM_->OnResize = [this] { LayoutYMiddlePanel(); };
  panelX_->OnResize = [this] { LayoutXPanel(); };
  paintBoxGraph_->OnPaint = [this] {
    if (QImage* shown = paintBoxGraph_->Canvas().Image()) CopyPixels(*shown, outputImage_, paintBoxGraph_->PaintArea());
  };
  paintBoxTrigger_->OnPaint = [this] {
    if (QImage* shown = paintBoxTrigger_->Canvas().Image()) CopyPixels(*shown, triggerImage_, shown->rect());
  };
}

void TTavikXyTime::Invalidate() {
  paintBoxGraph_->Refresh();
  paintBoxTrigger_->Refresh();
  update();
}

int TTavikXyTime::PlotWidth() const { return std::max(0, paintBoxGraph_->Width()); }
int TTavikXyTime::PlotHeight() const { return std::max(0, paintBoxGraph_->Height()); }

void TTavikXyTime::ApplyFontColors() {
  const ui::TColor font = SchemeOfBackground(backgroundColor_).font;
  for (ui::TCanvas* canvas : {&gridCanvas_, &workCanvas_, &outputCanvas_, &triggerCanvas_}) {
    canvas->font.color = font;
    canvas->brush.color = backgroundColor_;
  }
  paintBoxGraph_->SetFontColor(font);
  paintBoxTrigger_->SetFontColor(font);
  shapeTrigger_->pen.color = font;
  shapeTrigger_->Refresh();
}

void TTavikXyTime::ResizeBitmaps() {
  const QSize plot(PlotWidth(), PlotHeight());
  for (auto [image, canvas] : {std::pair{&gridImage_, &gridCanvas_}, {&workImage_, &workCanvas_},
                               {&outputImage_, &outputCanvas_}}) {
    *image = QImage(plot, QImage::Format_RGB32);
    image->fill(ui::ToQColor(backgroundColor_));
    canvas->SetImage(image);
  }
  triggerImage_ = QImage(paintBoxTrigger_->Width(), paintBoxTrigger_->Height(), QImage::Format_RGB32);
  triggerImage_.fill(ui::ToQColor(backgroundColor_));
  triggerCanvas_.SetImage(&triggerImage_);
  ApplyFontColors();
}

void TTavikXyTime::LayoutGraphPanel() {
  const int width = std::max(0, panelGraph_->Width() - 2 * kPlotMargin);
  const int height = std::max(0, panelGraph_->Height() - 2);
  PlacePlot(*paintBoxGraph_, *shapeGraph_, width, height);
  LayoutTriggerPanel();
  ResizeBitmaps();
  SetMenuEntry("PixelWidth", "");
  SetMenuEntry("PixelHeight", "");
  Change(1, false);
  Draw(true);
}

void TTavikXyTime::LayoutTriggerPanel() {
  const int left = panelGraph_->Left() + paintBoxGraph_->Left() - panelTrigger_->Left() - 5;
  paintBoxTrigger_->SetBounds(left, 1, paintBoxGraph_->Width() + 10, std::max(0, panelTrigger_->Height() - 2));
  if (triggerImage_.size() != QSize(paintBoxTrigger_->Width(), paintBoxTrigger_->Height())) {
    triggerImage_ = QImage(paintBoxTrigger_->Width(), paintBoxTrigger_->Height(), QImage::Format_RGB32);
    triggerImage_.fill(ui::ToQColor(backgroundColor_));
    triggerCanvas_.SetImage(&triggerImage_);
  }
}

void TTavikXyTime::LayoutYPanel() {
  LayoutYLabels(labels_, *panelY_, *panelYM_, Label("LabelMarkerTitle")->Height());
}

void TTavikXyTime::LayoutYMiddlePanel() {
  LayoutYMiddleLabels(labels_, *panelYM_, Label("LabelMarkerTitle")->Height(), 30);
}

void TTavikXyTime::LayoutXPanel() { LayoutXLabels(labels_, *panelX_); }

// --- buffers and data --------------------------------------------------------

void TTavikXyTime::AllocTraceBuffers(int trace) {
  if (trace < 1 || trace > 2) return;
  XyTrace& t = Trace(trace);
  if (t.allocated == t.tNum) return;
  std::vector<double>().swap(t.dataX);
  std::vector<double>().swap(t.dataY);
  std::vector<int32_t>().swap(t.mask);
  std::vector<uint32_t>().swap(t.attribute);
  t.allocated = std::max(t.tNum, 0);
  if (t.allocated > 0) {
    const size_t n = size_t(t.allocated);
    t.dataX.assign(n, 0.0);
    t.dataY.assign(n, 0.0);
    t.mask.assign(n, -1);
    t.attribute.assign(n, 0u);
  }
  t.traceRet = 1;
  if (OnChangeBufferSize) OnChangeBufferSize(*this, trace);
}

int TTavikXyTime::DoGetData(int trace, double& timeStamp) {
  int ret = 1;
  if (!OnGetData || trace < 1 || trace > 2) return ret;
  XyTrace& t = Trace(trace);
  const size_t n = size_t(t.Count());
  OnGetData(*this, trace, int(n), std::span<double>(t.dataX.data(), n), std::span<double>(t.dataY.data(), n),
            std::span<int32_t>(t.mask.data(), n), std::span<uint32_t>(t.attribute.data(), n),
            std::span<uint32_t>(t.symbolProgram), timeStamp, ret);
  return ret;
}

void TTavikXyTime::DoChangeMenuRange() {
  if (OnChangeMenuRange) OnChangeMenuRange(*this);
}

void TTavikXyTime::EndUpdate(bool redrawGrid) {
  if (!LeaveUpdate()) return;
  DrawXLabels();
  DrawYLabels();
  Draw(redrawGrid);
}

double TTavikXyTime::PointX(int trace, int32_t i) const {
  const XyTrace& t = Trace(trace);
  return i >= 0 && i < t.Count() ? t.dataX[size_t(i)] : 0.0;
}

double TTavikXyTime::PointY(int trace, int32_t i) const {
  const XyTrace& t = Trace(trace);
  return i >= 0 && i < t.Count() ? t.dataY[size_t(i)] : 0.0;
}

// --- transforms -----------------------------------------------------------------

int32_t TTavikXyTime::TToTnFree(int trace, double t) const {
  const XyTrace& tr = Trace(trace);
  if (tr.tScale == 0) return 0;
  if (markerOperationXY_) return XYToTn(trace, t, 0);
  const double v = (t - tr.tStart) * tr.tNum / tr.tScale;
  if (std::isnan(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -kTnLimit, kTnLimit)));
}

int32_t TTavikXyTime::TToTn(int trace, double t) const {
  const XyTrace& tr = Trace(trace);
  if (tr.tNum <= 0) return 0;
  return Limit(TToTnFree(trace, t), 0, tr.tNum - 1);
}

double TTavikXyTime::TnToT(int trace, int32_t n) const {
  const XyTrace& tr = Trace(trace);
  if (tr.tNum <= 0) return tr.tStart;
  if (markerOperationXY_) return PointX(trace, Limit(n, 0, tr.tNum - 1));
  return tr.tScale / tr.tNum * n + tr.tStart;
}

void TTavikXyTime::XWindow(double& left, double& span) const {
  const double w = PlotWidth(), h = PlotHeight(), s = view_.areaXScale;
  if (square_ && h < w) {
    span = w * s / h;
    left = s / 2 + view_.areaXStart - (s / 2) * w / h;
  } else {
    span = s;
    left = view_.areaXStart;
  }
}

void TTavikXyTime::YWindow(double& bottom, double& span) const {
  const double w = PlotWidth(), h = PlotHeight(), s = view_.areaYScale;
  if (square_ && w < h) {
    span = h * s / w;
    bottom = s / 2 + view_.areaYStart - (s / 2) * h / w;
  } else {
    span = s;
    bottom = view_.areaYStart;
  }
}

int32_t TTavikXyTime::XToXpFree(double x) const {
  if (view_.areaXScale == 0) return 0;
  double left = 0, span = 0;
  XWindow(left, span);
  return FloorToInt((x - left) * PlotWidth() / span);
}

int32_t TTavikXyTime::XToXp(double x) const {
  const int w = PlotWidth();
  return Limit(XToXpFree(x), -w, 2 * w - 1);
}

int32_t TTavikXyTime::XToXpClip(double x) const { return Limit(XToXpFree(x), 0, PlotWidth() - 1); }

int32_t TTavikXyTime::YToYpFree(double y) const {
  if (view_.areaYScale == 0) return 0;
  double bottom = 0, span = 0;
  YWindow(bottom, span);
  const double f = std::floor((y - bottom) * PlotHeight() / span);
  if (!(f >= -2147483647.0 && f <= 2147483647.0)) return 0;
  return int32_t(int64_t(PlotHeight()) - int64_t(f) - 1);
}

int32_t TTavikXyTime::YToYp(double y) const {
  const int h = PlotHeight();
  return Limit(YToYpFree(y), -h, 2 * h - 1);
}

int32_t TTavikXyTime::YToYpClip(double y) const { return Limit(YToYpFree(y), 0, PlotHeight() - 1); }

double TTavikXyTime::XpToX(int32_t p) const {
  const int w = PlotWidth();
  return w == 0 ? 0 : p * view_.areaXScale / w + view_.areaXStart;
}

double TTavikXyTime::YpToY(int32_t p) const {
  const int h = PlotHeight();
  return h == 0 ? 0 : (h - p - 1) * view_.areaYScale / h + view_.areaYStart;
}

int32_t TTavikXyTime::XYToTn(int trace, double x, double y) const {
  const XyTrace& t = Trace(trace);
  const int32_t n = t.Count();
  if (t.tNum <= 0 || n <= 1) return 0;
  if (markerOperationXY_) {
    const double* data = t.dataX.data();
    int32_t i = int32_t(std::lower_bound(data, data + n, x) - data);
    i = Limit(i, 1, n - 1);
    return std::fabs(data[i - 1] - x) <= std::fabs(data[i] - x) ? i - 1 : i;
  }
  const int64_t px = XToXp(x), py = YToYp(y);
  int32_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (int32_t i = 0; i < n; ++i) {
    const int64_t dx = XToXp(t.dataX[size_t(i)]) - px, dy = YToYp(t.dataY[size_t(i)]) - py;
    const int64_t d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace tavik::graphs
