// TTavikColor: the marker readout (texts, colour and titles).

#include "graphs/tavik_color.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

// Each row of the readout: X, Y and Z (time stamp and frame).
struct ReadoutPoint {
  double x = 0, y = 0, t = 0;
  int32_t z = 0;
};

class ReadoutTexts {
 public:
  explicit ReadoutTexts(const ColorHeader& h) : h_(h) {}

  // The absolute texts of one point.
  std::vector<std::string> Absolute(const ReadoutPoint& p) const {
    const std::string x = SameText(h_.xUnit, "s") ? FormatBySpecAuto(h_.xFormat, p.x + p.t) : FormatBySpec(h_.xFormat, p.x);
    return {IsoSpace(x + h_.xUnit), IsoSpace(FormatBySpec(h_.yFormat, p.y) + h_.yUnit), ZText(p.t, p.z)};
  }
  // The texts of a minus b, in the middle units (the plain ones when those
  // are empty); in seconds the X values carry their frames' time stamps.
  std::vector<std::string> Difference(const ReadoutPoint& a, const ReadoutPoint& b) const {
    const bool seconds = SameText(h_.xUnit, "s");
    const double dx = seconds ? (a.x + a.t) - (b.x + b.t) : a.x - b.x;
    const std::string& xUnit = h_.xMiddleUnit.empty() ? h_.xUnit : h_.xMiddleUnit;
    const std::string& yUnit = h_.yMiddleUnit.empty() ? h_.yUnit : h_.yMiddleUnit;
    return {IsoSpace(FormatBySpec(h_.xFormat, dx) + xUnit), IsoSpace(FormatBySpec(h_.yFormat, a.y - b.y) + yUnit),
            ZText(a.t - b.t, a.z - b.z)};
  }

 private:
  // The time stamp, two blanks and the frame.
  std::string ZText(double t, int32_t z) const {
    return IsoSpace(IsoFormatEngAuto("0.##########", t) + "s") + "  " + IsoSpace(std::to_string(z) + h_.zUnit);
  }

  const ColorHeader& h_;
};

}  // namespace

void TTavikColor::WriteReadout() {
  const int a = activeMarker_;
  PlotCoordinates c = Coords();
  const int32_t index = c.XToXn(markerX_[a - 1]);
  int ret = 1;
  {
    TimestampScope scope(*this);
    TimeStampFetch point(header_.xNum, DataFrame(markerZ_[a - 1]), index);
    double timeStamp = 0;
    ret = DoGetPointsWithMask(point.fetch, timeStamp);
  }
  deltaY_ = ValueAt(deltaX_, deltaZ_);
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));

  auto marker = [&](int n) { return ReadoutPoint{markerX_[n - 1], markerY_[n - 1], markerT_[n - 1], markerZ_[n - 1]}; };
  const ReadoutPoint reference{deltaX_, deltaY_, deltaT_, deltaZ_};
  ReadoutTexts texts(header_);
  std::string type1, type2;
  std::vector<std::string> first, second(3);
  if (deltaMode_) {
    type1 = std::to_string(a) + "-R";
    first = texts.Difference(marker(a), reference);
    type2 = "R";
    second = texts.Absolute(reference);
  } else if (markerOn_[0] && markerOn_[1]) {
    type1 = "1-2";
    first = texts.Difference(marker(1), marker(2));
    type2 = std::to_string(a);
    second = texts.Absolute(marker(a));
  } else {
    type1 = std::to_string(a);
    first = texts.Absolute(marker(a));
  }
  if (OnDrawMarkerText)
    OnDrawMarkerText(*this, type1, first[0], first[1], first[2], type2, second[0], second[1], second[2]);

  const ui::TColor color =
      ReadoutColor(ret, Font().color, !whiteBackground_,
                   OnSetMarkerTextColor ? [&](std::string& colorStr) {
                     OnSetMarkerTextColor(*this, markerZ_[a - 1], index, colorStr);
                   } : std::function<void(std::string&)>());
  readout_.Show(MakeReadoutTitles(type1, type2), first, second, color);
  LayoutMarkerPanel();
}

void TTavikColor::FireReadoutEvents() {
  for (const ReadoutEvent* event : {&OnEraseReadout, &OnDrawReadout}) {
    if (!*event) continue;
    ui::TCanvas& canvas = paintBoxGraph_->Canvas();
    const ui::LogicalPalette* before = canvas.SelectPalette(GetPalette());
    (*event)(*this, showCanvas_, paintBoxGraph_);
    canvas.SelectPalette(before);
  }
}

void TTavikColor::LayoutMarkerPanel() { readout_.Layout(0); }

}  // namespace tavik::graphs
