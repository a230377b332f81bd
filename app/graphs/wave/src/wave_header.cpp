// TTavikWave: the header protocol and the life-cycle operations.

#include <algorithm>
#include <cmath>

#include "graphs/graph_formats.h"
#include "graphs/tavik_wave.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

int32_t HeaderInt(const std::string& text, int32_t defaultValue) {
  return StrToIntDef(text, defaultValue);
}

}  // namespace

void TTavikWave::ClearHeader() {
  header_ = WaveHeader{};
  for (const char* key : {"XNum", "MultiFrames", "XStart", "XScale", "XDiv", "XShift", "YStart",
                          "YScale", "YDiv", "ZNum", "ZNum2"})
    headerCache_.Forget(key);
}

PlotCoordinates TTavikWave::Coords() const {
  PlotCoordinates c;
  c.xNum = header_.xNum;
  c.xScale = header_.xScale;
  c.xStart = header_.xStart;
  c.t = header_.t;
  c.xInSeconds = SameText(header_.xUnit, "s");
  c.areaFirst = view_.areaFirst;
  c.areaCount = view_.areaCount;
  c.areaYScale = view_.areaYScale;
  c.areaYStart = view_.areaYStart;
  c.width = PlotWidth();
  c.height = PlotHeight();
  c.nearest = luxOn_;
  return c;
}

double TTavikWave::XWithT(double x) const { return SameText(header_.xUnit, "s") ? x + header_.t : x; }

double TTavikWave::AreaSpanXScale() const {
  return header_.xScale == 0 ? view_.areaXScale
                             : view_.areaXScale * header_.spanXScale / header_.xScale;
}

void TTavikWave::ForgetLastDrawn() {
  lastMultiAddr_ = -1;
  lastUpdatePosition_ = -1;
}

void TTavikWave::Release() { ForgetLastDrawn(); }

void TTavikWave::ComputeXExtent() { ApplyXExtent(header_, span_); }

void TTavikWave::BuildPointColumns() {
  if (header_.xNum <= 0) return;
  PlotCoordinates c = Coords();
  BuildColumnTable(c, points_);
  int32_t frameLength = span_ ? header_.frameXNum - 1 : header_.frameXNum;
  BuildFrameTable(frameLength, span_, points_, c.width, frames_);
}

void TTavikWave::FetchTimeStamp() {
  TimestampScope scope(*this);
  TimeStampFetch stamp(header_.xNum, header_.multiFrames * header_.z - header_.multiAddr);
  double timeStamp = 0;
  DoGetPointsWithMask(stamp.fetch, timeStamp);
  header_.t = timeStamp;
}

void TTavikWave::WriteXStepDefaults() {
  if (header_.xNum <= 0) return;
  double s = std::max(header_.xScale / header_.xNum, AreaSpanXScale() * 0.001);
  std::string text = FloatToEng(s);
  for (const char* key : {"Scale:XStart:_Step_", "Scale:XStart:_Scroll_", "Marker1:X:_Step_",
                          "Marker1:X:_Scroll_"})
    SetMenuEntry(key, text);
}

void TTavikWave::WriteYStepDefaults() {
  std::string text = FloatToEng(view_.areaYScale * 0.001);
  for (const char* key : {"Scale:YStart", "Scale:YCenter", "Scale:YStop", "Edit:Y", "Edit:DeltaY"}) {
    SetMenuEntry(std::string(key) + ":_Step_", text);
    SetMenuEntry(std::string(key) + ":_Scroll_", text);
  }
}

void TTavikWave::WriteXRanges(double stepBefore, double markerStepBefore, bool keepSteps) {
  const WaveHeader& h = header_;
  double d = static_cast<double>(SpanDecade(h.multiFrames));
  double o = XWithT(h.xStart + h.xShift);
  WriteMenuRangeStep("Scale:XStart", kRangeEng, o, o + h.spanXScale, h.xScale / h.xNum,
                     d * h.spanXScale);
  for (const char* key : {"Marker1:X", "Marker2:X"})
    WriteMenuRangeStep(key, kRangeEng, o, o + h.xScale * (h.xNum - 1) / h.xNum, h.xScale / h.xNum,
                       d * h.spanXScale);
  if (keepSteps) {
    SetMenuEntry("Scale:XStart:_Step_", FloatToEng(stepBefore));
    SetMenuEntry("Marker1:X:_Step_", FloatToEng(markerStepBefore));
  }
}

void TTavikWave::ApplyXRanges(bool changeX) {
  const WaveHeader& h = header_;
  if (changeX) {
    WriteMenuRange("Scale:XScale", kRangeMag, h.spanXScale / std::ldexp(1.0, XScaleZoomExponent(h.xNum)),
                   h.spanXScale);
    SetMenuEntry("Scale:XScale:_Unit_", h.xMiddleUnit.empty() ? h.xUnit : h.xMiddleUnit);
  }
  WriteXRanges(0, 0, false);
  if (changeX) {
    SetMenuEntry("Scale:XStart:_Unit_", h.xUnit);
    SetMenuEntry("Marker1:X:_Unit_", h.xUnit);
  }
  double extent = h.spanXScale, start = h.xStart;
  if (view_.areaXScaleRatio != 0) {
    extent = view_.areaXScaleRatio * h.spanXScale;
    start = h.spanXScale * view_.areaXStartRatio + h.xStart;
  }
  start += h.xShift;
  if (changeX)
    SetMenuValue("Scale:XScale", FloatToEng(extent));
  else
    WriteXStepDefaults();
  SetMenuValue("Scale:XStart", FloatToEng(XWithT(start)));
}

void TTavikWave::PlaceMarkersAfterChange(bool xStartChanged, bool changeX, bool xShiftChanged,
                                         double oldXShift, double oldDeltaColumn) {
  PlotCoordinates c = Coords();
  auto columnValue = [&](double column) {
    int32_t index = c.width == 0 ? 0
                                 : c.areaFirst + c.ColumnOffset(double(c.areaCount) / c.width * column);
    return FloatToEng(XWithT(c.ZeroXnToX(index)));
  };
  if (xStartChanged || changeX || !xShiftChanged) {
    for (int n = 1; n <= 2; ++n)
      SetMenuValue("Link:Marker" + std::to_string(n) + ":X",
                   columnValue((c.width - 1) * markerFraction_[n - 1]));
    if (xShiftChanged) SetMenuValue("Link:Marker:DeltaX", columnValue(oldDeltaColumn));
    return;
  }
  ShiftMarkers(header_.xShift - oldXShift);
}

// The markers move with the data by the change of the X shift.
void TTavikWave::ShiftMarkers(double shift) {
  for (int n = 1; n <= 2; ++n)
    SetMenuValue("Link:Marker" + std::to_string(n) + ":X",
                 FloatToEng(XWithT(markerX_[n - 1] + shift)));
  SetMenuValue("Link:Marker:DeltaX", FloatToEng(XWithT(deltaX_ + shift)));
}

void TTavikWave::ApplyYRanges(bool changeY) {
  const WaveHeader& h = header_;
  double d = static_cast<double>(SpanDecade(h.yScale));
  if (changeY) {
    WriteMenuRange("Scale:YScale", kRangeStp, h.yScale / 1e6, 2 * h.yScale);
    SetMenuEntry("Scale:YScale:_Unit_", h.yMiddleUnit.empty() ? h.yUnit : h.yMiddleUnit);
  }
  struct Band {
    const char* key;
    double low, high;  // in YScale from YStart
  };
  const Band bands[] = {{"Scale:YStart", -1, 1},  {"Scale:YCenter", -0.5, 1.5}, {"Scale:YStop", 0, 2},
                        {"Edit:Y", -1, 2},        {"Edit:DeltaY", -1, 2}};
  for (const Band& band : bands) {
    WriteMenuRangeStep(band.key, kRangeEng, h.yStart + band.low * h.yScale,
                       h.yStart + band.high * h.yScale, d * 1e-9, d);
    if (changeY) SetMenuEntry(std::string(band.key) + ":_Unit_", h.yUnit);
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

void TTavikWave::WriteZRange(const char* key, int32_t zNum) {
  int32_t multiFrames = std::max(1, header_.multiFrames);
  int32_t low = zNum == 0 ? 0 : 1 - (zNum + multiFrames - 1) / multiFrames;
  if (zNum < 0) low = 0;
  WriteMenuRange(key, kRangeInt, low, 0);
}

void TTavikWave::ReadXGroup() {
  ReadTraceXHeader(header_);
  size_t multiFrames = static_cast<size_t>(header_.multiFrames);
  if (frames_.size() != multiFrames) frames_.assign(multiFrames, FrameColumns{});
  ComputeXExtent();
}

void TTavikWave::ReadYGroup() {
  ReadTraceYHeader(1, header_, true);
  snapshot_.areaYScale = 0;
}

void TTavikWave::Change(bool redraw) {
  WaveHeader& h = header_;
  settling_ = false;
  double oldXShift = h.xShift;
  PlotCoordinates c = Coords();
  double oldDeltaColumn = (c.areaCount == 0 || c.width == 0)
                              ? 0
                              : (double(c.ZeroXToXnFree(deltaX_)) - c.areaFirst) * c.width / c.areaCount;

  const HeaderCache& cache = headerCache_;
  const TraceXChange xChange = TraceXDiffers(h);
  const bool xStartChanged = xChange.start, xChanged = xChange.group;
  if (rereadForced_ || xStartChanged || xChanged) {
    settling_ = true;
    KeepTraceXTexts();
    h.frameXNum = HeaderInt(cache.Get("XNum"), 0);
    h.frameXScale = HeaderFloat(cache.Get("XScale"));
    int32_t multiFrames = std::max(1, HeaderInt(cache.Get("MultiFrames"), 1));
    bool tooLarge = multiFrames > kMaxMultiFrames ||
                    int64_t(std::max(h.frameXNum, 0)) * multiFrames > kMaxXNum;
    if (h.frameXNum <= 0 || h.frameXScale == 0 || !std::isfinite(h.frameXScale) || tooLarge ||
        (span_ && h.frameXNum < 2)) {
      settling_ = false;
      FillHeaderRanges(settings_);
      UpdateMenu();
      return;
    }
    ReadXGroup();
    BuildPointColumns();
  }

  std::string text = ReadHeader(1, "XShift");
  bool xShiftChanged = text != cache.Get("XShift");
  if (xShiftChanged) {
    settling_ = true;
    headerCache_.Set("XShift", text);
    h.xShift = HeaderFloat(text);
  }

  bool yStartChanged = HeaderDiffers(1, "YStart", cache.Get("YStart"));
  bool yChanged = GroupDiffers(1, {{"YScale", &cache.Get("YScale")}, {"YDiv", &cache.Get("YDiv")},
                                   {"YUnit", &h.yUnit}, {"YMiddleUnit", &h.yMiddleUnit}});
  if (yStartChanged || yChanged) {
    settling_ = true;
    ReadYGroup();
  }

  text = ReadHeader(1, "ZNum");
  bool zChanged = text != cache.Get("ZNum");
  if (zChanged) {
    settling_ = true;
    headerCache_.Set("ZNum", text);
    h.zNum = HeaderInt(text, 0);
    h.zUnit = ReadHeader(1, "ZUnit");
  }

  bool changeX = xChanged, changeY = yChanged, changeZ = zChanged;
  if (OnChangeHeader) OnChangeHeader(*this, changeX, changeY, changeZ);
  if (changeX || changeY || changeZ) settling_ = true;
  if (changeX) DoChangeBufferSize();

  if (xShiftChanged || xStartChanged || changeX) {
    h.multiAddr = h.multiFrames == 1 ? 0 : HeaderInt(ReadHeader(1, "MultiAddr"), 0);
    FetchTimeStamp();
    if (h.xNum > 0) {
      ApplyXRanges(changeX);
      PlaceMarkersAfterChange(xStartChanged, changeX, xShiftChanged, oldXShift, oldDeltaColumn);
    }
  }
  if (yStartChanged || changeY) ApplyYRanges(changeY);
  if (changeZ) {
    WriteZRange("Trace1:Z", h.zNum);
    SetMenuEntry("Trace1:Z:_Unit_", h.zUnit);
  }
  if (settling_) {
    DoChangeMenuRange();
    settling_ = false;
    if (rereadForced_ || xShiftChanged || xStartChanged || changeX || yStartChanged || changeY)
      ForgetLastDrawn();
    DrawXLabels();
    DrawYLabels();
    if (redraw) DrawGrid();
    UpdateMenu();
  }
  rereadForced_ = false;
  if (OnChange) OnChange(*this);
}

void TTavikWave::Change2() {
  WaveHeader& h = header_;
  settling_ = false;
  if (HeaderDiffers(2, "XUnit", h.xUnit2) || HeaderDiffers(2, "XMiddleUnit", h.xMiddleUnit2)) {
    h.xUnit2 = ReadHeader(2, "XUnit");
    h.xMiddleUnit2 = ReadHeader(2, "XMiddleUnit");
    settling_ = true;
  }
  if (HeaderDiffers(2, "YUnit", h.yUnit2) || HeaderDiffers(2, "YMiddleUnit", h.yMiddleUnit2)) {
    h.yUnit2 = ReadHeader(2, "YUnit");
    h.yMiddleUnit2 = ReadHeader(2, "YMiddleUnit");
    settling_ = true;
  }
  if (HeaderDiffers(2, "ZNum", headerCache_.Get("ZNum2"))) {
    headerCache_.Set("ZNum2", ReadHeader(2, "ZNum"));
    h.zNum2 = HeaderInt(headerCache_.Get("ZNum2"), 0);
    WriteZRange("Trace2:Z", h.zNum2);
    SetMenuEntry("Trace2:Z:_Unit_", h.zUnit);
    settling_ = true;
  }
  if (settling_) {
    settling_ = false;
    UpdateMenu();
  }
}

void TTavikWave::Open() {
  header_.z = 0;
  SetMenuEntry("Trace1:Z", "0");
  headerCache_.Forget("XNum");
  headerCache_.Forget("ZNum");
  if (!holdYScale_) headerCache_.Forget("YScale");
  Change(false);
  if (header_.xNum == 0) {
    DrawXLabels();
    DrawYLabels();
  }
  ForgetLastDrawn();
  ReasonScope reason(*this, REASON_OPEN);
  Draw(true);
}

void TTavikWave::Open2() {
  header_.z2 = 0;
  SetMenuEntry("Trace2:Z", "0");
  header_.xUnit2.clear();
  header_.yUnit2.clear();
  headerCache_.Forget("ZNum2");
  Change2();
  ReasonScope reason(*this, REASON_OPEN2);
  Draw(true);
}

void TTavikWave::Stop() {
  Change2();
  Change(false);
  if (header_.xNum > 0) TakeSnapshot();
}

void TTavikWave::RereadZRanges() {
  header_.zNum = HeaderInt(ReadHeader(1, "ZNum"), 0);
  headerCache_.Set("ZNum", std::to_string(header_.zNum));
  if (header_.zNum > 0) WriteZRange("Trace1:Z", header_.zNum);
  header_.zNum2 = HeaderInt(ReadHeader(2, "ZNum"), 0);
  headerCache_.Set("ZNum2", std::to_string(header_.zNum2));
  if (header_.zNum2 > 0) WriteZRange("Trace2:Z", header_.zNum2);
}

void TTavikWave::ReapplyXShift(bool always) {
  if (header_.xNum <= 0) return;
  double oldXShift = header_.xShift;
  std::string text = ReadHeader(1, "XShift");
  bool changed = text != headerCache_.Get("XShift");
  if (changed) {
    settling_ = true;
    headerCache_.Set("XShift", text);
    header_.xShift = HeaderFloat(text);
  }
  if (!always && !changed) return;
  double step = static_cast<double>(EngToFloatDef(settings_.Value("Scale:XStart:_Step_"), 0));
  double markerStep = static_cast<double>(EngToFloatDef(settings_.Value("Marker1:X:_Step_"), 0));
  WriteXRanges(step, markerStep, true);
  if (!changed) return;
  double start = view_.areaXScaleRatio != 0
                     ? header_.spanXScale * view_.areaXStartRatio + header_.xStart
                     : header_.xStart;
  SetMenuValue("Scale:XStart", FloatToEng(XWithT(start + header_.xShift)));
  ShiftMarkers(header_.xShift - oldXShift);
  settling_ = false;
}

void TTavikWave::Roll(bool erase) {
  ReasonScope reason(*this, REASON_ROLL);
  RereadZRanges();
  DrawNew(erase);
}

void TTavikWave::Block() {
  ReasonScope reason(*this, REASON_BLOCK);
  if (SameText(header_.xUnit, "s")) {
    ReapplyXShift(false);
    DrawXLabels();
  }
  RereadZRanges();
}

void TTavikWave::BlockDraw(bool erase) {
  ReasonScope reason(*this, REASON_BLOCK);
  DrawNew(erase);
}

void TTavikWave::Monitor(bool erase) {
  ReasonScope reason(*this, REASON_MONITOR);
  DrawNew(erase);
}

void TTavikWave::Redraw(bool erase) {
  snapshot_.areaYScale = 0;
  Draw(erase);
}

void TTavikWave::EndUpdate(bool erase) {
  if (!LeaveUpdate()) return;
  DrawXLabels();
  DrawYLabels();
  ReasonScope reason(*this, REASON_ENDUPDATE);
  Draw(erase);
}

void TTavikWave::ResetTraces() {
  header_.z2 = 0;
  SetMenuEntry("Trace2:Z", "0");
  Change2();
  header_.z = 0;
  SetMenuEntry("Trace1:Z", "0");
  Change(true);
  if (header_.xNum > 0) {
    for (TraceBuffers& trace : traces_) {
      trace.dataMin.fill(-200);
      trace.dataMax.fill(-200);
    }
    ForgetLastDrawn();
    frameRate_.Reset();
  }
}

void TTavikWave::DoChangeBufferSize() {
  if (OnChangeBufferSize) OnChangeBufferSize(*this);
}

void TTavikWave::DoChangeMenuRange() {
  if (OnChangeMenuRange) OnChangeMenuRange(*this);
}

int TTavikWave::DoGetPointsWithMask(PointFetch& fetch, double& timeStamp) {
  return FetchPoints(*this, OnGetPointsWithMask, OnGetPoints, fetch, timeStamp);
}

void TTavikWave::DoModifyPointsWithMask(PointFetch& fetch) {
  if (fetch.pointNum > 0 && OnModifyPointsWithMask) OnModifyPointsWithMask(*this, fetch);
}

void TTavikWave::DoGetMinMax(int trace, int z, int n0, int n1, int& nMin, int& nMax, double& min,
                             double& max) {
  if (OnGetMinMax) {
    OnGetMinMax(*this, trace, z, n0, n1, nMin, nMax, min, max);
    return;
  }
  nMin = n0;
  nMax = n0;
  min = 0;
  max = 0;
}

}  // namespace tavik::graphs
