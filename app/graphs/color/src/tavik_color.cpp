// TTavikColor: construction, plot layout, Z transforms, the header protocol
// and the life-cycle operations.

#include "graphs/tavik_color.h"

#include <algorithm>
#include <cmath>

#include "graphs/graph_formats.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

using ui::Align;

constexpr int kMarkerPanelHeight = 45;
constexpr int kColorBarLeft = 24;
constexpr int kColorBarWidth = 25;
int32_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return int32_t(q);
}

}  // namespace

TTavikColor::TTavikColor(QWidget* parent) : TTavikGraph(parent) {
  subFrames_.assign(1, {0, 0});
  BuildControls();
  TakeSnapshot();
  RebuildPalette();
  ApplyDefaults();
}

TTavikColor::~TTavikColor() = default;

ui::TLabel* TTavikColor::Label(std::string_view name) const { return labels_.Label(name); }
std::string TTavikColor::LabelText(std::string_view name) const { return labels_.Text(name); }

void TTavikColor::BuildControls() {
  SetBevelOuter(ui::BevelCut::None);
  SetCaption("");
  panelMarker_ = MakeGraphPanel(this, Align::Top, kMarkerPanelHeight);
  readout_.Build(panelMarker_, labels_, {"X", "Y", "Z"});
  panelMarker_->OnResize = [this] { LayoutMarkerPanel(); };
  panelX_ = MakeGraphPanel(this, Align::Bottom, kXLabelsHeight);
  labels_.Add(panelX_, "LabelXL", false);
  labels_.Add(panelX_, "LabelXR", false);
  panelZ_ = MakeGraphPanel(this, Align::Left, kSideLabelsWidth);
  for (const char* name : {"LabelZT", "LabelZTU", "LabelZB", "LabelZBU"}) labels_.Add(panelZ_, name, true);
  panelColorBar_ = MakeGraphPanel(panelZ_, Align::None, 0);
  panelColorBar_->SetBounds(0, 0, kSideLabelsWidth, panelZ_->Height());
  for (const char* name : {"LabelYT", "LabelYTU", "LabelYB", "LabelYBU"})
    labels_.Add(panelColorBar_, name, true);
  paintBoxColorBar_ = new ui::TPaintBox(panelColorBar_);
  paintBoxColorBar_->SetColor(ui::clBlack);
  panelGraph_ = MakeGraphPanel(this, Align::Client, 0);
  MakePlot(panelGraph_, paintBoxGraph_, shapeGraph_);
  paintBoxGraph_->installEventFilter(this);
  paintBoxTrigger_ = new ui::TPaintBox(panelGraph_);
  panelGraph_->OnResize = [this] { LayoutGraphPanel(); };
  paintBoxGraph_->OnPaint = [this] {
    painting_ = true;
    DrawMarker();
    painting_ = false;
  };
  panelZ_->OnResize = [this] { LayoutZPanel(); };
  panelColorBar_->OnResize = [this] { LayoutColorBarPanel(); };
  panelX_->OnResize = [this] { LayoutXPanel(); };
}

void TTavikColor::LayoutZPanel() {
  const int h = LineHeight(*Label("LabelZT")), w = panelZ_->Width(), ph = panelZ_->Height();
  Label("LabelZT")->SetBounds(0, -1, w, h);
  Label("LabelZTU")->SetBounds(0, -1 + kLabelStep, w, h);
  Label("LabelZBU")->SetBounds(0, ph - h - 1, w, h);
  Label("LabelZB")->SetBounds(0, ph - h - 1 - kLabelStep, w, h);
  Label("LabelXL")->SetLeft(w + kPlotMargin);
  const int top = Label("LabelZTU")->Top() + h, bottom = Label("LabelZB")->Top();
  panelColorBar_->SetBounds(0, top, w, std::max(0, bottom - top));
  if (bottom - top >= 70)
    panelColorBar_->Show();
  else
    panelColorBar_->Hide();
}

void TTavikColor::LayoutColorBarPanel() {
  const int h = LineHeight(*Label("LabelYT")), w = panelColorBar_->Width(), ph = panelColorBar_->Height();
  Label("LabelYT")->SetBounds(0, -2, w, h);
  Label("LabelYTU")->SetBounds(0, -2 + kLabelStep, w, h);
  Label("LabelYBU")->SetBounds(0, ph - h, w, h);
  Label("LabelYB")->SetBounds(0, ph - h - kLabelStep, w, h);
  const int top = Label("LabelYTU")->Top() + h, bottom = Label("LabelYB")->Top();
  // Without room between the labels only the labels show.
  const bool room = bottom - top >= 10;
  paintBoxColorBar_->SetVisible(room);
  if (!room) return;
  paintBoxColorBar_->SetBounds(kColorBarLeft, top, kColorBarWidth, bottom - top);
  barBitmap_ = QImage(kColorBarWidth, bottom - top, QImage::Format_Indexed8);
  barBitmap_.fill(kBackgroundIndex);
  barShowBitmap_ = QImage(kColorBarWidth, bottom - top, QImage::Format_RGB32);
  DrawYLabels();
}

void TTavikColor::LayoutXPanel() { LayoutXLabels(labels_, *panelX_); }

int TTavikColor::PlotWidth() const { return std::clamp(paintBoxGraph_->Width(), 0, kMaxPlotColumns); }
int TTavikColor::PlotHeight() const { return std::max(0, paintBoxGraph_->Height()); }

void TTavikColor::LayoutGraphPanel() {
  const int height = std::max(0, panelGraph_->Height() - 2);
  paintBoxTrigger_->SetBounds(2, 1, 2, height);
  triggerBitmap_ = QImage(2, height, QImage::Format_RGB32);
  triggerBitmap_.fill(StripColor());
  const int width = std::clamp(panelGraph_->Width() - 2 * kPlotMargin, 0, kMaxPlotColumns);
  PlacePlot(*paintBoxGraph_, *shapeGraph_, width, height);
  WriteMenuRange("Scale:ZSize", kRangeMag, ZSizeOf(1), ZSizeOf(1024));
  imageBitmap_ = QImage(width, height, QImage::Format_Indexed8);
  imageBitmap_.fill(kBackgroundIndex);
  showBitmap_ = QImage(width, height, QImage::Format_RGB32);
  showBitmap_.fill(ownPalette_[kBackgroundIndex]);
  showCanvas_.SetImage(&showBitmap_);
  marked_.Clear();
  SetMenuEntry("PixelWidth", "");
  SetMenuEntry("PixelHeight", "");
  rereadForced_ = true;
  Change();
  ReasonScope reason(*this, REASON_RESIZE);
  Draw();
}

// --- Z transforms ---------------------------------------------------------

int32_t TTavikColor::TopRow() const {
  const int h = PlotHeight();
  if (zGap_ <= 0) return 0;
  return std::max(0, (h + zGap_ - 1) / zGap_ - 1);
}

int32_t TTavikColor::ZnToZp(int32_t z) const {
  if (view_.zScale == 0) return 0;
  return view_.zStart / view_.zScale - z / view_.zScale;
}

int32_t TTavikColor::ZnToZpClip(int32_t z) const { return std::clamp(ZnToZp(z), 0, TopRow()); }

int32_t TTavikColor::ZpToZn(int32_t r) const {
  if (view_.zScale == 0) return 0;
  int64_t z = int64_t(view_.zStart) - int64_t(r) * view_.zScale;
  return int32_t(std::clamp<int64_t>(z, INT32_MIN, INT32_MAX));
}

int32_t TTavikColor::ZnToZpOld(int32_t z) const {
  if (snapshot_.zScale == 0) return 0;
  return snapshot_.zStart / snapshot_.zScale - z / snapshot_.zScale;
}

int32_t TTavikColor::ZSizeOf(int32_t zScale) const {
  return int32_t(std::clamp<int64_t>(int64_t(zScale) * TopRow(), INT32_MIN, INT32_MAX));
}

// --- header ---------------------------------------------------------------

PlotCoordinates TTavikColor::Coords() const {
  PlotCoordinates c;
  c.xNum = header_.xNum;
  c.xScale = header_.xScale;
  c.xStart = header_.xStart;
  c.areaFirst = view_.areaFirst;
  c.areaCount = view_.areaCount;
  c.areaYScale = view_.areaYScale;
  c.areaYStart = view_.areaYStart;
  c.width = PlotWidth();
  c.height = PlotHeight();
  return c;
}

PlotCoordinates TTavikColor::SnapshotCoords() const {
  PlotCoordinates c = Coords();
  c.areaFirst = snapshot_.areaFirst;
  c.areaCount = snapshot_.areaCount;
  return c;
}

double TTavikColor::AreaSpanXScale() const {
  return header_.xScale == 0 ? view_.areaXScale
                             : view_.areaXScale * header_.spanXScale / header_.xScale;
}

void TTavikColor::ClearHeader() {
  header_ = ColorHeader{};
  for (const char* key : {"XNum", "MultiFrames", "XStart", "XScale", "XDiv", "YStart", "YScale", "ZNum"})
    headerCache_.Forget(key);
}

void TTavikColor::ComputeXExtent() { ApplyXExtent(header_, span_); }

void TTavikColor::BuildPointColumns() {
  if (header_.xNum <= 0) return;
  PlotCoordinates c = Coords();
  BuildColumnTable(c, points_);
  // The sub-frames' column ranges.
  std::vector<FrameColumns> frames(size_t(header_.multiFrames));
  int32_t frameLength = span_ ? header_.frameXNum - 1 : header_.frameXNum;
  BuildFrameTable(frameLength, span_, points_, c.width, frames);
  subFrames_.assign(frames.size(), {0, 0});
  for (size_t i = 0; i < frames.size(); ++i)
    subFrames_[i] = {frames[i].firstColumn, frames[i].lastColumn};
  if (subFrames_.empty()) subFrames_.assign(1, {0, 0});
}

void TTavikColor::ReadXGroup() {
  ReadTraceXHeader(header_);
  snapshot_.areaCount = 0;
  ComputeXExtent();
  BuildPointColumns();
}

void TTavikColor::ReadYGroup() {
  ReadTraceYHeader(1, header_, false);
  snapshot_.areaYScale = 0;
}

void TTavikColor::ApplyXRanges(bool changeX) {
  const ColorHeader& h = header_;
  double d = static_cast<double>(SpanDecade(h.multiFrames));
  if (changeX) {
    WriteMenuRange("Scale:XScale", kRangeMag, h.spanXScale / std::ldexp(1.0, XScaleZoomExponent(h.xNum)),
                   h.spanXScale);
    SetMenuEntry("Scale:XScale:_Unit_", h.xMiddleUnit.empty() ? h.xUnit : h.xMiddleUnit);
  }
  WriteMenuRangeStep("Scale:XStart", kRangeEng, h.xStart, h.xStart + h.spanXScale,
                     h.xScale / h.xNum, d * h.spanXScale);
  if (changeX) SetMenuEntry("Scale:XStart:_Unit_", h.xUnit);
  for (const char* key : {"Marker1:X", "Marker2:X"})
    WriteMenuRangeStep(key, kRangeEng, h.xStart, h.xStart + h.xScale * (h.xNum - 1) / h.xNum,
                       h.xScale / h.xNum, d * h.spanXScale);
  if (changeX) SetMenuEntry("Marker1:X:_Unit_", h.xUnit);
  double extent = h.spanXScale, start = h.xStart;
  if (view_.areaXScaleRatio != 0) {
    extent = view_.areaXScaleRatio * h.spanXScale;
    start = h.spanXScale * view_.areaXStartRatio + h.xStart;
  }
  if (changeX)
    SetMenuValue("Scale:XScale", FloatToEng(extent));
  else
    WriteXStepDefaults();
  SetMenuValue("Scale:XStart", FloatToEng(start));
}

void TTavikColor::ApplyYRanges(bool changeY) {
  const ColorHeader& h = header_;
  double d = static_cast<double>(SpanDecade(h.yScale));
  if (changeY) {
    WriteMenuRange("Scale:YScale", kRangeStp, h.yScale / 10, 2 * h.yScale);
    SetMenuEntry("Scale:YScale:_Unit_", h.yMiddleUnit.empty() ? h.yUnit : h.yMiddleUnit);
  }
  const std::tuple<const char*, double, double> bands[] = {
      {"Scale:YStart", -1, 1}, {"Scale:YCenter", -0.5, 1.5}, {"Scale:YStop", 0, 2}};
  for (const auto& [key, low, high] : bands) {
    WriteMenuRangeStep(key, kRangeEng, h.yStart + low * h.yScale, h.yStart + high * h.yScale,
                       d * 1e-9, d);
    if (changeY) SetMenuEntry(std::string(key) + ":_Unit_", h.yUnit);
  }
  WriteMenuRange("Marker:DeltaY", kRangeEng, h.yStart - h.yScale, h.yStart + 2 * h.yScale);
  double extent = h.yScale, start = h.yStart;
  if (view_.areaYScaleRatio != 0) {
    extent = view_.areaYScaleRatio * h.yScale;
    start = h.yScale * view_.areaYStartRatio + h.yStart;
  }
  if (changeY)
    SetMenuValue("Scale:YScale", FloatToEng(extent));
  else
    WriteYStepDefaults();
  SetMenuValue("Scale:YStart", FloatToEng(start));
}

void TTavikColor::WriteZRanges(int32_t zNum, bool withDelta) {
  int32_t frames = zNum <= 0 ? 0 : FloorDiv(int64_t(zNum) + header_.multiFrames - 1, header_.multiFrames);
  int32_t low = frames == 0 ? 0 : 1 - frames;
  for (const char* key : {"Scale:ZStart", "Marker1:Z", "Marker2:Z"})
    WriteMenuRange(key, kRangeInt, low, 0);
  if (withDelta) WriteMenuRange("Marker:DeltaZ", kRangeInt, low, 0);
}

void TTavikColor::ApplyZRanges() {
  WriteMenuRange("Scale:ZScale", kRangeMag, 1, 1024);
  WriteMenuRange("Scale:ZSize", kRangeMag, ZSizeOf(1), ZSizeOf(1024));
  WriteZRanges(header_.zNum, false);
  for (const char* key : {"Scale:ZScale", "Scale:ZSize", "Scale:ZStart", "Marker1:Z"})
    SetMenuEntry(std::string(key) + ":_Unit_", header_.zUnit);
  const bool retained = view_.zScaleRetain != 0;
  SetMenuValue("Scale:ZScale", std::to_string(retained ? view_.zScaleRetain : 1));
  SetMenuValue("Scale:ZStart", std::to_string(retained ? view_.zStartRetain : 0));
}

int32_t TTavikColor::HeaderMultiAddr() {
  return header_.multiFrames == 1 ? 0 : StrToIntDef(ReadHeader(1, "MultiAddr"), 0);
}

void TTavikColor::WriteXStepDefaults() {
  if (header_.xNum <= 0) return;
  double s = std::max(header_.xScale / header_.xNum, AreaSpanXScale() * 0.001);
  std::string text = FloatToEng(s);
  for (const char* key : {"Scale:XStart:_Step_", "Scale:XStart:_Scroll_", "Marker1:X:_Step_",
                          "Marker1:X:_Scroll_"})
    SetMenuEntry(key, text);
}

void TTavikColor::WriteYStepDefaults() {
  std::string text = FloatToEng(view_.areaYScale * 0.001);
  for (const char* key : {"Scale:YStart", "Scale:YCenter", "Scale:YStop"}) {
    SetMenuEntry(std::string(key) + ":_Step_", text);
    SetMenuEntry(std::string(key) + ":_Scroll_", text);
  }
}

void TTavikColor::WriteZStepDefaults() {
  std::string text = std::to_string(view_.zScale);
  for (const char* key : {"Scale:ZStart:_Step_", "Scale:ZStart:_Scroll_", "Marker1:Z:_Step_",
                          "Marker1:Z:_Scroll_"})
    SetMenuEntry(key, text);
}

void TTavikColor::Change() {
  ColorHeader& h = header_;
  settling_ = false;
  const HeaderCache& cache = headerCache_;
  const TraceXChange xChange = TraceXDiffers(h);
  const bool xStartChanged = xChange.start, xChanged = xChange.group;
  if (rereadForced_ || xStartChanged || xChanged) {
    settling_ = true;
    KeepTraceXTexts();
    h.frameXNum = StrToIntDef(cache.Get("XNum"), 0);
    int32_t multiFrames = std::max(1, StrToIntDef(cache.Get("MultiFrames"), 1));
    bool tooLarge = multiFrames > kMaxMultiFrames ||
                    int64_t(std::max(h.frameXNum, 0)) * multiFrames > kMaxXNum;
    if (h.frameXNum <= 0 || tooLarge || (span_ && h.frameXNum < 2)) {
      settling_ = false;
      FillHeaderRanges(settings_);
      UpdateMenu();
      return;
    }
    ReadXGroup();
  }

  bool yStartChanged = HeaderDiffers(1, "YStart", cache.Get("YStart"));
  bool yChanged = GroupDiffers(1, {{"YScale", &cache.Get("YScale")}, {"YUnit", &h.yUnit},
                                   {"YMiddleUnit", &h.yMiddleUnit}});
  if (yStartChanged || yChanged) {
    settling_ = true;
    ReadYGroup();
  }

  std::string text = ReadHeader(1, "ZNum");
  bool zChanged = text != cache.Get("ZNum");
  if (zChanged) {
    settling_ = true;
    headerCache_.Set("ZNum", text);
    h.zNum = StrToIntDef(text, 0);
    h.zUnit = ReadHeader(1, "ZUnit");
    snapshot_.zScale = 0;
  }
  h.blockSize = StrToIntDef(ReadHeader(1, "BlockSize"), 1);

  bool changeX = xChanged, changeY = yChanged, changeZ = zChanged;
  if (OnChangeHeader) OnChangeHeader(*this, changeX, changeY, changeZ);
  if (changeX || changeY || changeZ) settling_ = true;
  if (changeX) DoChangeBufferSize();

  if ((xStartChanged || changeX) && h.xNum > 0) {
    h.multiAddr = HeaderMultiAddr();
    RefreshTimeStamps();
    ApplyXRanges(changeX);
    ReplaceMarkers();
  }
  if (yStartChanged || changeY) ApplyYRanges(changeY);
  if (changeZ) {
    ApplyZRanges();
    ClampMarkerFrames();
  }
  if (settling_) {
    DoChangeMenuRange();
    settling_ = false;
    if (rereadForced_ || xStartChanged || changeX || yStartChanged || changeY) ForgetLastDrawn();
    DrawXLabels();
    DrawYLabels();
    DrawZLabels();
    UpdateMenu();
  }
  rereadForced_ = false;
  if (OnChange) OnChange(*this);
}

void TTavikColor::DoChangeBufferSize() {
  if (OnChangeBufferSize) OnChangeBufferSize(*this);
}

void TTavikColor::DoChangeMenuRange() {
  if (OnChangeMenuRange) OnChangeMenuRange(*this);
}

int TTavikColor::DoGetPointsWithMask(PointFetch& fetch, double& timeStamp) {
  return FetchPoints(*this, OnGetPointsWithMask, OnGetPoints, fetch, timeStamp);
}

void TTavikColor::DoGetMinMax(int z, int n0, int n1, int& nMin, int& nMax, double& min, double& max) {
  if (OnGetMinMax) OnGetMinMax(*this, z, n0, n1, nMin, nMax, min, max);
}

// --- life cycle -----------------------------------------------------------

void TTavikColor::ForgetLastDrawn() {
  lastMultiAddr_ = -1;
  lastUpdatePosition_ = -1;
}

void TTavikColor::Open() {
  headerCache_.Forget("XNum");
  headerCache_.Forget("ZNum");
  if (!holdYScale_) headerCache_.Forget("YScale");
  Change();
  if (header_.xNum == 0) {
    DrawXLabels();
    DrawYLabels();
    DrawZLabels();
  }
  ForgetLastDrawn();
  ReasonScope reason(*this, REASON_OPEN);
  Draw();
}

void TTavikColor::Start() {
  Change();
  if (header_.xNum <= 0) return;
  FillImages();
  ShowAll();
  ShowTrigger();
  ForgetLastDrawn();
  if (!BlockLinesVisible()) FireBlockWarning(kBlockWarning);
}

void TTavikColor::Stop() {
  Change();
  TakeSnapshot();
}

void TTavikColor::Release() { ForgetLastDrawn(); }

void TTavikColor::EndUpdate() {
  if (!LeaveUpdate()) return;
  DrawXLabels();
  DrawYLabels();
  DrawZLabels();
  ReasonScope reason(*this, REASON_ENDUPDATE);
  Draw();
}

// --- properties -------------------------------------------------------------

std::vector<std::pair<const char*, TTavikColor::PropertyValue>> TTavikColor::Properties() const {
  const int a = activeMarker_ == 1 || activeMarker_ == 2 ? activeMarker_ : 0;
  const ColorHeader& h = header_;
  return {
      {"FrameXNum", h.frameXNum},
      {"XNum", h.xNum},
      {"MultiFrames", h.multiFrames},
      {"MultiAddr", h.multiAddr},
      {"PartialUpdate", h.partialUpdate},
      {"UpdatePosition", h.updatePosition},
      {"FrameXScale", h.frameXScale},
      {"XScale", h.xScale},
      {"SpanXScale", h.spanXScale},
      {"XStart", h.xStart},
      {"XDiv", h.xDiv},
      {"YScale", h.yScale},
      {"YStart", h.yStart},
      {"ZNum", h.zNum},
      {"XLeftLabel", h.xLeftLabel},
      {"XRightLabel", h.xRightLabel},
      {"XUnit", h.xUnit},
      {"XMiddleUnit", h.xMiddleUnit},
      {"YUnit", h.yUnit},
      {"YMiddleUnit", h.yMiddleUnit},
      {"ZUnit", h.zUnit},
      {"XFormat", h.xFormat},
      {"YFormat", h.yFormat},
      {"YShortFormat", h.yShortFormat},
      {"AreaXScale", view_.areaXScale},
      {"AreaSpanXScale", AreaSpanXScale()},
      {"AreaXStart", view_.areaXStart},
      {"AreaXScaleRatio", view_.areaXScaleRatio},
      {"AreaXStartRatio", view_.areaXStartRatio},
      {"AreaYScale", view_.areaYScale},
      {"AreaYStart", view_.areaYStart},
      {"AreaYScaleRatio", view_.areaYScaleRatio},
      {"AreaYStartRatio", view_.areaYStartRatio},
      {"ZGap", zGap_},
      {"ActiveMarker", a},
      {"MarkerPosX", int32_t(a ? GetMarkerPos(a).x() : 0)},
      {"MarkerPosX1", int32_t(markerPos_[0].x())},
      {"MarkerPosX2", int32_t(markerPos_[1].x())},
      {"MarkerPosY", int32_t(a ? GetMarkerPos(a).y() : 0)},
      {"MarkerPosY1", int32_t(markerPos_[0].y())},
      {"MarkerPosY2", int32_t(markerPos_[1].y())},
      {"DeltaPosX", int32_t(deltaPos_.x())},
      {"DeltaPosY", int32_t(deltaPos_.y())},
      {"MarkerX", GetMarkerX(a)},
      {"MarkerX1", GetMarkerX(1)},
      {"MarkerX2", GetMarkerX(2)},
      {"DeltaX", deltaX_},
      {"MarkerY", GetMarkerY(a)},
      {"MarkerY1", GetMarkerY(1)},
      {"MarkerY2", GetMarkerY(2)},
      {"DeltaY", deltaY_},
      {"MarkerZ", GetMarkerZ(a)},
      {"MarkerZ1", GetMarkerZ(1)},
      {"MarkerZ2", GetMarkerZ(2)},
      {"DeltaZ", deltaZ_},
      {"MarkerT", GetMarkerT(a)},
      {"MarkerT1", GetMarkerT(1)},
      {"MarkerT2", GetMarkerT(2)},
      {"DeltaT", deltaT_},
      {"BackgroundColor", std::string(whiteBackground_ ? "White" : "Black")},
      {"ErrorCode", ErrorCode()},
      {"Reason", GetReason()},
      {"MarkerWidth", kMarkSize},
      {"MarkerHeight", kMarkSize},
      {"DeltaWidth", kMarkSize},
      {"DeltaHeight", kMarkSize},
  };
}

}  // namespace tavik::graphs
