#pragma once

// TTavikXyTime: the XY-versus-time graph. Up to two traces, each a run of
// TNum points indexed by time (Tn); every point has an X and a Y value, a
// mask word and an attribute word whose bits join it to the point before
// and choose the symbol its trace's symbol program draws. Points are
// plotted at (X, Y); the T markers walk along the time index. In XY mode
// the X values are taken as sorted and serve as the time.
//
// The graph owns the point buffers (at most MAX_DATA_NUM points a trace);
// the script fills them in place through OnGetData.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPoint>

#include "graphs/graph_base.h"
#include "graphs/header_groups.h"
#include "graphs/graph_panels.h"
#include "graphs/marked_points.h"
#include "graphs/marker_mouse.h"
#include "graphs/peak_lists.h"
#include "graphs/readout_panel.h"
#include "graphs/symbol_program.h"
#include "widgets/canvas.h"
#include "widgets/paint_box.h"

namespace tavik::graphs {

inline constexpr int32_t MAX_DATA_NUM = 1000000;

// The header and the point buffers of one trace.
struct XyTrace {
  int32_t tNum = 0;
  double tStart = 0, tScale = 0, tStep = 0;
  std::string tUnit, tFormat;
  // The header texts last read, compared at the next Change.
  std::string tNumText, tStartText, tScaleText, tStepText;
  std::vector<double> dataX, dataY;
  std::vector<int32_t> mask;
  std::vector<uint32_t> attribute;
  int32_t allocated = 0;
  std::array<uint32_t, MAX_SYMBOL_DATA_NUM> symbolProgram{};
  int traceRet = 1;
  bool on = true;

  // How many points may be read: a header change that skipped the
  // reallocation never reads past the buffers.
  int32_t Count() const { return std::min(tNum, allocated); }
};

// The X and Y header, read for trace 1 and shared by both traces.
struct XyAxes : TraceYHeader {
  double xStart = 0, xScale = 0, xDiv = 0;
  std::string xUnit, xMiddleUnit, xFormat, xLabelFormat, xLeftLabel, xRightLabel;
  std::string xStartText, xScaleText, xDivText;
};

// The shown part of the plane; the snapshot is a copy taken after each Draw.
struct XyView {
  double areaXScale = 0, areaXStart = 0, areaXScaleRatio = 0, areaXStartRatio = 0;
  double areaYScale = 0, areaYStart = 0, areaYScaleRatio = 0, areaYStartRatio = 0;
};

class TTavikXyTime : public TTavikGraph {
 public:
  using Notify = std::function<void(TTavikXyTime& sender)>;
  using TraceNotify = std::function<void(TTavikXyTime& sender, int trace)>;
  // (trace, data count, DataX, DataY, Mask, Attribute, Symbol program, time
  // stamp, Ret): the handler fills the buffers in place.
  using GetDataEvent = std::function<void(TTavikXyTime& sender, int trace, int dataNum, std::span<double> dataX,
                                          std::span<double> dataY, std::span<int32_t> mask,
                                          std::span<uint32_t> attribute, std::span<uint32_t> symbol,
                                          double& timeStamp, int& ret)>;
  using ChangeHeaderEvent = std::function<void(TTavikXyTime& sender, int trace, bool& changeT, bool& changeX,
                                               bool& changeY)>;
  using BitmapEvent = std::function<void(TTavikXyTime& sender, ui::TCanvas& bitmap)>;
  using DrawEvent =
      std::function<void(TTavikXyTime& sender, const std::array<bool, 2>& valid, ui::TCanvas& bitmap)>;
  using MarkerTEvent =
      std::function<void(TTavikXyTime& sender, int id, int activeMarker, const std::string& tUnit, double markerT)>;
  using DeltaTEvent = std::function<void(TTavikXyTime& sender, const std::string& tUnit, double deltaT)>;
  using XLabelEvent = std::function<void(TTavikXyTime& sender, std::string& xLeft, std::string& xLeftLabel,
                                         std::string& xRight, std::string& xRightLabel)>;
  using YLabelEvent =
      std::function<void(TTavikXyTime& sender, std::string& yBottom, std::string& yBottomUnit, std::string& yMiddle,
                         std::string& yMiddleUnit, std::string& yTop, std::string& yTopUnit)>;
  using TriggerEvent =
      std::function<void(TTavikXyTime& sender, ui::TCanvas& bitmap, ui::TPaintBox* paintBox, int offset)>;
  // (type1, T1, X1, Y1, type2, T2, X2, Y2): the handler may change the six
  // value texts.
  using MarkerTextEvent = std::function<void(TTavikXyTime& sender, const std::string& type1, std::string& t1,
                                             std::string& x1, std::string& y1, const std::string& type2,
                                             std::string& t2, std::string& x2, std::string& y2)>;
  using MarkerColorEvent = std::function<void(TTavikXyTime& sender, int markerTn, std::string& colorStr)>;
  // (work bitmap, output bitmap, plot paint box).
  using ReadoutEvent = std::function<void(TTavikXyTime& sender, ui::TCanvas& eraseBitmap, ui::TCanvas& bitmap,
                                          ui::TPaintBox* paintBox)>;
  using MarkedPointAddEvent = std::function<void(TTavikXyTime& sender, double x, double y)>;
  using MarkedPointChangeEvent = std::function<void(TTavikXyTime& sender, int index, double x, double y)>;

  explicit TTavikXyTime(QWidget* parent = nullptr);
  ~TTavikXyTime() override;

  // The graph protocol.
  void ClearHeader() override;
  void FillDefaultSettings(TMyStringList& settings) override;
  void FillHeaderRanges(TMyStringList& settings) override;
  int GetMenuValue(const std::string& name, std::string& value) const override;
  int DoGetData(int trace, double& timeStamp);
  void AllocTraceBuffers(int trace);
  void DoChangeMenuRange();

  // Pulls and applies the header of a trace (1 or 2).
  void Change(int trace, bool redrawGrid);
  // Fetches both traces and draws them.
  void Draw(bool redrawGrid);
  void EndUpdate(bool redrawGrid);
  // Refreshes the values at the markers and echoes them, the readout, the
  // marker icons and the delta lines; then the trigger strip.
  void DrawMarker();
  // The valid marked points' icons on the output bitmap (and shown).
  void DrawMarkedPoints();
  void DrawTrigger();
  void Invalidate();

  // Time and pixel transforms.
  int32_t TToTnFree(int trace, double t) const;
  int32_t TToTn(int trace, double t) const;
  double TnToT(int trace, int32_t n) const;
  int32_t XToXpFree(double x) const;
  int32_t XToXp(double x) const;
  int32_t XToXpClip(double x) const;
  int32_t YToYpFree(double y) const;
  int32_t YToYp(double y) const;
  int32_t YToYpClip(double y) const;
  double XpToX(int32_t p) const;
  double YpToY(int32_t p) const;
  // The point of a trace nearest to (X, Y): by X alone in XY mode, by
  // pixel distance otherwise.
  int32_t XYToTn(int trace, double x, double y) const;

  // State read by the scripts.
  const XyTrace& Trace(int trace) const { return traces_[size_t(TraceSlot(trace))]; }
  XyTrace& Trace(int trace) { return traces_[size_t(TraceSlot(trace))]; }
  const XyAxes& Axes() const { return axes_; }
  const XyView& View() const { return view_; }
  const XyView& Snapshot() const { return snapshot_; }
  bool MarkerOperationXY() const { return markerOperationXY_; }
  ui::TColor BackgroundColor() const { return backgroundColor_; }
  ui::TColor TraceColor(int trace) const { return trace == 2 ? trace2Color_ : traceColor_; }
  std::array<int, 2> FrontOrder() const { return frontOrder_; }
  bool Square() const { return square_; }
  bool TriggerShown() const { return trigger_; }
  int ActiveMarker() const { return activeMarker_; }
  bool MarkerOn(int n) const { return n >= 1 && n <= 2 && markerOn_[size_t(n - 1)]; }
  int MarkerTrace(int n) const { return n >= 1 && n <= 2 ? markerTrace_[size_t(n - 1)] : 1; }
  double MarkerT(int n) const { return n >= 1 && n <= 2 ? markerT_[size_t(n - 1)] : 0; }
  double MarkerX(int n) const { return n >= 1 && n <= 2 ? markerX_[size_t(n - 1)] : 0; }
  double MarkerY(int n) const { return n >= 1 && n <= 2 ? markerY_[size_t(n - 1)] : 0; }
  double MarkerRelT(int n) const { return n >= 1 && n <= 2 ? markerRelT_[size_t(n - 1)] : 0; }
  bool DeltaMarker() const { return deltaMarker_; }
  double DeltaT() const { return deltaT_; }
  double DeltaX() const { return deltaX_; }
  double DeltaY() const { return deltaY_; }
  // The peak table is rebuilt at the next peak key.
  bool PeakTableStale() const { return peaks_.Stale(); }
  // Where the marker icons and the delta lines were drawn last.
  QPoint MarkerPos(int n) const { return n >= 1 && n <= 2 ? markerPos_[size_t(n - 1)] : QPoint(); }
  QPoint DeltaPos() const { return deltaPos_; }
  const std::vector<MarkedPoint>& MarkedPoints() const { return markedPoints_.Points(); }
  int SelectedMarkedPoint() const { return markedPoints_.Selected(); }
  // The plot pixel of a marked point by its scaling modes.
  QPoint MarkedPointPixel(const MarkedPoint& point) const;
  const std::array<bool, 2>& Valid() const { return valid_; }

  // The pictures: grid, work (traces), output (what the plot shows), trigger strip.
  const QImage& GridBitmap() const { return gridImage_; }
  const QImage& WorkBitmap() const { return workImage_; }
  const QImage& OutputBitmap() const { return outputImage_; }
  const QImage& TriggerBitmap() const { return triggerImage_; }
  ui::TPaintBox* PaintBoxGraph() const { return paintBoxGraph_; }
  ui::TPaintBox* PaintBoxTrigger() const { return paintBoxTrigger_; }
  ui::TPanel* PanelMarker() const { return panelMarker_; }
  ui::TPanel* PanelBottom() const { return panelBottom_; }
  ui::TPanel* PanelTrigger() const { return panelTrigger_; }
  ui::TShape* ShapeGraph() const { return shapeGraph_; }
  ui::TLabel* Label(std::string_view name) const { return labels_.Label(name); }
  std::string LabelText(std::string_view name) const { return labels_.Text(name); }
  int PlotWidth() const;
  int PlotHeight() const;

  TraceNotify OnChangeBufferSize;
  GetDataEvent OnGetData;
  MarkerTEvent OnMarkerTChange;
  DeltaTEvent OnDeltaTChange;
  Notify OnChange;
  ChangeHeaderEvent OnChangeHeader;
  Notify OnChangeMenuRange;
  BitmapEvent OnDrawMask, OnDrawGrid;
  DrawEvent OnDraw;
  XLabelEvent OnDrawXLabel;
  YLabelEvent OnDrawYLabel;
  TriggerEvent OnEraseTrigger, OnDrawTrigger;
  MarkerTextEvent OnDrawMarkerText;
  MarkerColorEvent OnSetMarkerTextColor;
  ReadoutEvent OnEraseReadout, OnDrawReadout;
  MarkedPointAddEvent OnMarkedPointsAdd;
  MarkedPointChangeEvent OnMarkedPointsChange;

  // Label updates and the grid; they wait while drawing is held.
  void DrawXLabels();
  void DrawYLabels();
  void DrawGrid();

 protected:
  // Mouse events of the plot's paint box go to the marker mouse handling.
  bool eventFilter(QObject* watched, QEvent* event) override;
  int DispatchMenuValue(const std::string& name, const std::string& value) override;
  void DefaultsApplied() override;

 private:
  struct Setter;
  static const std::vector<Setter>& Setters();
  static int TraceSlot(int trace) { return trace == 2 ? 1 : 0; }
  // DataX / DataY of a point, 0 outside the readable buffers.
  double PointX(int trace, int32_t i) const;
  double PointY(int trace, int32_t i) const;
  // The visible X span and left edge (Y: span and bottom) with the square
  // correction.
  void XWindow(double& left, double& span) const;
  void YWindow(double& bottom, double& span) const;

  // Construction and layout.
  void BuildControls();
  void LayoutGraphPanel();
  void LayoutTriggerPanel();
  void LayoutYPanel();
  void LayoutYMiddlePanel();
  void LayoutXPanel();
  void ResizeBitmaps();
  void ApplyFontColors();

  // Header (xytime_header.cpp) and the ranges it drives (xytime_ranges.cpp).
  bool ReadTGroup(int trace);
  bool ReadXGroup();
  bool ReadYGroup();
  void ApplyTChange(int trace);
  void ApplyXChange(int trace);
  void ApplyYChange();
  // The TXY ranges of an axis's scale keys (the extent up to scaleMax
  // times the header's), its units, the delta range and the view again.
  void WriteAxisRanges(bool y, double scaleMax);
  void ReapplyView(bool y);
  void WriteAxisUnits(bool y);

  // Settings (xytime_settings.cpp, xytime_scale.cpp).
  int SetGridFlag(const std::string& key, int index, std::string value);
  int SetBorderColor(const std::string& key, int index, std::string value);
  int SetBackground(const std::string& key, int index, std::string value);
  int SetTrigger(const std::string& key, int index, std::string value);
  int SetOperation(const std::string& key, int index, std::string value);
  int SetSquare(const std::string& key, int index, std::string value);
  int SetFront(const std::string& key, int index, std::string value);
  int SetTraceOn(const std::string& key, int index, std::string value);
  int SetStoredOnly(const std::string& key, int index, std::string value);
  int SetScaleStart(const std::string& key, int index, std::string value);
  int SetScaleAt(const std::string& key, int index, std::string value);
  int SetScaleExtent(const std::string& key, int index, std::string value);
  int SetRatio(const std::string& key, int index, std::string value);
  int SetAutoScale(const std::string& key, int index, std::string value);
  int SetFullScale(const std::string& key, int index, std::string value);
  int SetBothAxes(const std::string& key, int index, std::string value);
  int SetSearchSeparation(const std::string& key, int index, std::string value);
  int SetOffset(const std::string& key, int index, std::string value);
  // The X (or Y) axis steps of the scale setters.
  int ApplyStart(bool y, double value);
  int ApplyExtent(bool y, const std::string& value);
  void LimitAreaStart(bool y);
  void ReportStartKeys(bool y);
  void ReportRatios(bool y, bool withScale);
  void WriteStepDefaults(bool y);
  void AutoFit(bool y);
  void FullFit(bool y);

  // Markers (xytime_markers.cpp).
  int CurrentTrace() const;
  int SetMarkerActive(const std::string& key, int index, std::string value);
  int SetMarkerOnOff(const std::string& key, int index, std::string value);
  int SetMarkerTrace(const std::string& key, int index, std::string value);
  int SetMarkerT(const std::string& key, int index, std::string value);
  int SetDeltaT(const std::string& key, int index, std::string value);
  int SetDeltaXY(const std::string& key, int index, std::string value);
  int SetDeltaMarker(const std::string& key, int index, std::string value);
  int ResetDelta(const std::string& key, int index, std::string value);
  int ToggleDelta(const std::string& key, int index, std::string value);
  // The reference taken from the active marker, with its echoes and event.
  void TakeDeltaFromActive();
  void EchoActiveMarkerKeys();
  // DrawMarker with both markers taken as off, which erases their icons.
  void EraseMarkerIcons();
  int SetMarkedPoint(const std::string& key, int index, std::string value);
  int SetMarkedPointEdit(const std::string& key, int index, std::string value);

  // Readout and icons (xytime_readout.cpp).
  void WriteReadout();
  ui::TColor ReadoutTextColor(int trace);
  void EraseIcons();
  void FireReadout(const ReadoutEvent& event);
  void DrawMarkerIcons();
  void DrawDeltaLines();
  void DrawIcon(std::string_view name, QPoint centre);
  // Restores a rectangle of the output bitmap and of the plot from the work
  // bitmap.
  void RestoreFromWork(const QRect& rect);
  QImage* ShownImage() const;

  // Peak search (xytime_peaks.cpp).
  void BuildPeakTable();
  int PeakKey(const std::string& key, int index, std::string value);
  // Places the active marker on the highest point of a peak table column.
  int MarkerToColumn(int32_t column);

  // Marked points and the mouse (xytime_mouse.cpp).
  void BindMarkedPoints();
  void EraseMarkedPoint(const MarkedPoint& point);
  std::pair<double, double> MarkedPointValue(const MarkedPoint& point, int x, int y) const;
  void BindMouse();

  // Drawing (xytime_draw.cpp, xytime_labels.cpp).
  void DrawTrace(int trace);
  void ShowOutput();
  void FireTrigger(const TriggerEvent& event);

  std::array<XyTrace, 2> traces_;
  XyAxes axes_;
  XyView view_, snapshot_;
  bool markerOperationXY_ = false;
  bool square_ = false;
  bool trigger_ = false;
  bool gridX_ = false, gridY_ = false, gridXZero_ = false, gridYZero_ = false;
  std::array<int, 2> frontOrder_{1, 2};
  ui::TColor backgroundColor_ = ui::clBlack;
  ui::TColor traceColor_ = ui::clYellow, trace2Color_ = ui::clLime;
  std::string scrollKey_;
  bool scrolling_ = false;
  double xOffset_ = 0, yOffset_ = 0;
  std::array<bool, 2> valid_{};

  int activeMarker_ = 0;
  std::array<bool, 2> markerOn_{};
  std::array<int, 2> markerTrace_{1, 1};
  std::array<double, 2> markerT_{}, markerX_{}, markerY_{}, markerRelT_{};
  bool deltaMarker_ = false;
  double deltaT_ = 0, deltaX_ = 0, deltaY_ = 0;
  std::array<QPoint, 2> markerPos_{};
  QPoint deltaPos_;
  PeakLists peaks_;
  // The peak table's columns: first and last point index of each.
  std::vector<int32_t> columnFirst_, columnLast_;
  MarkedPointList markedPoints_;
  MarkerMouse mouse_{*this, markedPoints_};
  ReadoutPanel readout_;

  // Scratch of the trace drawing, kept between draws.
  SymbolProgram program_;
  std::vector<int32_t> xp_, yp_;

  QImage gridImage_, workImage_, outputImage_, triggerImage_;
  ui::TCanvas gridCanvas_, workCanvas_, outputCanvas_, triggerCanvas_;

  GraphLabels labels_;
  ui::TPanel* panelMarker_ = nullptr;
  ui::TPanel* panelBottom_ = nullptr;
  ui::TPanel* panelTrigger_ = nullptr;
  ui::TShape* shapeTrigger_ = nullptr;
  ui::TPaintBox* paintBoxTrigger_ = nullptr;
  ui::TPanel* panelX_ = nullptr;
  ui::TPanel* panelY_ = nullptr;
  ui::TPanel* panelYM_ = nullptr;
  ui::TPanel* panelGraph_ = nullptr;
  ui::TPaintBox* paintBoxGraph_ = nullptr;
  ui::TShape* shapeGraph_ = nullptr;
};

}  // namespace tavik::graphs
