#pragma once

// The readout component of a readout slot: an area of freely placed labels,
// a string grid whose cells have their own colours (also colour changes
// inside one cell's text), and a console. Every colour attribute holds two
// colours: the first while the component (its parent's background) is
// black, the second otherwise.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "readout/cell_painter.h"
#include "readout/console_edit.h"
#include "readout/readout_attributes.h"
#include "readout/readout_layout.h"
#include "readout/string_grid.h"
#include "widgets/controls.h"

namespace tavik {

// A label number and its record: the label (none until first used), its
// corner and offsets, its own attributes.
struct TLabelAttr {
  ui::TLabel* label = nullptr;
  LabelCorner corner = LabelCorner::TopLeft;
  int32_t x = 0;
  int32_t y = 0;
  PartAttributes attributes;
};

// One grid cell's colours and its colour changes.
class TCellAttr {
 public:
  ColorPair color;
  ColorPair fontColor;
  ColorPair selectedColor;
  ColorPair selectedFontColor;
  std::vector<ColorChange> colorChanges;
};

// The grid-wide colours besides the grid's own Color and FontColor.
struct GridColorAttributes {
  ColorPair selectedColor;
  ColorPair selectedFontColor;
  ColorPair fixedColor;
  ColorPair fixedFontColor;
};

using TLabelClick = std::function<void(QWidget* sender, int32_t n)>;

class TTavikReadout : public QWidget, public ui::TControl {
 public:
  static constexpr int32_t kLabelCount = 1000;

  explicit TTavikReadout(QWidget* parent);
  ~TTavikReadout() override;

  // Brings the component to its state after creation: no labels, an empty
  // grid without attributes, both layouts "Client" with 100 percent.
  void Reset();

  bool ReadOnly() const { return Console->ReadOnly(); }
  void SetReadOnly(bool readOnly) { Console->SetReadOnly(readOnly); }
  bool ColumnSelect() const { return columnSelect_; }
  void SetColumnSelect(bool on);
  bool RowSelect() const { return Grid->rowSelect; }
  void SetRowSelect(bool on);

  TLabelClick OnLabelClick;
  std::function<void()> OnGridClick;
  std::function<void()> OnGridDblClick;

  // Console.
  void SetConsoleProperty(const std::string& name, const std::string& value);
  std::string GetConsoleProperty(const std::string& name) const;
  void ClearText();
  std::string GetText() const { return Console->Text(); }
  void SetText(const std::string& text) { Console->SetText(text); }
  void Write(const std::string& text) { Console->Write(text); }
  void WriteLine(const std::string& text) { Console->WriteLine(text); }
  void WriteColoredLine(const std::string& text, const std::string& colorName);

  // Labels: n = −1 is the label area, 0..999 a label.
  void SetLabelProperty(int32_t n, const std::string& name, const std::string& value);
  std::string GetLabelProperty(int32_t n, const std::string& name) const;
  void ClearLabel();
  void RefreshLabel() { LabelArea->update(); }
  void SetLabelAlign(const std::string& align, int32_t percent) { SetLayout(labelLayout_, align, percent, false); }
  void SetLabelPixelAlign(const std::string& align, int32_t pixels) { SetLayout(labelLayout_, align, pixels, true); }
  // The label of a number, null while unused or out of range.
  ui::TLabel* Label(int32_t n) const;

  // Grid.
  void SetGridAlign(const std::string& align, int32_t percent) { SetLayout(gridLayout_, align, percent, false); }
  void SetGridPixelAlign(const std::string& align, int32_t pixels) { SetLayout(gridLayout_, align, pixels, true); }
  void SetColCount(int32_t count) { Grid->SetColCount(count); }
  void SetRowCount(int32_t count) { Grid->SetRowCount(count); }
  int32_t GetColCount() const { return Grid->ColCount(); }
  int32_t GetRowCount() const { return Grid->RowCount(); }
  void SetFixedCols(int32_t count) { Grid->SetFixedCols(count); }
  void SetFixedRows(int32_t count) { Grid->SetFixedRows(count); }
  int32_t GetFixedCols() const { return Grid->FixedCols(); }
  int32_t GetFixedRows() const { return Grid->FixedRows(); }
  void SetCol(int32_t col) { Grid->SetCol(col); }
  void SetRow(int32_t row) { Grid->SetRow(row); }
  int32_t GetCol() const { return Grid->Col(); }
  int32_t GetRow() const { return Grid->Row(); }
  void SetCell(int32_t col, int32_t row, const std::string& text);
  std::string GetCell(int32_t col, int32_t row) const { return Grid->Cell(col, row); }
  void SetCellProperty(int32_t col, int32_t row, const std::string& name, const std::string& value);
  std::string GetCellProperty(int32_t col, int32_t row, const std::string& name) const;
  // False when the colour does not convert (nothing changes then).
  bool SetStringColorChange(int32_t col, int32_t row, int32_t position, const std::string& color);
  void AdjustColWidths();
  void ClearGrid();
  void RefreshGrid() { Grid->Refresh(); }
  // The attributes of a cell, null outside the grid.
  const TCellAttr* CellAttr(int32_t col, int32_t row) const;

  int32_t GetPixelWidth() const { return Width(); }
  int32_t GetPixelHeight() const { return Height(); }

  // True while the component shows its second (inverted) colours.
  bool Inverted() const { return Color() != ui::clBlack; }

  // The parts.
  ui::TPanel* LabelArea;
  ui::TPanel* ClientPanel;
  ui::TStringGrid* Grid;
  ui::TConsoleEdit* Console;

 protected:
  // The parent's colour or font changed: every part takes its attributes
  // again.
  void Changed() override;

 private:
  void SetLayout(PartLayout& layout, const std::string& align, int32_t value, bool pixels);
  void ApplyLayout(const PartLayout& layout, ui::TControl& part, ui::TControl& other, const ui::TControl& parent);
  void ApplyAttributes();
  void ApplyLabel(TLabelAttr& record);
  void PlaceLabel(const TLabelAttr& record);
  void PlaceLabels();
  ui::TLabel* CreateLabel(int32_t n);
  void DrawCell(ui::TCanvas& canvas, int32_t col, int32_t row, const QRect& rect, bool selected, bool fixed);
  void GridSizeChanged(int32_t oldCols, int32_t oldRows);
  TCellAttr* MutableCellAttr(int32_t col, int32_t row);
  int32_t ZeroWidth(size_t characters) const;

  std::vector<TLabelAttr> labels_;
  PartAttributes labelAreaAttributes_;
  PartAttributes consoleAttributes_;
  PartAttributes gridAttributes_;  // Color, FontColor and font of the grid
  GridColorAttributes gridColors_;
  std::vector<std::unique_ptr<TCellAttr>> cells_;  // row by row, as the grid
  PartLayout labelLayout_;
  PartLayout gridLayout_;
  bool columnSelect_ = false;
  bool busy_ = false;
  bool applying_ = false;
};

}  // namespace tavik
