#pragma once

// TTavikTime: the graph of the time view. It shows a trajectory: trace 1's
// value at a time index gives the column, trace 2's value at the same index
// the row. Time is the data index Tn = 0 .. TNum - 1 at TStart + Tn × TScale /
// TNum. The script draws the trajectory itself into the work bitmap in the
// draw events; the graph supplies the bitmaps, the frame, the axis labels,
// two markers that walk along time with their readout, and a reference
// (delta) marker. The only data it reads are the two trace values at each
// marker's time, through OnGetMinMax.

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "graphs/graph_base.h"
#include "graphs/graph_colors.h"
#include "graphs/graph_panels.h"
#include "graphs/header_groups.h"
#include "graphs/plot_mouse.h"
#include "graphs/readout_panel.h"
#include "widgets/canvas.h"
#include "widgets/paint_box.h"

namespace tavik::graphs {

// The time axis from trace 1's X keys.
struct TimeAxisHeader {
  int32_t tNum = 0, multiFrames = 1;
  double tScale = 0, tStart = 0;
  std::string tUnit, tFormat;
};

class TTavikTime : public TTavikGraph {
 public:
  using TimeNotify = std::function<void(TTavikTime& sender)>;
  using MinMaxEvent = std::function<void(TTavikTime& sender, int trace, int z, int n0, int n1, int& nMin,
                                         int& nMax, double& min, double& max)>;
  using MarkerEvent = std::function<void(TTavikTime& sender, int id)>;
  using HeaderChangeEvent =
      std::function<void(TTavikTime& sender, bool& changeT, bool& changeX, bool& changeY, bool& changeZ)>;
  using BitmapEvent = std::function<void(TTavikTime& sender, ui::TCanvas& bitmap)>;
  // (type1, T1, X1, Y1, type2, T2, X2, Y2); the handler may change the six texts.
  using MarkerTextEvent = std::function<void(TTavikTime& sender, const std::string& type1, std::string& t1,
                                             std::string& x1, std::string& y1, const std::string& type2,
                                             std::string& t2, std::string& x2, std::string& y2)>;
  using MarkerColorEvent = std::function<void(TTavikTime& sender, int markerTn, std::string& colorStr)>;
  using XLabelEvent = std::function<void(TTavikTime& sender, std::string& xLeft, std::string& xLeftLabel,
                                         std::string& xRight, std::string& xRightLabel)>;
  using YLabelEvent =
      std::function<void(TTavikTime& sender, std::string& yBottom, std::string& yBottomUnit, std::string& yMiddle,
                         std::string& yMiddleUnit, std::string& yTop, std::string& yTopUnit)>;
  // (work bitmap, output bitmap, PaintBoxGraph).
  using ReadoutEvent =
      std::function<void(TTavikTime& sender, ui::TCanvas& eraseBitmap, ui::TCanvas& bitmap, ui::TPaintBox& box)>;
  using PositionEvent = std::function<void(TTavikTime& sender, int x, int y)>;
  using PropertyValue = std::variant<int32_t, double, std::string>;

  explicit TTavikTime(QWidget* parent = nullptr);
  ~TTavikTime() override;

  // The graph protocol.
  void ClearHeader() override;
  void FillDefaultSettings(TMyStringList& settings) override;
  void FillHeaderRanges(TMyStringList& settings) override;
  int GetMenuValue(const std::string& name, std::string& value) const override;
  virtual void DoChangeBufferSize();
  virtual void DoChangeMenuRange();
  // Fires OnGetMinMax; without a handler nMin = nMax = n0 and Min = Max = 0.
  void DoGetMinMax(int trace, int z, int n0, int n1, int& nMin, int& nMax, double& min, double& max);

  // Life cycle and drawing.
  void Open();
  void Change(bool redraw = false);
  void Start();
  void Stop();
  void Roll(bool erase = true);
  void Block();
  void BlockDraw(bool erase = true);
  void Draw(bool erase = true);
  void Redraw(bool erase = true) { Draw(erase); }
  void EndUpdate(bool erase = true);
  void DrawMarker();

  // Transforms (W and H the plot's size).
  int32_t TToTnFree(double t) const;
  int32_t TToTn(double t) const;
  double TnToT(int32_t tn) const;
  int32_t XToXp(double x) const;
  int32_t YToYp(double y) const;

  // Marker n = 1, 2; 3 the reference marker.
  QPoint GetMarkerPos(int n) const;
  double GetMarkerT(int n) const;
  double GetMarkerX(int n) const;
  double GetMarkerY(int n) const;
  int ActiveMarker() const { return activeMarker_; }
  bool MarkerOn(int n) const { return n >= 1 && n <= 2 && markerOn_[n - 1]; }
  bool DeltaOn() const { return deltaOn_; }
  bool Square() const { return square_; }

  const TimeAxisHeader& Time() const { return time_; }
  // The plot's X axis (trace 1's Y keys) and Y axis (trace 2's Y keys).
  const TraceYHeader& XAxis() const { return xAxis_; }
  const TraceYHeader& YAxis() const { return yAxis_; }
  const std::string& XLabelFormat() const { return xLabelFormat_; }
  const std::string& XLeftLabel() const { return xLeftLabel_; }
  const std::string& XRightLabel() const { return xRightLabel_; }
  int32_t ZNum() const { return zNum_; }
  int32_t Z() const { return z_; }
  // The background and the trace colours that go with it (for the script's
  // drawing; the graph itself does not use the trace colours).
  ui::TColor BackgroundColor() const { return scheme_.background; }
  ui::TColor TraceColor() const { return scheme_.trace1; }
  ui::TColor Trace2Color() const { return scheme_.trace2; }

  // Every readable property with its script name, in a fixed order; the
  // active marker's entries are 0 while no marker is active.
  std::vector<std::pair<const char*, PropertyValue>> Properties() const;
  // A readable property by its script name; false for an unknown name.
  bool GetProperty(std::string_view name, PropertyValue& value) const;

  const QImage& GridBitmap() const { return gridImage_; }
  const QImage& WorkBitmap() const { return workImage_; }
  const QImage& OutputBitmap() const { return outputImage_; }
  ui::TPaintBox* PaintBoxGraph() const { return paintBoxGraph_; }
  ui::TShape* ShapeGraph() const { return shapeGraph_; }
  ui::TPanel* PanelMarker() const { return panelMarker_; }
  ui::TPanel* PanelY() const { return panelY_; }
  ui::TPanel* PanelYM() const { return panelYM_; }
  ui::TLabel* Label(std::string_view name) const { return labels_.Label(name); }
  std::string LabelText(std::string_view name) const { return labels_.Text(name); }

  // The mouse on the plot (x, y in plot pixels).
  void GraphMouseDown(MouseButton button, bool modifiers, int x, int y);
  void GraphMouseMove(bool leftOnly, int x, int y);
  void GraphDblClick();

  // The label updates; they wait while drawing is held.
  void DrawXLabels();
  void DrawYLabels();

  MinMaxEvent OnGetMinMax;
  TimeNotify OnMarkerZChange;
  MarkerEvent OnMarkerTChange;
  TimeNotify OnDeltaTChange;
  TimeNotify OnChange;
  HeaderChangeEvent OnChangeHeader;
  TimeNotify OnChangeBufferSize;
  TimeNotify OnChangeMenuRange;
  BitmapEvent OnDrawMask, OnRoll, OnBlock, OnDraw;
  MarkerTextEvent OnDrawMarkerText;
  MarkerColorEvent OnSetMarkerTextColor;
  XLabelEvent OnDrawXLabel;
  YLabelEvent OnDrawYLabel;
  ReadoutEvent OnEraseReadout, OnDrawReadout;
  PositionEvent OnSetMarkerPosition;

 protected:
  int DispatchMenuValue(const std::string& name, const std::string& value) override;
  void DefaultsApplied() override;

 private:
  void BuildControls();
  void LayoutGraphPanel();
  void LayoutMarkerPanel();
  void LayoutXPanel();
  void LayoutYPanel();
  void LayoutYMiddlePanel();
  int PlotWidth() const;
  int PlotHeight() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Header groups of Change.
  bool ReadTimeGroup();
  bool ReadXGroup();
  bool ReadYGroup();
  bool ReadZGroup();
  void ApplyTimeRanges();

  // Setters.
  int SetBorderColor(const std::string& name, std::string value);
  int SetBackgroundColor(const std::string& name, std::string value);
  int SetZ(const std::string& name, std::string value);
  int SetSquare(const std::string& name, std::string value);
  int SetMarkerActive(const std::string& name, std::string value);
  int SetDeltaT(const std::string& name, std::string value);
  int SetDeltaValue(const std::string& name, std::string value);
  int SetDeltaMarker(const std::string& name, std::string value);
  int ResetDelta(const std::string& name, std::string value);
  int ToggleDelta(const std::string& name, std::string value);
  int SetMarkerOn(const std::string& name, std::string value);
  int SetMarkerTime(const std::string& name, std::string value);
  // The marker a key "Marker<n>..." names: the active one for "Marker"
  // (0 with none), else n, or -1 for a number outside 1 .. 2.
  int MarkerOfKey(const std::string& name) const;
  void TurnOnDelta();
  void ReportActive();
  // Erases both markers with their old icons, then draws them again.
  void RedrawAllMarkers();

  // Drawing.
  void DrawGrid();
  void DrawBorder();
  void DrawNew(bool erase);
  void FireBitmapEvent(const BitmapEvent& event, ui::TCanvas& canvas);
  void FireReadoutEvent(const ReadoutEvent& event);
  void ShowOutput();
  void ClearReadout();
  void WriteReadout();
  // Restores rect of the output bitmap and the plot from the work bitmap.
  void RestoreRect(const QRect& rect);
  void ResizeBitmaps();
  // The value of a trace at time index tn of the shown frame.
  double ValueAt(int trace, int32_t tn);

  TimeAxisHeader time_;
  TraceYHeader xAxis_, yAxis_;
  std::string xLabelFormat_, xLeftLabel_, xRightLabel_;
  int32_t zNum_ = 0, z_ = 0;
  std::string zUnit_;

  std::array<bool, 2> markerOn_{};
  std::array<double, 2> markerT_{}, markerX_{}, markerY_{}, markerFraction_{};
  std::array<QPoint, 2> markerPos_{};
  double deltaT_ = 0, deltaX_ = 0, deltaY_ = 0;
  QPoint deltaPos_;
  int activeMarker_ = 0;
  bool deltaOn_ = false;
  bool square_ = false;

  BackgroundScheme scheme_ = BlackBackground();

  QImage gridImage_, workImage_, outputImage_;
  ui::TCanvas gridCanvas_, workCanvas_, outputCanvas_;

  ui::TPanel* panelMarker_ = nullptr;
  ReadoutPanel readout_;
  ui::TPanel* panelX_ = nullptr;
  ui::TPanel* panelY_ = nullptr;
  ui::TPanel* panelYM_ = nullptr;
  ui::TPanel* panelGraph_ = nullptr;
  ui::TPaintBox* paintBoxGraph_ = nullptr;
  ui::TShape* shapeGraph_ = nullptr;
  GraphLabels labels_;
};

}  // namespace tavik::graphs
