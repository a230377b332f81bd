// TTavikWave: construction, sub-controls and their layout, readable properties.

#include "graphs/tavik_wave.h"

#include <algorithm>

#include "graphs/graph_colors.h"
#include "graphs/pixel_copy.h"
#include "tavik/text_helpers.h"
#include "widgets/app_palette.h"

namespace tavik::graphs {
namespace {

using ui::Align;

constexpr int kMarkerPanelHeight = 30;

}  // namespace

ui::TLabel* TTavikWave::Label(std::string_view name) const { return labels_.Label(name); }
std::string TTavikWave::LabelText(std::string_view name) const { return labels_.Text(name); }

TTavikWave::TTavikWave(QWidget* parent)
    : TTavikGraph(parent),
      frames_(1),
      luxWords_(kLuxWords),
      gridCanvas_(&gridImage_),
      workCanvas_(&workImage_),
      outputCanvas_(&outputImage_),
      triggerCanvas_(&triggerImage_) {
  SetCaption("");
  lux_.Image().setColorTable(ui::CreateAppPalette().ColorTable());
  for (TraceBuffers& trace : traces_) trace.polyline.reserve(kPolylinePointsPerColumn * kBufferColumns);
  BuildControls();
  BindMarkedPoints();
  BindMouse();
  TakeSnapshot();
  ApplyDefaults();
  panelGraph_->OnResize = [this] { LayoutGraphPanel(); };
  panelY_->OnResize = [this] { LayoutYPanel(); };
  panelYM_->OnResize = [this] { LayoutYMiddlePanel(); };
  panelX_->OnResize = [this] { LayoutXPanel(); };
  panelTrigger_->OnResize = [this] { LayoutTriggerPanel(); };
  panelMarker_->OnResize = [this] { LayoutMarkerPanel(); };
  // The output bitmap onto the plot, only as much of it as is painted.
  paintBoxGraph_->OnPaint = [this] {
    if (QImage* shown = paintBoxGraph_->Canvas().Image()) CopyPixels(*shown, outputImage_, paintBoxGraph_->PaintArea());
  };
  paintBoxTrigger_->OnPaint = [this] { paintBoxTrigger_->Canvas().Draw(0, 0, triggerImage_); };
}

TTavikWave::~TTavikWave() = default;

void TTavikWave::Invalidate() {
  paintBoxGraph_->Refresh();
  paintBoxTrigger_->Refresh();
  update();
}

void TTavikWave::BuildControls() {
  panelMarker_ = MakeGraphPanel(this, Align::Top, kMarkerPanelHeight);
  readout_.Build(panelMarker_, labels_, {"X", "Y"});
  panelTriggerX_ = MakeGraphPanel(this, Align::Bottom, kTriggerAreaLow);
  const TriggerStrip trigger = MakeTriggerStrip(panelTriggerX_, labels_);
  panelTrigger_ = trigger.panel;
  shapeTrigger_ = trigger.frame;
  paintBoxTrigger_ = trigger.box;
  panelX_ = MakeGraphPanel(panelTriggerX_, Align::Client, 0);
  labels_.Add(panelX_, "LabelXL");
  labels_.Add(panelX_, "LabelXR");
  const YLabelPanels y = MakeYLabelPanels(this, labels_);
  panelY_ = y.side;
  panelYM_ = y.middle;
  panelGraph_ = MakeGraphPanel(this, Align::Client, 0);
  MakePlot(panelGraph_, paintBoxGraph_, shapeGraph_);
  paintBoxGraph_->installEventFilter(this);
}

int TTavikWave::PlotWidth() const { return std::clamp(paintBoxGraph_->Width(), 0, kMaxPlotColumns); }
int TTavikWave::PlotHeight() const { return std::max(0, paintBoxGraph_->Height()); }

void TTavikWave::ResizeBitmaps() {
  QSize plot(PlotWidth(), PlotHeight());
  const BackgroundScheme& scheme = SchemeOfBackground(backgroundColor_);
  for (auto [image, canvas] : {std::pair{&gridImage_, &gridCanvas_}, {&workImage_, &workCanvas_},
                               {&outputImage_, &outputCanvas_}}) {
    *image = QImage(plot, QImage::Format_RGB32);
    image->fill(ui::ToQColor(backgroundColor_));
    canvas->SetImage(image);
    canvas->brush.color = backgroundColor_;
    canvas->font.color = scheme.font;
  }
  // New pictures, and the plot shows its old picture at the new size: all
  // of it is to be copied again.
  stale_.Clear();
  stale_.Add(outputImage_.rect());
  triggerImage_ = QImage(paintBoxTrigger_->Width(), paintBoxTrigger_->Height(), QImage::Format_RGB32);
  triggerImage_.fill(ui::ToQColor(backgroundColor_));
  triggerCanvas_.SetImage(&triggerImage_);
  triggerCanvas_.brush.color = backgroundColor_;
  triggerCanvas_.font.color = scheme.font;
  shapeTrigger_->pen.color = scheme.font;
  shapeTrigger_->Refresh();
}

void TTavikWave::LayoutGraphPanel() {
  frameRate_.Reset();
  int width = std::clamp(panelGraph_->Width() - 2 * kPlotMargin, 0, kMaxPlotColumns);
  int height = std::max(0, panelGraph_->Height() - 2);
  PlacePlot(*paintBoxGraph_, *shapeGraph_, width, height);
  LayoutTriggerPanel();
  ResizeBitmaps();
  SetMenuEntry("PixelWidth", "");
  SetMenuEntry("PixelHeight", "");
  rereadForced_ = true;
  Change(false);
  {
    ReasonScope reason(*this, REASON_RESIZE);
    Draw(true);
  }
  DrawColorBar();
}

void TTavikWave::LayoutTriggerPanel() {
  int left = panelY_->Width() + kPlotMargin - 5;
  paintBoxTrigger_->SetBounds(left, 1, PlotWidth() + 10, std::max(0, panelTrigger_->Height() - 2));
  ResizeBitmaps();
  if (luxOn_) DrawColorBar();
}

void TTavikWave::LayoutYPanel() {
  LayoutYLabels(labels_, *panelY_, *panelYM_, Label("LabelMarkerTitle")->Height());
}

void TTavikWave::LayoutYMiddlePanel() {
  LayoutYMiddleLabels(labels_, *panelYM_, Label("LabelMarkerTitle")->Height(), 30);
}

void TTavikWave::LayoutXPanel() { LayoutXLabels(labels_, *panelX_); }

void TTavikWave::LayoutMarkerPanel() { readout_.Layout(kSecondReadoutWidth); }

void TTavikWave::LayoutTriggerArea() {
  bool shown = triggerOn_ || luxOn_;
  panelTriggerX_->SetHeight(shown ? kTriggerAreaHigh : kTriggerAreaLow);
  panelTrigger_->SetVisible(shown);
}

void TTavikWave::PaletteChanged() {
  if (const ui::LogicalPalette* palette = GetPalette())
    lux_.Image().setColorTable(palette->ColorTable());
}

// Readable properties: one row a name.
namespace {

struct PropertyRow {
  const char* name;
  PropertyValue (*read)(const WaveHeader&, const WaveView&, const TTavikWave&);
};

using H = const WaveHeader&;
using V = const WaveView&;
using W = const TTavikWave&;

double WithT(H h, double x) { return SameText(h.xUnit, "s") ? x + h.t : x; }

// read(active marker), or none while no marker is active.
template <class Value, class Read>
Value ActiveOr(W w, Value none, Read read) {
  const int active = w.ActiveMarker();
  return active == 1 || active == 2 ? Value(read(active)) : none;
}

const PropertyRow kProperties[] = {
    {"FrameXNum", [](H h, V, W) -> PropertyValue { return h.frameXNum; }},
    {"XNum", [](H h, V, W) -> PropertyValue { return h.xNum; }},
    {"MultiFrames", [](H h, V, W) -> PropertyValue { return h.multiFrames; }},
    {"MultiAddr", [](H h, V, W) -> PropertyValue { return h.multiAddr; }},
    {"PartialUpdate", [](H h, V, W) -> PropertyValue { return h.partialUpdate; }},
    {"UpdatePosition", [](H h, V, W) -> PropertyValue { return h.updatePosition; }},
    {"FrameXScale", [](H h, V, W) -> PropertyValue { return h.frameXScale; }},
    {"XScale", [](H h, V, W) -> PropertyValue { return h.xScale; }},
    {"SpanXScale", [](H h, V, W) -> PropertyValue { return h.spanXScale; }},
    {"XStart", [](H h, V, W) -> PropertyValue { return WithT(h, h.xStart); }},
    {"XDiv", [](H h, V, W) -> PropertyValue { return h.xDiv; }},
    {"XShift", [](H h, V, W) -> PropertyValue { return h.xShift; }},
    {"YScale", [](H h, V, W) -> PropertyValue { return h.yScale; }},
    {"YStart", [](H h, V, W) -> PropertyValue { return h.yStart; }},
    {"YDiv", [](H h, V, W) -> PropertyValue { return h.yDiv; }},
    {"ZNum", [](H h, V, W) -> PropertyValue { return h.zNum; }},
    {"ZNum2", [](H h, V, W) -> PropertyValue { return h.zNum2; }},
    {"XLeftLabel", [](H h, V, W) -> PropertyValue { return h.xLeftLabel; }},
    {"XRightLabel", [](H h, V, W) -> PropertyValue { return h.xRightLabel; }},
    {"XUnit", [](H h, V, W) -> PropertyValue { return h.xUnit; }},
    {"XMiddleUnit", [](H h, V, W) -> PropertyValue { return h.xMiddleUnit; }},
    {"YUnit", [](H h, V, W) -> PropertyValue { return h.yUnit; }},
    {"YMiddleUnit", [](H h, V, W) -> PropertyValue { return h.yMiddleUnit; }},
    {"ZUnit", [](H h, V, W) -> PropertyValue { return h.zUnit; }},
    {"XUnit2", [](H h, V, W) -> PropertyValue { return h.xUnit2; }},
    {"XMiddleUnit2", [](H h, V, W) -> PropertyValue { return h.xMiddleUnit2; }},
    {"YUnit2", [](H h, V, W) -> PropertyValue { return h.yUnit2; }},
    {"YMiddleUnit2", [](H h, V, W) -> PropertyValue { return h.yMiddleUnit2; }},
    {"XFormat", [](H h, V, W) -> PropertyValue { return h.xFormat; }},
    {"YFormat", [](H h, V, W) -> PropertyValue { return h.yFormat; }},
    {"YShortFormat", [](H h, V, W) -> PropertyValue { return h.yShortFormat; }},
    {"Z", [](H h, V, W) -> PropertyValue { return h.z; }},
    {"Z2", [](H h, V, W) -> PropertyValue { return h.z2; }},
    {"T", [](H h, V, W) -> PropertyValue { return h.t; }},
    {"AreaXScale", [](H, V v, W) -> PropertyValue { return v.areaXScale; }},
    {"AreaSpanXScale",
     [](H h, V v, W) -> PropertyValue {
       return h.xScale == 0 ? v.areaXScale : v.areaXScale * h.spanXScale / h.xScale;
     }},
    {"AreaXStart", [](H h, V v, W) -> PropertyValue { return WithT(h, v.areaXStart); }},
    {"AreaXScaleRatio", [](H, V v, W) -> PropertyValue { return v.areaXScaleRatio; }},
    {"AreaXStartRatio", [](H, V v, W) -> PropertyValue { return v.areaXStartRatio; }},
    {"AreaYScale", [](H, V v, W) -> PropertyValue { return v.areaYScale; }},
    {"AreaYStart", [](H, V v, W) -> PropertyValue { return v.areaYStart; }},
    {"AreaYScaleRatio", [](H, V v, W) -> PropertyValue { return v.areaYScaleRatio; }},
    {"AreaYStartRatio", [](H, V v, W) -> PropertyValue { return v.areaYStartRatio; }},
    // The active marker's entries are 0 while no marker is active; X values
    // carry the time offset for the unit "s".
    {"ActiveMarker", [](H, V, W w) -> PropertyValue { return w.ActiveMarker(); }},
    {"MarkerPosX", [](H, V, W w) -> PropertyValue { return ActiveOr(w, 0, [&](int n) { return w.MarkerPos(n).x(); }); }},
    {"MarkerPosY", [](H, V, W w) -> PropertyValue { return ActiveOr(w, 0, [&](int n) { return w.MarkerPos(n).y(); }); }},
    {"MarkerPosX1", [](H, V, W w) -> PropertyValue { return w.MarkerPos(1).x(); }},
    {"MarkerPosY1", [](H, V, W w) -> PropertyValue { return w.MarkerPos(1).y(); }},
    {"MarkerPosX2", [](H, V, W w) -> PropertyValue { return w.MarkerPos(2).x(); }},
    {"MarkerPosY2", [](H, V, W w) -> PropertyValue { return w.MarkerPos(2).y(); }},
    {"DeltaPosX", [](H, V, W w) -> PropertyValue { return w.DeltaPos().x(); }},
    {"DeltaPosY", [](H, V, W w) -> PropertyValue { return w.DeltaPos().y(); }},
    {"MarkerX", [](H h, V, W w) -> PropertyValue { return ActiveOr(w, 0.0, [&](int n) { return WithT(h, w.MarkerX(n)); }); }},
    {"MarkerY", [](H, V, W w) -> PropertyValue { return ActiveOr(w, 0.0, [&](int n) { return w.MarkerY(n); }); }},
    {"MarkerX1", [](H h, V, W w) -> PropertyValue { return WithT(h, w.MarkerX(1)); }},
    {"MarkerX2", [](H h, V, W w) -> PropertyValue { return WithT(h, w.MarkerX(2)); }},
    {"MarkerY1", [](H, V, W w) -> PropertyValue { return w.MarkerY(1); }},
    {"MarkerY2", [](H, V, W w) -> PropertyValue { return w.MarkerY(2); }},
    {"DeltaX", [](H h, V, W w) -> PropertyValue { return WithT(h, w.DeltaX()); }},
    {"DeltaY", [](H, V, W w) -> PropertyValue { return w.DeltaY(); }},
    {"Edit", [](H, V, W w) -> PropertyValue { return w.Editing() ? 1 : 0; }},
    {"BackgroundColor",
     [](H, V, W w) -> PropertyValue { return std::string(SchemeOfBackground(w.BackgroundColor()).name); }},
    {"ErrorCode", [](H, V, W w) -> PropertyValue { return w.ErrorCode(); }},
    {"Reason", [](H, V, W w) -> PropertyValue { return w.GetReason(); }},
};



}  // namespace

std::span<const char* const> TTavikWave::PropertyNames() {
  static const std::vector<const char*> names = [] {
    std::vector<const char*> list;
    for (const PropertyRow& row : kProperties) list.push_back(row.name);
    return list;
  }();
  return names;
}

std::optional<PropertyValue> TTavikWave::GetProperty(std::string_view name) const {
  for (const PropertyRow& row : kProperties)
    if (SameText(name, row.name)) return row.read(header_, view_, *this);
  return std::nullopt;
}

}  // namespace tavik::graphs
