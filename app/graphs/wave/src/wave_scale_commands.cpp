// TTavikWave: the plot frame colour and the command keys of the scales
// ("Scale:FullScale", "Scale:FullYScale", "Scale:AutoYScale",
// "Scale:Color:FullScale").

#include <cmath>

#include "graphs/auto_y_scale.h"
#include "graphs/border_color.h"
#include "graphs/tavik_wave.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/peak_search.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

int TTavikWave::SetBorderColorKey(std::string value) {
  int r = StoreMenuValue("BorderColor", value);
  if (r == kMenuDone) ApplyBorderColor(*shapeGraph_, value);
  return r;
}

void TTavikWave::WriteYViewKeys() {
  const WaveHeader& h = header_;
  SetMenuEntry("Scale:YStart", FloatToEng(view_.areaYStart));
  SetYCenterStop();
  if (h.yScale > 0) {
    view_.areaYScaleRatio = view_.areaYScale / h.yScale;
    SetMenuEntry("Scale:YScale:Ratio", FloatToStr(view_.areaYScaleRatio));
    view_.areaYStartRatio = (view_.areaYStart - h.yStart) / h.yScale;
    SetMenuEntry("Scale:YStart:Ratio", FloatToStr(view_.areaYStartRatio));
  }
}

void TTavikWave::ApplyFullYScale() {
  view_.areaYScale = header_.yScale;
  WriteYStepDefaults();
  SetMenuEntry("Scale:YScale", FloatToEng(view_.areaYScale));
  view_.areaYStart = header_.yStart;
  WriteYViewKeys();
  DrawYLabels();
}

int TTavikWave::FullYScale() {
  if (header_.xNum == 0) return kMenuNotAvailable;
  ApplyFullYScale();
  Draw(true);
  return kMenuDone;
}

int TTavikWave::FullScale() {
  const WaveHeader& h = header_;
  if (h.xNum == 0) return kMenuNotAvailable;
  view_.areaXScale = h.xScale;
  WriteXStepDefaults();
  double shown = span_ && h.xNum > 0 ? view_.areaXScale * (h.xNum - 1) / h.xNum : view_.areaXScale;
  SetMenuEntry("Scale:XScale", FloatToEng(shown));
  view_.areaXStart = h.xStart + h.xShift;
  SetMenuEntry("Scale:XStart", FloatToEng(XWithT(view_.areaXStart)));
  view_.areaFirst = ZeroXToXnFree(view_.areaXStart);
  view_.areaCount = ZeroXToXnFree(view_.areaXStart + view_.areaXScale) - view_.areaFirst;
  if (h.xScale > 0) {
    view_.areaXScaleRatio = view_.areaXScale / h.xScale;
    SetMenuEntry("Scale:XScale:Ratio", FloatToStr(view_.areaXScaleRatio));
  }
  if (h.spanXScale > 0) {
    view_.areaXStartRatio = (view_.areaXStart - h.xStart - h.xShift) / h.spanXScale;
    SetMenuEntry("Scale:XStart:Ratio", FloatToStr(view_.areaXStartRatio));
  }
  BuildPointColumns();
  DrawXLabels();
  ApplyFullYScale();
  Draw(true);
  return kMenuDone;
}

int TTavikWave::AutoYScale() {
  if (header_.xNum == 0) return kMenuNotAvailable;
  int width = PlotWidth();
  if (width <= 0) return kMenuDone;
  Fetch(1, 0, width - 1);
  const TraceBuffers& t = traces_[0];
  int32_t minIndex = -1, maxIndex = -1;
  double min = 0, max = 0;
  MaskedBuf2GetMinMax(width, t.dataMin.data(), t.dataMax.data(), t.mask.data(), 0, width - 1,
                      minIndex, maxIndex, min, max);
  YFit fit = graphs::AutoYScale(min, max, view_.areaYScale);
  if (fit.scaleChanged) {
    view_.areaYScale = fit.scale;
    WriteYStepDefaults();
    SetMenuEntry("Scale:YScale", FloatToEng(view_.areaYScale));
  }
  view_.areaYStart = fit.start;
  WriteYViewKeys();
  DrawYLabels();
  Draw(true);
  return kMenuDone;
}

int TTavikWave::ColorFullScale() {
  colorSchema_.SetMinimum(0);
  colorSchema_.SetMaximum(100);
  SetMenuEntry("Scale:Color:Minimum", std::to_string(colorSchema_.MinPercent()));
  SetMenuEntry("Scale:Color:Maximum", std::to_string(colorSchema_.MaxPercent()));
  if (luxOn_) {
    DrawColorBar();
    RebuildLuxTables();
    Draw(true);
  }
  return kMenuDone;
}

}  // namespace tavik::graphs
