#pragma once

// TTavikColor: the spectrogram graph. Every frame of measurement data
// becomes one row of coloured pixels, the newest frame in the bottom row;
// each value is one of 100 colour steps. The image holds palette indexes
// (Indexed8) and is shown through the graph's own palette as an RGB32
// picture, so a change of the shown value range, the background or
// monochrome mode repaints without fetching. Header and frames are pulled
// through events, one frame a row for all plot columns at once.

#include <array>
#include <string_view>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QImage>

#include "graphs/color_mapping.h"
#include "graphs/graph_base.h"
#include "graphs/graph_panels.h"
#include "graphs/plot_coordinates.h"
#include "graphs/peak_lists.h"
#include "graphs/plot_mouse.h"
#include "graphs/point_fetch.h"
#include "graphs/readout_panel.h"
#include "graphs/stale_areas.h"
#include "widgets/canvas.h"
#include "widgets/colors.h"
#include "widgets/paint_box.h"

namespace tavik::graphs {

// The header the graph read, readable as properties.
struct ColorHeader : TraceXHeader, TraceYHeader {
  int32_t multiAddr = 0, updatePosition = 0;
  int32_t zNum = 0;
  int32_t blockSize = 1;
  std::string zUnit;
};

// The shown part of the data; the snapshot is a copy of it.
struct ColorView {
  double areaXScale = 0, areaXStart = 0, areaXScaleRatio = 0, areaXStartRatio = 0;
  double areaYScale = 0, areaYStart = 0, areaYScaleRatio = 0, areaYStartRatio = 0;
  int32_t areaFirst = 0, areaCount = 0;
  int32_t zScale = 0, zStart = 0, zScaleRetain = 0, zStartRetain = 0;
};

class TTavikColor : public TTavikGraph {
 public:
  static constexpr int kBufferColumns = kMaxPlotColumns;
  static constexpr const char* kBlockWarning =
      "Warning: Spectrogram block lines may not be displayed with current view settings.";

  using FetchEvent = std::function<void(TTavikColor& sender, PointFetch& fetch, double& timeStamp,
                                        int& ret)>;
  using MinMaxEvent = std::function<void(TTavikColor& sender, int z, int n0, int n1, int& nMin,
                                         int& nMax, double& min, double& max)>;
  using ColorNotify = std::function<void(TTavikColor& sender)>;
  using HeaderChangeEvent =
      std::function<void(TTavikColor& sender, bool& changeX, bool& changeY, bool& changeZ)>;
  using DrawEvent =
      std::function<void(TTavikColor& sender, ui::TCanvas& bitmap, std::span<const int32_t> points)>;
  using MarkerEvent = std::function<void(TTavikColor& sender, int id)>;
  using LabelEvent = std::function<void(TTavikColor& sender, std::string& first, std::string& firstUnit,
                                         std::string& second, std::string& secondUnit)>;
  using MessageEvent = std::function<void(TTavikColor& sender, const std::string& msg)>;
  // (type1, X1, Y1, Z1, type2, X2, Y2, Z2); the handler may change the six texts.
  using MarkerTextEvent =
      std::function<void(TTavikColor& sender, std::string& type1, std::string& x1, std::string& y1,
                         std::string& z1, std::string& type2, std::string& x2, std::string& y2, std::string& z2)>;
  // (frame of the active marker, its data index, colour name to change).
  // (ShowBitmap's canvas, PaintBoxGraph), the shared palette selected in
  // the paint box's canvas.
  using ReadoutEvent = std::function<void(TTavikColor& sender, ui::TCanvas& eraseBitmap, ui::TPaintBox* box)>;
  // (plot width, plot height, PaintBoxGraph's canvas, x, y): draws a mark
  // at the marker's position; the handler may move the position.
  using MarkEvent =
      std::function<void(TTavikColor& sender, int width, int height, ui::TCanvas& canvas, int& x, int& y)>;
  using MarkerColorEvent = std::function<void(TTavikColor& sender, int z, int xn, std::string& colorStr)>;

  explicit TTavikColor(QWidget* parent = nullptr);
  ~TTavikColor() override;

  // The graph protocol.
  void ClearHeader() override;
  void FillDefaultSettings(TMyStringList& settings) override;
  void FillHeaderRanges(TMyStringList& settings) override;
  int GetMenuValue(const std::string& name, std::string& value) const override;
  int DoGetPointsWithMask(PointFetch& fetch, double& timeStamp);
  void DoGetMinMax(int z, int n0, int n1, int& nMin, int& nMax, double& min, double& max);
  virtual void DoChangeBufferSize();
  virtual void DoChangeMenuRange();

  // Life cycle.
  void Open();
  void Change();
  void Start();
  void Stop();
  void Release();
  void EndUpdate();

  // Drawing.
  void Draw();
  void Roll();
  void Block();
  void RedrawArea(int z0, int z1, int firstIndex, int lastIndex);
  // Forgets the area snapshot and draws everything again.
  void Redraw();
  void InvertTrigger();
  // The view form's mouse wheel: four rows towards older frames for a
  // positive delta, towards newer ones for a negative one.
  void GraphMouseWheel(int wheelDelta, bool& handled);
  int32_t DataToC(double value) const;

  // Z transforms between the graph's frames (0, -1, ...) and plot rows
  // (0 at the bottom); each gives 0 while ZScale is 0.
  int32_t ZnToZp(int32_t z) const;
  int32_t ZnToZpClip(int32_t z) const;
  int32_t ZpToZn(int32_t r) const;
  int32_t ZnToZpOld(int32_t z) const;
  // The X transforms of the shown area, and those of the area kept by the
  // last Stop (no columns once Redraw or an X header change cleared it).
  PlotCoordinates Coords() const;
  PlotCoordinates SnapshotCoords() const;
  int32_t ZSizeOf(int32_t zScale) const;
  int32_t GetZSize() const { return ZSizeOf(view_.zScale); }
  // Index of the top row: ceil(plot height / ZGap) - 1.
  int32_t TopRow() const;

  const ColorHeader& Header() const { return header_; }
  const ColorView& View() const { return view_; }
  int32_t ZGap() const { return zGap_; }
  ui::TColor BackgroundColor() const { return whiteBackground_ ? ui::clWhite : ui::clBlack; }
  // Pixel half-sizes of the marker icons and the delta mark.
  static constexpr int32_t kMarkSize = 16;

  using PropertyValue = std::variant<int32_t, double, std::string>;
  // Every readable property with its script name, in a fixed order; the
  // active marker's entries are 0 while no marker is active.
  std::vector<std::pair<const char*, PropertyValue>> Properties() const;
  // The palette indexes of the plot, the picture shown through the own
  // palette, the trigger strip and the own palette.
  const QImage& ImageBitmap() const { return imageBitmap_; }
  const QImage& ShowBitmap() const { return showBitmap_; }
  const QImage& TriggerBitmap() const { return triggerBitmap_; }
  const ColorPalette& OwnPalette() const { return ownPalette_; }
  const QImage& BarBitmap() const { return barBitmap_; }
  ui::TPaintBox* PaintBoxGraph() const { return paintBoxGraph_; }
  ui::TShape* ShapeGraph() const { return shapeGraph_; }
  // A sub-control label by its name ("LabelXL", "LabelYT", "LabelZB", ...).
  ui::TLabel* Label(std::string_view name) const;
  std::string LabelText(std::string_view name) const;
  ui::TPaintBox* PaintBoxTrigger() const { return paintBoxTrigger_; }
  ui::TPaintBox* PaintBoxColorBar() const { return paintBoxColorBar_; }
  std::span<const int32_t> Points() const { return {points_.data(), size_t(PlotWidth()) + 1}; }

  FetchEvent OnGetPointsWithMask;
  FetchEvent OnGetPoints;
  MinMaxEvent OnGetMinMax;
  ColorNotify OnChange;
  HeaderChangeEvent OnChangeHeader;
  ColorNotify OnChangeBufferSize;
  ColorNotify OnChangeMenuRange;
  DrawEvent OnDraw;
  MessageEvent OnBlockWarningMessage;
  MarkerEvent OnMarkerXChange;
  MarkerEvent OnMarkerZChange;
  ColorNotify OnDeltaXChange;
  ColorNotify OnDeltaZChange;
  MarkerTextEvent OnDrawMarkerText;
  MarkerColorEvent OnSetMarkerTextColor;
  ReadoutEvent OnEraseReadout, OnDrawReadout;
  MarkEvent OnDrawMarkerMark, OnDrawDeltaMark;
  // X axis: (XLeft, XLeftLabel, XRight, XRightLabel); colour bar: (YBottom,
  // YBottomUnit, YTop, YTopUnit); frames: (ZBottom, ZBottomUnit, ZTop, ZTopUnit).
  LabelEvent OnDrawXLabel;
  LabelEvent OnDrawYLabel;
  LabelEvent OnDrawZLabel;

  // Refreshes the values read at the markers and reports them; waits while
  // drawing is held.
  void DrawMarker();
  int ActiveMarker() const { return activeMarker_; }
  bool MarkerOn(int n) const { return n >= 1 && n <= 2 && markerOn_[n - 1]; }
  double GetMarkerX(int n) const { return n >= 1 && n <= 2 ? markerX_[n - 1] : 0; }
  double GetMarkerY(int n) const { return n >= 1 && n <= 2 ? markerY_[n - 1] : 0; }
  int32_t GetMarkerZ(int n) const { return n >= 1 && n <= 2 ? markerZ_[n - 1] : 0; }
  double GetMarkerT(int n) const { return n >= 1 && n <= 2 ? markerT_[n - 1] : 0; }
  // The marker's pixel position in the plot, as DrawMarker placed it last.
  QPoint GetMarkerPos(int n) const { return n >= 1 && n <= 2 ? markerPos_[n - 1] : QPoint(); }
  // The mouse on the plot (x, y in plot pixels).
  using MouseButton = graphs::MouseButton;
  void GraphMouseDown(MouseButton button, bool modifiers, int x, int y);
  void GraphMouseMove(bool leftOnly, int x, int y);
  void GraphMouseUp();
  void GraphDblClick();
  double DeltaX() const { return deltaX_; }
  double DeltaY() const { return deltaY_; }
  int32_t DeltaZ() const { return deltaZ_; }
  double DeltaT() const { return deltaT_; }
  bool DeltaMode() const { return deltaMode_; }

  // The label updates; they wait while drawing is held.
  void DrawXLabels();
  void DrawYLabels();
  void DrawZLabels();

 protected:
  int DispatchMenuValue(const std::string& name, const std::string& value) override;

 private:
  // One setter: the key as the table spells it and what it does.
  struct Setter;
  static const std::vector<Setter>& Setters();

  int PlotWidth() const;
  int PlotHeight() const;
  void BuildControls();
  void LayoutGraphPanel();
  void LayoutZPanel();
  void LayoutColorBarPanel();
  void LayoutXPanel();
  void ShowColorBar();
  void ComputeXExtent();
  void BuildPointColumns();
  void ReadXGroup();
  void ReadYGroup();
  void ApplyXRanges(bool changeX);
  void ApplyYRanges(bool changeY);
  void ApplyZRanges();
  void WriteZRanges(int32_t zNum, bool withDelta);
  void ForgetLastDrawn();
  void TakeSnapshot() { snapshot_ = view_; }
  int32_t HeaderMultiAddr();
  double AreaSpanXScale() const;
  void WriteXStepDefaults();
  void WriteYStepDefaults();
  void WriteZStepDefaults();

  // Setters.
  int SetBackgroundColor(const std::string& name, std::string value);
  int SetCompression(const std::string& name, std::string value);
  int SetZGap(const std::string& name, std::string value);
  int SetXStart(const std::string& name, std::string value);
  int SetXScale(const std::string& name, std::string value);
  int SetYStart(const std::string& name, std::string value);
  int SetYStartAt(const std::string& name, std::string value);
  int SetYScale(const std::string& name, std::string value);
  int SetRatio(const std::string& name, std::string value);
  int SetZStart(const std::string& name, std::string value);
  int SetZScale(const std::string& name, std::string value);
  int SetZRetain(const std::string& name, std::string value);
  int SetZSize(const std::string& name, std::string value);
  int SetFlag(const std::string& name, std::string value);
  int SetItem(const std::string& name, std::string value);
  int SetBorderColor(const std::string& name, std::string value);
  int SetAutoYScale(const std::string& name, std::string value);
  int SetFullYScale(const std::string& name, std::string value);
  int SetFullScale(const std::string& name, std::string value);
  int SetSpan(const std::string& name, std::string value);
  int SetMonochrome(const std::string& name, std::string value);
  void LimitAreaXStart();
  void ReportXRatios(bool scale);
  void LimitAreaYStart();
  void ReportYView();
  // Takes a new Y view (the scale only when scaleChanged), reports it and
  // rebuilds the palette.
  void ShowYView(bool scaleChanged, double scale, double start);
  void ApplyZScale(int32_t zScale);
  void LimitZStart();

  // Markers.
  void DefaultsApplied() override;
  int DispatchMarkerKey(const std::string& name, const std::string& value, bool& known);
  int SetMarkerActive(std::string value);
  int SetMarkerOn(int n, std::string value);
  int SetMarkerX(int n, std::string value);
  int SetMarkerZ(int n, std::string value);
  int SetDeltaX(std::string value);
  int SetDeltaZ(std::string value);
  int SetDeltaY(std::string value);
  int SetDeltaMarker(std::string value);
  int ResetDelta();
  int ToggleDelta();
  int SetSearchSeparation(std::string value);
  // "Marker:XPeak", "Marker:YPeak" and "Marker:SearchMax"; "Marker:SearchMin".
  int PeakCommand(const std::string& key, const std::string& value);
  int SearchMin(const std::string& value);
  void RebuildPeakLists();
  // Fetches the active marker's frame for all columns, minimum and maximum.
  void FetchActiveFrame();
  // Moves the active marker to the index of the largest (or smallest) value
  // of a column.
  int MoveActiveToColumn(int32_t column, bool useMin);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void TakeDeltaFromActive();
  void ReportActiveKeys();
  double FetchTimeStamp(int32_t z);
  double ValueAt(double x, int32_t z);
  void RefreshTimeStamps();
  // The data frame that the graph's frame z stands for.
  int32_t DataFrame(int32_t z) const;
  // Readout texts, colour and titles for the active marker.
  void WriteReadout();
  void PlaceMarkers();
  void FireReadoutEvents();
  // Restores the shown picture under the marks that moved or went off,
  // then draws the marks, the sprites and the delta cross into the paint box.
  void EraseMarks(const std::array<QPoint, 2>& newPos, QPoint newDeltaPos);
  void DrawMarks();
  // Copies rect of the shown picture into the paint box.
  void RestoreShown(const QRect& rect);
  void LayoutMarkerPanel();
  void ReplaceMarkers();
  void ClampMarkerFrames();

  // Drawing.
  void RebuildPalette();
  bool BlockLinesVisible() const;
  // Fetches the graph's frame z for columns c0 .. c1 into the buffers; the
  // fetch's Ret with the block-start bit of row r added.
  int FetchFrame(int32_t r, int32_t z, int c0, int c1) { return FetchFrame(r, z, c0, c1, minMax_); }
  int FetchFrame(int32_t r, int32_t z, int c0, int c1, int32_t minMax);
  // The palette indexes of columns c0 .. c1 from the fetched buffers.
  void ComposeColumns(int c0, int c1, uint8_t* line) const;
  // Writes the fetched frame into row r (columns c0 .. c1) and its trigger lines.
  void WriteRow(int32_t r, int ret, int c0, int c1);
  void WriteTriggerLines(int bottomLine, int ret);
  // Fetches and writes rows first .. last (future frames skipped, the loop
  // ends at the oldest frame); true when a row had a block start while
  // block lines are not visible.
  bool FetchRows(int32_t first, int32_t last);
  // Moves the lines of both images by dy (negative: up); the freed lines
  // are filled with the background when clear is set.
  void ScrollImages(int dy, bool clear);
  void FillImages();
  // Renders rect of the index image into the shown picture and shows it.
  void ShowRect(const QRect& rect);
  void ShowAll() { ShowRect(imageBitmap_.rect()); }
  void FireDrawEvent();
  void ShowTrigger();
  void FireBlockWarning(const std::string& msg);
  // Lines of untriggered frames take the graph's colour, of triggered ones
  // its font colour.
  QRgb StripColor() const;
  QRgb StripFontColor() const;

  ColorHeader header_;
  ColorView view_;
  ColorView snapshot_;
  int32_t zGap_ = 1;
  int32_t minMax_ = -1;
  bool compressionMin_ = false;
  bool span_ = false;
  bool holdYScale_ = false;
  bool monochrome_ = false;
  bool whiteBackground_ = false;
  std::string yScaleBase_ = "Stop";
  int32_t lastMultiAddr_ = -1;
  int32_t lastUpdatePosition_ = -1;
  // First and last pixel column of every sub-frame.
  std::vector<std::pair<int32_t, int32_t>> subFrames_;

  std::array<int32_t, kBufferColumns + 1> points_{};
  std::array<double, kBufferColumns> dataMin_{};
  std::array<double, kBufferColumns> dataMax_{};
  std::array<int32_t, kBufferColumns> mask_{};
  std::array<uint8_t, kBufferColumns> rowBuffer_{};

  ColorPalette ownPalette_{};
  QImage imageBitmap_;
  QImage showBitmap_;
  QImage triggerBitmap_;
  QImage barBitmap_;
  QImage barShowBitmap_;
  ui::TCanvas showCanvas_;
  // Parts of the shown picture the draw handler drew over.
  StaleAreas marked_;

  std::array<bool, 2> markerOn_{};
  std::array<double, 2> markerX_{}, markerY_{}, markerT_{}, markerFraction_{};
  std::array<int32_t, 2> markerZ_{};
  double deltaX_ = 0, deltaY_ = 0, deltaT_ = 0;
  int32_t deltaZ_ = 0;
  int activeMarker_ = 0;
  bool deltaMode_ = false;
  PeakLists peaks_;
  std::array<QPoint, 2> markerPos_{};
  QPoint deltaPos_;
  // Set while the paint box paints: what is drawn then is shown at once.
  bool painting_ = false;

  ui::TPanel* panelMarker_ = nullptr;
  ReadoutPanel readout_;
  ui::TPanel* panelX_ = nullptr;
  ui::TPanel* panelZ_ = nullptr;
  ui::TPanel* panelColorBar_ = nullptr;
  ui::TPaintBox* paintBoxColorBar_ = nullptr;
  GraphLabels labels_;
  ui::TPanel* panelGraph_ = nullptr;
  ui::TPaintBox* paintBoxGraph_ = nullptr;
  ui::TShape* shapeGraph_ = nullptr;
  ui::TPaintBox* paintBoxTrigger_ = nullptr;
};

}  // namespace tavik::graphs
