// TTavikXyTime: reading the header of a trace (its T group, and for trace 1
// the X and Y groups) and the Change steps around it. Each group is asked
// key by key and compared as text with what was read last; only a group
// that differs is read again.

#include <algorithm>

#include "graphs/graph_formats.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

double HeaderNumber(const std::string& text) { return double(EngToFloatDef(text, 0)); }

}  // namespace

void TTavikXyTime::ClearHeader() {
  for (XyTrace& t : traces_) {
    t.tNum = 0;
    t.tScale = t.tStart = t.tStep = 0;
    t.tUnit.clear();
    t.tFormat.clear();
    t.tNumText.clear();
    t.tStartText.clear();
    t.tScaleText.clear();
    t.tStepText.clear();
  }
  axes_ = XyAxes{};
  headerCache_.Clear();
  frontOrder_ = {1, 2};
  xOffset_ = yOffset_ = 0;
}

bool TTavikXyTime::ReadTGroup(int trace) {
  XyTrace& t = Trace(trace);
  if (!GroupDiffers(trace, {{"TNum", &t.tNumText}, {"TStart", &t.tStartText}, {"TScale", &t.tScaleText},
                            {"TStep", &t.tStepText}, {"TUnit", &t.tUnit}}))
    return false;
  t.tNumText = ReadHeader(trace, "TNum");
  t.tStartText = ReadHeader(trace, "TStart");
  t.tScaleText = ReadHeader(trace, "TScale");
  t.tStepText = ReadHeader(trace, "TStep");
  // A negative count is no data, like a count that is not a number.
  t.tNum = std::clamp(StrToIntDef(t.tNumText, 0), 0, MAX_DATA_NUM);
  t.tScale = HeaderNumber(t.tScaleText);
  t.tStart = HeaderNumber(t.tStartText);
  t.tStep = HeaderNumber(t.tStepText);
  return true;
}

bool TTavikXyTime::ReadXGroup() {
  XyAxes& a = axes_;
  if (!GroupDiffers(1, {{"XStart", &a.xStartText}, {"XScale", &a.xScaleText}, {"XDiv", &a.xDivText},
                        {"XUnit", &a.xUnit}, {"XMiddleUnit", &a.xMiddleUnit}, {"XLeftLabel", &a.xLeftLabel},
                        {"XRightLabel", &a.xRightLabel}}))
    return false;
  a.xStartText = ReadHeader(1, "XStart");
  a.xScaleText = ReadHeader(1, "XScale");
  a.xDivText = ReadHeader(1, "XDiv");
  a.xScale = HeaderNumber(a.xScaleText);
  a.xStart = HeaderNumber(a.xStartText);
  a.xDiv = StrToIntDef(a.xDivText, 10);
  a.xUnit = ReadHeader(1, "XUnit");
  a.xMiddleUnit = ReadHeader(1, "XMiddleUnit");
  const std::string format = ReadHeader(1, "XFormat");
  a.xLeftLabel = ReadHeader(1, "XLeftLabel");
  a.xRightLabel = ReadHeader(1, "XRightLabel");
  const XFormats formats = ValueAxisXFormats(format, a.xUnit, a.xMiddleUnit);
  a.xFormat = formats.format;
  a.xLabelFormat = formats.labelFormat;
  return true;
}

bool TTavikXyTime::ReadYGroup() {
  if (!TraceYDiffers(1, axes_, "")) return false;
  ReadTraceYHeader(1, axes_, true);
  return true;
}

void TTavikXyTime::Change(int trace, bool redrawGrid) {
  if (trace < 1 || trace > 2) return;
  settling_ = false;
  bool changeT = false, changeX = false, changeY = false;
  if (ReadTGroup(trace)) {
    settling_ = true;
    changeT = true;
    XyTrace& t = Trace(trace);
    if (t.tNum == 0 || t.tScale == 0) {
      // No data: the header of both traces and of the axes is emptied.
      settling_ = false;
      AllocTraceBuffers(trace);
      FillHeaderRanges(settings_);
      UpdateMenu();
      return;
    }
    t.tUnit = ReadHeader(trace, "TUnit");
    t.tFormat = DefaultYFormat(ReadHeader(trace, "TFormat"), t.tUnit, "");
  }
  if (trace == 1) {
    changeX = ReadXGroup();
    changeY = ReadYGroup();
    if (changeX || changeY) settling_ = true;
  }
  if (OnChangeHeader) OnChangeHeader(*this, trace, changeT, changeX, changeY);
  if (changeT || changeX || changeY) settling_ = true;
  if (changeT) ApplyTChange(trace);
  if (changeX) ApplyXChange(trace);
  if (changeY) ApplyYChange();
  if (settling_) {
    DoChangeMenuRange();
    settling_ = false;
    DrawXLabels();
    DrawYLabels();
    if (redrawGrid) DrawGrid();
    UpdateMenu();
  }
  if (OnChange) OnChange(*this);
}

}  // namespace tavik::graphs
