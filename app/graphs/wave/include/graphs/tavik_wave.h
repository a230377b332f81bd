#pragma once

// TTavikWave: the waveform and spectrum graph. Two traces, each drawn from
// one minimum/maximum pair per plot column that the script hands out on
// request; an optional persistence picture behind them; header, points and
// picture are pulled through events (the view form forwards them to the
// script object it binds).

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <QImage>
#include <QPoint>

#include "graphs/color_schema.h"
#include "graphs/frame_update_rate.h"
#include "graphs/graph_base.h"
#include "graphs/graph_panels.h"
#include "graphs/peak_lists.h"
#include "graphs/readout_panel.h"
#include "graphs/plot_mouse.h"
#include "graphs/point_fetch.h"
#include "graphs/lux_bitmap.h"
#include "graphs/marked_points.h"
#include "graphs/marker_mouse.h"
#include "graphs/stale_areas.h"
#include "graphs/trace_polyline.h"
#include "graphs/plot_coordinates.h"
#include "widgets/canvas.h"
#include "widgets/paint_box.h"

namespace tavik::graphs {

// The header the graph read, readable as properties.
struct WaveHeader : TraceXHeader, TraceYHeader {
  int32_t multiAddr = 0, updatePosition = 0;
  double xShift = 0, yOffset = 0;
  int32_t zNum = 0, zNum2 = 0, z = 0, z2 = 0;
  double t = 0;
  std::string zUnit;
  std::string xUnit2, xMiddleUnit2, yUnit2, yMiddleUnit2;
};

// The shown part of the data.
struct WaveView {
  double areaXScale = 0, areaXStart = 0, areaXScaleRatio = 0, areaXStartRatio = 0;
  double areaYScale = 0, areaYStart = 0, areaYScaleRatio = 0, areaYStartRatio = 0;
  int32_t areaFirst = 0, areaCount = 0;
};

using PropertyValue = std::variant<int32_t, double, std::string>;

// The key an alias key stands for ("XGridVisible" -> "Grid:X"), or empty.
std::string_view WaveAliasTarget(std::string_view name);

class TTavikWave : public TTavikGraph {
 public:
  static constexpr int kBufferColumns = kMaxPlotColumns;

  using FetchEvent = std::function<void(TTavikWave& sender, PointFetch& fetch, double& timeStamp,
                                        int& ret)>;
  using ModifyEvent = std::function<void(TTavikWave& sender, PointFetch& fetch)>;
  using MinMaxEvent = std::function<void(TTavikWave& sender, int trace, int z, int n0, int n1,
                                         int& nMin, int& nMax, double& min, double& max)>;
  using LuxEvent = std::function<void(TTavikWave& sender, std::span<int32_t> bitmapData, int& ret)>;
  using WaveNotify = std::function<void(TTavikWave& sender)>;
  using MarkerXEvent = std::function<void(TTavikWave& sender, int id)>;
  using HeaderChangeEvent =
      std::function<void(TTavikWave& sender, bool& changeX, bool& changeY, bool& changeZ)>;
  using GridEvent =
      std::function<void(TTavikWave& sender, ui::TCanvas& bitmap, std::span<const int32_t> points)>;
  using TraceEvent = std::function<void(TTavikWave& sender, bool valid1, bool valid2,
                                        ui::TCanvas& bitmap, std::span<const int32_t> points)>;
  using XLabelEvent = std::function<void(TTavikWave& sender, std::string& xLeft,
                                         std::string& xLeftLabel, std::string& xRight,
                                         std::string& xRightLabel)>;
  using MarkerTextEvent = std::function<void(TTavikWave& sender, std::string& type1,
                                             std::string& x1, std::string& y1, std::string& type2,
                                             std::string& x2, std::string& y2)>;
  using MarkerColorEvent =
      std::function<void(TTavikWave& sender, int markerXn, std::string& colorStr)>;
  using ReadoutEvent = std::function<void(TTavikWave& sender, ui::TCanvas& eraseBitmap,
                                          ui::TCanvas& bitmap, ui::TPaintBox* paintBox)>;
  using TriggerDrawEvent = std::function<void(TTavikWave& sender, ui::TCanvas& bitmap,
                                              ui::TPaintBox* paintBox, int offset)>;
  using MarkedPointAddEvent = std::function<void(TTavikWave& sender, double x, double y)>;
  using MarkedPointChangeEvent =
      std::function<void(TTavikWave& sender, int index, double x, double y)>;
  using YLabelEvent = std::function<void(TTavikWave& sender, std::string& bottom,
                                         std::string& bottomUnit, std::string& middle,
                                         std::string& middleUnit, std::string& top,
                                         std::string& topUnit)>;

  explicit TTavikWave(QWidget* parent = nullptr);
  ~TTavikWave() override;

  // The graph protocol.
  void ClearHeader() override;
  void FillDefaultSettings(TMyStringList& settings) override;
  void FillHeaderRanges(TMyStringList& settings) override;
  virtual int DoGetPointsWithMask(PointFetch& fetch, double& timeStamp);
  virtual void DoModifyPointsWithMask(PointFetch& fetch);
  virtual void DoGetMinMax(int trace, int z, int n0, int n1, int& nMin, int& nMax, double& min,
                           double& max);
  virtual void ResetTraces();
  virtual void DoChangeBufferSize();
  virtual void DoChangeMenuRange();

  // Repaints the plot, then the trigger area, then the graph itself.
  void Invalidate();

  // Life cycle.
  void Open();
  void Change(bool redraw);
  void Open2();
  void Change2();
  void Start() { ResetTraces(); }
  void Release();
  void Stop();
  void Monitor(bool erase);
  void Roll(bool erase);
  void Block();
  void BlockDraw(bool erase);
  void Draw(bool erase);
  void DrawNew(bool erase);
  void RedrawArea(int firstIndex, int lastIndex);
  void Redraw(bool erase);
  void EndUpdate(bool erase);
  // Marker Y values, readout, sprites, delta cross and the readout and
  // trigger events, drawn over the output bitmap.
  virtual void DrawMarker();
  // Fires OnDrawTrigger alone.
  void DrawTrigger();
  void DrawMarkedPoints();
  // The settings table's value of a key, with the aliases and the marker
  // keys that are read from the graph's state.
  int GetMenuValue(const std::string& name, std::string& value) const override;

  // The mouse on the plot (x, y in plot pixels).
  using MouseButton = graphs::MouseButton;
  void MouseDown(MouseButton button, bool modifiers, int x, int y);
  void MouseMove(bool leftOnly, int x, int y);
  void MouseUp(int x, int y);
  void DoubleClick();
  void DrawGrid();
  void DrawXLabels();
  void DrawYLabels();
  void DrawColorBar();

  // Transforms.
  PlotCoordinates Coords() const;
  int32_t ZeroXToXnFree(double x) const { return Coords().ZeroXToXnFree(x); }
  int32_t XToXnFree(double x) const { return Coords().XToXnFree(x); }
  int32_t ZeroXToXn(double x) const { return Coords().ZeroXToXn(x); }
  int32_t XToXn(double x) const { return Coords().XToXn(x); }
  double ZeroXnToX(int32_t xn) const { return Coords().ZeroXnToX(xn); }
  double XnToX(int32_t xn) const { return Coords().XnToX(xn); }
  int32_t XnToXpFree(int32_t xn) const { return Coords().XnToXpFree(xn); }
  int32_t XnToXp(int32_t xn) const { return Coords().XnToXp(xn); }
  int32_t XnToXpClip(int32_t xn) const { return Coords().XnToXpClip(xn); }
  int32_t XpToXnFree(int32_t xp) const { return Coords().XpToXnFree(xp); }
  int32_t XpToXn(int32_t xp) const { return Coords().XpToXn(xp); }
  int32_t XpToXnMax(int32_t xp) const { return Coords().XpToXnMax(xp); }
  int32_t YToYp(double y) const { return Coords().YToYp(y); }
  double YpToY(int32_t yp) const { return Coords().YpToY(yp); }

  // Readable properties by name; nothing for an unknown name.
  std::optional<PropertyValue> GetProperty(std::string_view name) const;
  static std::span<const char* const> PropertyNames();

  const WaveHeader& Header() const { return header_; }
  const WaveView& View() const { return view_; }
  std::span<const int32_t> Points() const { return {points_.data(), size_t(PlotWidth()) + 1}; }
  const std::vector<FrameColumns>& Frames() const { return frames_; }
  int PlotWidth() const;
  int PlotHeight() const;
  ui::TColor BackgroundColor() const { return backgroundColor_; }
  ui::TColor TraceColor() const { return traceColor_; }
  ui::TColor Trace2Color() const { return trace2Color_; }
  const QImage& OutputBitmap() const { return outputImage_; }
  const QImage& TriggerBitmap() const { return triggerImage_; }
  TLuxBitmap& LuxBitmap() { return lux_; }
  TColorSchema& ColorSchema() { return colorSchema_; }
  const TLuxFrameUpdateRate& FrameRate() const { return frameRate_; }
  ui::TPaintBox* PaintBoxGraph() const { return paintBoxGraph_; }
  ui::TPaintBox* PaintBoxTrigger() const { return paintBoxTrigger_; }
  ui::TPanel* PanelGraph() const { return panelGraph_; }
  ui::TPanel* PanelMarker() const { return panelMarker_; }
  std::string LabelText(std::string_view name) const;
  // A label of the graph by its name ("LabelXL", "LabelMarkerTitle2" ...).
  ui::TLabel* Label(std::string_view name) const;

  FetchEvent OnGetPoints;
  FetchEvent OnGetPointsWithMask;
  ModifyEvent OnModifyPointsWithMask;
  MinMaxEvent OnGetMinMax;
  LuxEvent OnGetLuxBitmap;
  WaveNotify OnMarkerZChange, OnDeltaZChange, OnDeltaXChange;
  MarkerXEvent OnMarkerXChange;
  WaveNotify OnChange, OnChangeBufferSize, OnChangeMenuRange;
  HeaderChangeEvent OnChangeHeader;
  GridEvent OnDrawMask, OnDrawGrid;
  TraceEvent OnRoll, OnBlock, OnDraw;
  XLabelEvent OnDrawXLabel;
  YLabelEvent OnDrawYLabel;
  MarkerTextEvent OnDrawMarkerText;
  MarkerColorEvent OnSetMarkerTextColor;
  ReadoutEvent OnEraseReadout, OnDrawReadout;
  TriggerDrawEvent OnEraseTrigger, OnDrawTrigger;
  MarkedPointAddEvent OnMarkedPointsAdd;
  MarkedPointChangeEvent OnMarkedPointsChange;

  const std::vector<MarkedPoint>& MarkedPoints() const { return markedPoints_.Points(); }
  int ActiveMarker() const { return activeMarker_; }
  double MarkerX(int n) const { return markerX_[n - 1]; }
  double MarkerY(int n) const { return markerY_[n - 1]; }
  QPoint MarkerPos(int n) const { return markerPos_[n - 1]; }
  double DeltaX() const { return deltaX_; }
  double DeltaY() const { return deltaY_; }
  QPoint DeltaPos() const { return deltaPos_; }
  // Whether the edit setting is "On".
  bool Editing() const { return edit_; }
  int SelectedMarkedPoint() const { return markedPoints_.Selected(); }

 protected:
  // Mouse events of the plot's paint box go to the marker mouse handling.
  bool eventFilter(QObject* watched, QEvent* event) override;
  int DispatchMenuValue(const std::string& name, const std::string& value) override;
  void DefaultsApplied() override;
  void PaletteChanged() override;

 private:
  struct TraceBuffers {
    bool visible = true;
    Compression compression = Compression::MinMax;
    bool envelope = false;
    bool bitmap = false;
    std::array<double, kBufferColumns> dataMin{};
    std::array<double, kBufferColumns> dataMax{};
    std::array<int32_t, kBufferColumns> mask{};
    int ret = 1;
    std::vector<QPoint> polyline;
  };
  struct SettingRow;

  // Controls and layout.
  void BuildControls();
  void LayoutGraphPanel();
  void LayoutYPanel();
  void LayoutYMiddlePanel();
  void LayoutXPanel();
  void LayoutTriggerPanel();
  void LayoutMarkerPanel();
  void LayoutTriggerArea();
  void ResizeBitmaps();

  // Header.
  void ReadXGroup();
  void ReadYGroup();
  void ComputeXExtent();
  void ApplyXRanges(bool changeX);
  void ApplyYRanges(bool changeY);
  void PlaceMarkersAfterChange(bool xStartChanged, bool changeX, bool xShiftChanged,
                               double oldXShift, double oldDeltaColumn);
  void ReapplyXShift(bool always);
  void WriteZRange(const char* key, int32_t zNum);
  void RereadZRanges();
  void FetchTimeStamp();
  void WriteXStepDefaults();
  void WriteYStepDefaults();
  void WriteXRanges(double stepBefore, double markerStepBefore, bool keepSteps);
  double XWithT(double x) const;
  double AreaSpanXScale() const;
  void BuildPointColumns();
  void ForgetLastDrawn();
  void TakeSnapshot() { snapshot_ = view_; }

  // Drawing.
  int FrameZ(int trace) const;
  bool DrawsTrace2() const;
  int ReadMultiAddr();
  void RenewWorkBitmap(bool countFrame);
  bool Fetch(int trace, int p0, int p1);
  void DrawTrace(int trace, int start, int last);
  void FetchAndDrawTraces(int b, int drawFrom, int c, bool testZNum, bool& valid1, bool& valid2);
  void FireTraceEvent(const TraceEvent& event, bool valid1, bool valid2);
  void FireGridEvent(const GridEvent& event);
  void ShowOutput(const QRect& part);
  void ShowOutput(const StaleAreas& parts);
  void RefreshOutput(const QRect& changed);
  void DrawTriggerBlank();
  int32_t LastColumnOf(int32_t index) const;

  // Persistence.
  int32_t GetLuxBitmap();
  void StretchLuxOverWork();
  void RebuildLuxTables();

  // Settings.
  static const std::vector<SettingRow>& SettingRows();
  int SetBackground(const std::string& name, std::string value);
  int SetColorScale(const std::string& key, std::string value,
                    void (*apply)(TTavikWave&, const std::string&));
  void ShiftMarkers(double shift);
  int SetXStart(std::string value);
  int SetXScale(std::string value);
  int FinishXArea(const char* key, const std::string& value);
  int SetYStart(std::string value);
  int SetYScale(std::string value);
  int SetTraceZ(int trace, std::string value);
  void SetYCenterStop();
  int SetBorderColorKey(std::string value);
  void ApplyFullYScale();
  int FullYScale();
  int FullScale();
  int AutoYScale();
  int ColorFullScale();
  // "Scale:YStart", its centre and stop, the Y ratios and their keys.
  void WriteYViewKeys();

  WaveHeader header_;
  WaveView view_;
  WaveView snapshot_;
  std::array<TraceBuffers, 2> traces_;
  std::array<int32_t, kBufferColumns + 1> points_{};
  std::vector<FrameColumns> frames_;
  std::vector<int32_t> luxWords_;
  TLuxBitmap lux_;
  TColorSchema colorSchema_;
  TLuxFrameUpdateRate frameRate_;

  // Markers.
  int DataTrace(int n) const;
  Compression MarkerCompression(int n) const;
  double ReadY(double x, int dataTrace, Compression compression);
  void ComputeMarkerY();
  void WriteReadout();
  void ClearReadout();
  void PlaceMarkers();
  void FireReadoutEvents();
  void DrawSprites();
  void DrawDeltaCross();
  QPoint MarkedPointPixel(const MarkedPoint& point) const;
  std::pair<double, double> MarkedPointValue(const MarkedPoint& point, int x, int y) const;
  void EraseMarkedPoint(const MarkedPoint& point);
  void DrawOverlaySprite(std::string_view name, QPoint centre);
  int DispatchMarkerKey(const std::string& name, const std::string& value, bool& known);
  int SetMarkerActive(std::string value);
  int SetMarkerOn(int n, std::string value);
  int SetMarkerTrace(int n, std::string value);
  int SetMarkerX(int n, std::string value);
  int SetDeltaMarker(std::string value);
  int SetDeltaX(std::string value);
  int ResetDelta();
  int ToggleDelta();
  int SetEdit(const std::string& key, std::string value);
  int PeakCommand(const std::string& key, const std::string& value);
  int SearchMin(const std::string& value);
  int MoveActiveToColumn(int column, bool useMin);
  void RebuildPeakTable();
  void BindMarkedPoints();
  void BindMouse();
  void NotifyMarkerAliases();
  void DrawMarkerErased();

  std::array<double, 2> markerX_{};
  std::array<double, 2> markerY_{};
  std::array<bool, 2> markerOn_{};
  std::array<int, 2> markerTrace_{1, 1};
  std::array<QPoint, 2> markerPos_{};
  std::array<double, 2> markerFraction_{};
  double deltaX_ = 0, deltaY_ = 0;
  QPoint deltaPos_;
  bool deltaMarker_ = false;
  bool edit_ = false;
  double yOffset_ = 0;
  int activeMarker_ = 0;
  MarkedPointList markedPoints_;
  MarkerMouse mouse_{*this, markedPoints_};
  PeakLists peaks_;

  int frontTrace_ = 1;
  bool gridX_ = true, gridY_ = true, gridXZero_ = true, gridYZero_ = true;
  bool luxOn_ = false, luxUpdateRate_ = false, triggerOn_ = false;
  bool holdYScale_ = false, span_ = false;
  std::string yBase_ = "Stop";
  ui::TColor backgroundColor_ = ui::clBlack;
  ui::TColor traceColor_ = ui::clYellow;
  ui::TColor trace2Color_ = ui::clLime;
  int32_t lastMultiAddr_ = -1;
  int32_t lastUpdatePosition_ = -1;

  QImage gridImage_, workImage_, outputImage_, triggerImage_;
  ui::TCanvas gridCanvas_, workCanvas_, outputCanvas_, triggerCanvas_;
  // Where the output bitmap or the shown picture may differ from the work
  // bitmap with the markers over it: work parts not yet copied on and what
  // the last marker drawing put over it.
  StaleAreas stale_;

  ui::TPanel* panelMarker_ = nullptr;
  ui::TPanel* panelTriggerX_ = nullptr;
  ui::TPanel* panelTrigger_ = nullptr;
  ui::TPanel* panelX_ = nullptr;
  ui::TPanel* panelY_ = nullptr;
  ui::TPanel* panelYM_ = nullptr;
  ui::TPanel* panelGraph_ = nullptr;
  ui::TPaintBox* paintBoxGraph_ = nullptr;
  ui::TPaintBox* paintBoxTrigger_ = nullptr;
  ui::TShape* shapeGraph_ = nullptr;
 public:
  const ui::TShape* ShapeGraph() const { return shapeGraph_; }

 private:
  ui::TShape* shapeTrigger_ = nullptr;
  GraphLabels labels_;
  ReadoutPanel readout_;
};

}  // namespace tavik::graphs
