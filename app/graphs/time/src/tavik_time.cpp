// TTavikTime: construction, layout, transforms, the header protocol and the
// life-cycle operations.

#include "graphs/tavik_time.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "graphs/graph_colors.h"
#include "graphs/graph_formats.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

using ui::Align;

constexpr int kMarkerPanelHeight = 45;
// (T - TStart) × TNum / TScale is limited to this before rounding.
constexpr double kMaxTimeIndex = 1073741823.0;

// floor(offset × size / extent); nothing when that does not fit 32 bits.
std::optional<int32_t> FloorPixel(double offset, int size, double extent) {
  try {
    return FloorChecked(static_cast<long double>(offset) * size / extent);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

TTavikTime::TTavikTime(QWidget* parent) : TTavikGraph(parent) {
  BuildControls();
  ResizeBitmaps();
  ApplyDefaults();
}

TTavikTime::~TTavikTime() = default;

void TTavikTime::BuildControls() {
  SetCaption("");
  panelMarker_ = MakeGraphPanel(this, Align::Top, kMarkerPanelHeight);
  readout_.Build(panelMarker_, labels_, {"T", "X", "Y"});
  panelX_ = MakeGraphPanel(this, Align::Bottom, kXLabelsHeight);
  labels_.Add(panelX_, "LabelXL");
  labels_.Add(panelX_, "LabelXR");
  const YLabelPanels y = MakeYLabelPanels(this, labels_);
  panelY_ = y.side;
  panelYM_ = y.middle;
  panelYM_->SetBounds(0, 0, panelY_->Width(), panelY_->Height());
  panelGraph_ = MakeGraphPanel(this, Align::Client, 0);
  MakePlot(panelGraph_, paintBoxGraph_, shapeGraph_);
  paintBoxGraph_->installEventFilter(this);
  panelMarker_->OnResize = [this] { LayoutMarkerPanel(); };
  panelX_->OnResize = [this] { LayoutXPanel(); };
  panelY_->OnResize = [this] { LayoutYPanel(); };
  panelYM_->OnResize = [this] { LayoutYMiddlePanel(); };
  panelGraph_->OnResize = [this] { LayoutGraphPanel(); };
}

bool TTavikTime::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBoxGraph_) return false;
  PlotMouseHandlers handlers;
  handlers.down = [this](MouseButton b, bool modifiers, int x, int y) { GraphMouseDown(b, modifiers, x, y); };
  handlers.move = [this](bool leftOnly, int x, int y) { GraphMouseMove(leftOnly, x, y); };
  handlers.up = [](int, int) {};
  handlers.doubleClick = [this] { GraphDblClick(); };
  return RoutePlotMouse(event, handlers);
}

int TTavikTime::PlotWidth() const { return std::max(0, paintBoxGraph_->Width()); }
int TTavikTime::PlotHeight() const { return std::max(0, paintBoxGraph_->Height()); }

void TTavikTime::ResizeBitmaps() {
  const QSize plot(PlotWidth(), PlotHeight());
  const ui::TFont font = paintBoxGraph_->Font();
  for (auto [image, canvas] : {std::pair{&gridImage_, &gridCanvas_}, {&workImage_, &workCanvas_},
                               {&outputImage_, &outputCanvas_}}) {
    *image = QImage(plot, QImage::Format_RGB32);
    image->fill(ui::ToQColor(paintBoxGraph_->Color()));
    canvas->SetImage(image);
    canvas->brush.color = paintBoxGraph_->Color();
    canvas->font = font;
  }
}

void TTavikTime::LayoutGraphPanel() {
  const int width = std::max(0, panelGraph_->Width() - 2 * kPlotMargin);
  const int height = std::max(0, panelGraph_->Height() - 2);
  PlacePlot(*paintBoxGraph_, *shapeGraph_, width, height);
  paintBoxGraph_->SetFontColor(Font().color);
  ResizeBitmaps();
  SetMenuEntry("PixelWidth", "");
  SetMenuEntry("PixelHeight", "");
  headerCache_.Forget("XNum");
  Change(false);
  ReasonScope reason(*this, REASON_RESIZE);
  Draw(true);
}

void TTavikTime::LayoutMarkerPanel() { readout_.Layout(kSecondReadoutWidth); }

void TTavikTime::LayoutXPanel() { LayoutXLabels(labels_, *panelX_); }

void TTavikTime::LayoutYPanel() {
  LayoutYLabels(labels_, *panelY_, *panelYM_, Label("LabelMarkerTitle")->Height());
}

void TTavikTime::LayoutYMiddlePanel() {
  LayoutYMiddleLabels(labels_, *panelYM_, Label("LabelMarkerTitle")->Height(), 45);
}

// --- transforms -------------------------------------------------------------

int32_t TTavikTime::TToTnFree(double t) const {
  if (time_.tScale == 0) return 0;
  const double index = (t - time_.tStart) * time_.tNum / time_.tScale;
  if (!std::isfinite(index)) return 0;
  return RoundHalfEven(std::clamp(index, -kMaxTimeIndex, kMaxTimeIndex));
}

int32_t TTavikTime::TToTn(double t) const {
  int32_t tn = std::min(TToTnFree(t), time_.tNum - 1);
  return std::max(tn, 0);
}

double TTavikTime::TnToT(int32_t tn) const {
  if (time_.tNum == 0) return time_.tStart;
  return time_.tStart + time_.tScale / time_.tNum * tn;
}

int32_t TTavikTime::XToXp(double x) const {
  if (xAxis_.yScale == 0) return 0;
  const int w = PlotWidth(), side = square_ ? std::min(w, PlotHeight()) : w;
  const std::optional<int32_t> f = FloorPixel(x - xAxis_.yStart, side, xAxis_.yScale);
  if (!f) return 0;
  const int64_t p = int64_t(square_ ? (w - side) / 2 : 0) + *f;
  return int32_t(std::clamp<int64_t>(p, -w, 2 * int64_t(w) - 1));
}

int32_t TTavikTime::YToYp(double y) const {
  if (yAxis_.yScale == 0) return 0;
  const int h = PlotHeight(), side = square_ ? std::min(PlotWidth(), h) : h;
  const std::optional<int32_t> f = FloorPixel(y - yAxis_.yStart, side, yAxis_.yScale);
  if (!f) return 0;
  const int64_t p = int64_t(square_ ? (h - side) / 2 : 0) + side - 1 - int64_t(*f);
  return int32_t(std::clamp<int64_t>(p, -h, 2 * int64_t(h) - 1));
}

// --- header -----------------------------------------------------------------

void TTavikTime::ClearHeader() {
  time_ = TimeAxisHeader{};
  xAxis_ = TraceYHeader{};
  yAxis_ = TraceYHeader{};
  xLabelFormat_.clear();
  xLeftLabel_.clear();
  xRightLabel_.clear();
  zNum_ = 0;
  z_ = 0;
  headerCache_.Clear();
}

bool TTavikTime::ReadTimeGroup() {
  const HeaderCache& cache = headerCache_;
  if (!GroupDiffers(1, {{"XNum", &cache.Get("XNum")}, {"MultiFrames", &cache.Get("MultiFrames")},
                        {"XStart", &cache.Get("XStart")}, {"XScale", &cache.Get("XScale")},
                        {"XUnit", &time_.tUnit}}))
    return false;
  for (const char* key : {"XNum", "MultiFrames", "XStart", "XScale"}) headerCache_.Set(key, ReadHeader(1, key));
  time_.tNum = std::max(0, StrToIntDef(cache.Get("XNum"), 0));
  time_.multiFrames = std::max(1, StrToIntDef(cache.Get("MultiFrames"), 1));
  time_.tScale = HeaderFloat(cache.Get("XScale"));
  time_.tStart = HeaderFloat(cache.Get("XStart"));
  return true;
}

bool TTavikTime::ReadXGroup() {
  if (!TraceYDiffers(1, xAxis_, "") && !HeaderDiffers(1, "YLeftLabel", xLeftLabel_) &&
      !HeaderDiffers(1, "YRightLabel", xRightLabel_))
    return false;
  ReadTraceYHeader(1, xAxis_, true);
  const XFormats formats = ValueAxisXFormats(xAxis_.yHeaderFormat, xAxis_.yUnit, xAxis_.yMiddleUnit);
  xAxis_.yFormat = formats.format;
  xLabelFormat_ = formats.labelFormat;
  xLeftLabel_ = ReadHeader(1, "YLeftLabel");
  xRightLabel_ = ReadHeader(1, "YRightLabel");
  return true;
}

bool TTavikTime::ReadYGroup() {
  if (!TraceYDiffers(2, yAxis_, "2")) return false;
  ReadTraceYHeader(2, yAxis_, true, "2");
  return true;
}

bool TTavikTime::ReadZGroup() {
  std::string text = ReadHeader(1, "ZNum");
  if (text == headerCache_.Get("ZNum")) return false;
  headerCache_.Set("ZNum", text);
  zNum_ = StrToIntDef(text, 0);
  zUnit_ = ReadHeader(1, "ZUnit");
  return true;
}

void TTavikTime::ApplyTimeRanges() {
  const TimeAxisHeader& t = time_;
  // A time-axis change forced by OnChangeHeader while there is no axis.
  if (t.tNum == 0 || t.tScale == 0) return;
  const double step = t.tScale / t.tNum;
  for (const char* key : {"Marker1:T", "Marker2:T"})
    WriteMenuRangeStep(key, kRangeEng, t.tStart, t.tStart + t.tScale * (t.tNum - 1) / t.tNum, step, t.tScale);
  SetMenuEntry("Marker1:T:_Unit_", t.tUnit);
  const std::string s = FloatToEng(std::max(t.tScale * 0.001, step));
  for (const char* key : {"Marker1:T:_Step_", "Marker1:T:_Scroll_", "Marker:DeltaT:_Step_", "Marker:DeltaT:_Scroll_"})
    SetMenuEntry(key, s);
  for (int n = 1; n <= 2; ++n) {
    const int32_t i = RoundHalfEven(static_cast<long double>(t.tNum - 1) * markerFraction_[n - 1]);
    SetMenuValue("Link:Marker" + std::to_string(n) + ":T", FloatToEng(TnToT(i)));
  }
}

void TTavikTime::Change(bool redraw) {
  settling_ = false;
  bool changeT = ReadTimeGroup();
  if (changeT) {
    settling_ = true;
    if (time_.tNum == 0 || time_.tScale == 0) {
      settling_ = false;
      FillHeaderRanges(settings_);
      UpdateMenu();
      return;
    }
    time_.tUnit = ReadHeader(1, "XUnit");
    time_.tFormat = DefaultXFormats(ReadHeader(1, "XFormat"), time_.tUnit).format;
  }
  bool changeX = ReadXGroup();
  bool changeY = ReadYGroup();
  bool changeZ = ReadZGroup();
  if (changeX || changeY || changeZ) settling_ = true;
  if (OnChangeHeader) OnChangeHeader(*this, changeT, changeX, changeY, changeZ);
  if (changeT || changeX || changeY || changeZ) settling_ = true;
  if (changeT) {
    DoChangeBufferSize();
    ApplyTimeRanges();
  }
  if (changeX) WriteMenuRange("Marker:DeltaX", kRangeEng, xAxis_.yStart - xAxis_.yScale, xAxis_.yStart + 2 * xAxis_.yScale);
  if (changeY) WriteMenuRange("Marker:DeltaY", kRangeEng, yAxis_.yStart - yAxis_.yScale, yAxis_.yStart + 2 * yAxis_.yScale);
  if (changeZ) {
    WriteMenuRange("Z", kRangeInt, zNum_ > 0 ? 1 - zNum_ : 0, 0);
    SetMenuEntry("Z:_Unit_", zUnit_);
  }
  if (settling_) {
    DoChangeMenuRange();
    settling_ = false;
    DrawXLabels();
    DrawYLabels();
    if (redraw) DrawGrid();
    UpdateMenu();
  }
  if (OnChange) OnChange(*this);
}

void TTavikTime::Open() {
  z_ = 0;
  SetMenuEntry("Z", "0");
  for (const char* key : {"XNum", "YStart", "YStart2", "ZNum"}) headerCache_.Forget(key);
  Change(false);
  if (time_.tNum == 0) {
    DrawXLabels();
    DrawYLabels();
  }
  ReasonScope reason(*this, REASON_OPEN);
  Draw(true);
}

void TTavikTime::Start() {
  z_ = 0;
  SetMenuEntry("Z", "0");
  Change(true);
}

void TTavikTime::Stop() { Change(false); }

void TTavikTime::Roll(bool erase) {
  ReasonScope reason(*this, REASON_ROLL);
  DrawNew(erase);
}

void TTavikTime::Block() {
  ReasonScope reason(*this, REASON_BLOCK);
  zNum_ = StrToIntDef(ReadHeader(1, "ZNum"), 0);
  if (zNum_ > 0) WriteMenuRange("Z", kRangeInt, 1 - zNum_, 0);
}

void TTavikTime::BlockDraw(bool erase) {
  ReasonScope reason(*this, REASON_BLOCK);
  DrawNew(erase);
}

void TTavikTime::EndUpdate(bool erase) {
  if (!LeaveUpdate()) return;
  DrawXLabels();
  DrawYLabels();
  ReasonScope reason(*this, REASON_ENDUPDATE);
  Draw(erase);
}

void TTavikTime::DoChangeBufferSize() {
  if (OnChangeBufferSize) OnChangeBufferSize(*this);
}

void TTavikTime::DoChangeMenuRange() {
  if (OnChangeMenuRange) OnChangeMenuRange(*this);
}

void TTavikTime::DoGetMinMax(int trace, int z, int n0, int n1, int& nMin, int& nMax, double& min, double& max) {
  if (OnGetMinMax) {
    OnGetMinMax(*this, trace, z, n0, n1, nMin, nMax, min, max);
    return;
  }
  nMin = n0;
  nMax = n0;
  min = 0;
  max = 0;
}

double TTavikTime::ValueAt(int trace, int32_t tn) {
  int nMin = tn, nMax = tn;
  double min = 0, max = 0;
  DoGetMinMax(trace, z_, tn, tn, nMin, nMax, min, max);
  return max;
}

// --- properties -------------------------------------------------------------

QPoint TTavikTime::GetMarkerPos(int n) const {
  if (n == 3) return deltaPos_;
  return n >= 1 && n <= 2 ? markerPos_[n - 1] : QPoint();
}

double TTavikTime::GetMarkerT(int n) const { return n == 3 ? deltaT_ : n >= 1 && n <= 2 ? markerT_[n - 1] : 0; }
double TTavikTime::GetMarkerX(int n) const { return n == 3 ? deltaX_ : n >= 1 && n <= 2 ? markerX_[n - 1] : 0; }
double TTavikTime::GetMarkerY(int n) const { return n == 3 ? deltaY_ : n >= 1 && n <= 2 ? markerY_[n - 1] : 0; }

std::vector<std::pair<const char*, TTavikTime::PropertyValue>> TTavikTime::Properties() const {
  const int a = activeMarker_;
  return {
      {"TNum", time_.tNum},
      {"MultiFrames", time_.multiFrames},
      {"TScale", time_.tScale},
      {"TStart", time_.tStart},
      {"XScale", xAxis_.yScale},
      {"XStart", xAxis_.yStart},
      {"XDiv", xAxis_.yDiv},
      {"YScale", yAxis_.yScale},
      {"YStart", yAxis_.yStart},
      {"YDiv", yAxis_.yDiv},
      {"ZNum", zNum_},
      {"XLeftLabel", xLeftLabel_},
      {"XRightLabel", xRightLabel_},
      {"TUnit", time_.tUnit},
      {"XUnit", xAxis_.yUnit},
      {"XMiddleUnit", xAxis_.yMiddleUnit},
      {"YUnit", yAxis_.yUnit},
      {"YMiddleUnit", yAxis_.yMiddleUnit},
      {"ZUnit", zUnit_},
      {"TFormat", time_.tFormat},
      {"XFormat", xAxis_.yFormat},
      {"YFormat", yAxis_.yFormat},
      {"YShortFormat", yAxis_.yShortFormat},
      {"Z", z_},
      {"ActiveMarker", a},
      {"MarkerPosX", int32_t(a == 0 ? 0 : GetMarkerPos(a).x())},
      {"MarkerPosY", int32_t(a == 0 ? 0 : GetMarkerPos(a).y())},
      {"MarkerPosX1", int32_t(markerPos_[0].x())},
      {"MarkerPosY1", int32_t(markerPos_[0].y())},
      {"MarkerPosX2", int32_t(markerPos_[1].x())},
      {"MarkerPosY2", int32_t(markerPos_[1].y())},
      {"DeltaPosX", int32_t(deltaPos_.x())},
      {"DeltaPosY", int32_t(deltaPos_.y())},
      {"MarkerX", GetMarkerX(a)},
      {"MarkerY", GetMarkerY(a)},
      {"MarkerT", GetMarkerT(a)},
      {"MarkerX1", markerX_[0]},
      {"MarkerX2", markerX_[1]},
      {"DeltaX", deltaX_},
      {"MarkerY1", markerY_[0]},
      {"MarkerY2", markerY_[1]},
      {"DeltaY", deltaY_},
      {"MarkerT1", markerT_[0]},
      {"MarkerT2", markerT_[1]},
      {"DeltaT", deltaT_},
      {"BackgroundColor", std::string(scheme_.name)},
      {"ErrorCode", errorCode_},
      {"Reason", GetReason()},
  };
}

bool TTavikTime::GetProperty(std::string_view name, PropertyValue& value) const {
  for (const auto& [key, v] : Properties())
    if (SameText(name, key)) {
      value = v;
      return true;
    }
  return false;
}

}  // namespace tavik::graphs
