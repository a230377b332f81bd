#pragma once

// A grid of text cells with fixed (title) rows and columns, per-column
// widths, one row height, grid lines, a current cell and a selected range.
// The owner may draw every cell itself through OnDrawCell.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QWidget>

#include "widgets/canvas.h"
#include "widgets/control.h"

namespace tavik::ui {

// A range of cells, inclusive at both ends.
struct GridRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int32_t col, int32_t row) const { return col >= left && col <= right && row >= top && row <= bottom; }
};

class TStringGrid : public QWidget, public TControl {
 public:
  explicit TStringGrid(QWidget* parent);

  int32_t ColCount() const { return colCount_; }
  int32_t RowCount() const { return rowCount_; }
  // Counts below 1 count as 1; fixed counts stay below the counts. A size
  // of more than kMaxCells cells is refused (nothing changes).
  static constexpr int64_t kMaxCells = int64_t(1) << 20;
  void SetColCount(int32_t count);
  void SetRowCount(int32_t count);
  int32_t FixedCols() const { return fixedCols_; }
  int32_t FixedRows() const { return fixedRows_; }
  void SetFixedCols(int32_t count);
  void SetFixedRows(int32_t count);

  int32_t DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int32_t width);  // every column takes it
  int32_t DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int32_t height);
  int32_t ColWidth(int32_t col) const;
  void SetColWidth(int32_t col, int32_t width);
  static constexpr int32_t kLineWidth = 1;

  // Cell texts; reads outside the grid give the empty text, writes do nothing.
  std::string Cell(int32_t col, int32_t row) const;
  void SetCell(int32_t col, int32_t row, const std::string& text);

  // The current cell, kept among the non-fixed cells.
  int32_t Col() const { return col_; }
  int32_t Row() const { return row_; }
  void SetCol(int32_t col);
  void SetRow(int32_t row);
  const GridRect& Selection() const { return selection_; }
  void SetSelection(const GridRect& selection) { selection_ = selection; }
  // A click selects whole rows.
  bool rowSelect = false;
  // A drag extends the selection from the cell where it began.
  bool rangeSelect = false;

  // The first non-fixed row and column shown; the fixed ones always show.
  // The wheel scrolls rows (with Shift columns); a new current cell is
  // scrolled into view.
  int32_t TopRow() const { return topRow_; }
  int32_t LeftCol() const { return leftCol_; }
  void ScrollTo(int32_t topRow, int32_t leftCol);

  // The cell's rectangle in the grid's coordinates (fixed columns and rows
  // first, then the shown ones from LeftCol and TopRow on, lines between
  // them); empty for a cell scrolled out of view.
  QRect CellRect(int32_t col, int32_t row) const;
  // The cell under a point; false outside every cell.
  bool CellAt(const QPoint& point, int32_t& col, int32_t& row) const;

  // Draws the grid onto a canvas of the grid's size: lines in the grid's
  // line colour, then every cell through OnDrawCell (or plain when unset).
  void PaintTo(TCanvas& canvas);
  // The grid as it shows now, in an image of its size.
  QImage Render();

  std::function<void(TCanvas& canvas, int32_t col, int32_t row, const QRect& rect, bool selected, bool fixed)>
      OnDrawCell;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  // The cell range changes in size: told before and after, so the owner can
  // hold painting and keep its per-cell data in step.
  std::function<void()> OnSizeChanging;
  std::function<void(int32_t oldCols, int32_t oldRows)> OnSizeChanged;

  void Refresh() { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(class QMouseEvent* event) override;
  void mouseMoveEvent(class QMouseEvent* event) override;
  void mouseDoubleClickEvent(class QMouseEvent* event) override;
  void wheelEvent(class QWheelEvent* event) override;

 private:
  void Resize(int32_t cols, int32_t rows);
  void ClampCurrent();
  void SelectCell(int32_t col, int32_t row, bool extend);
  void ShowCurrent();
  // The columns and rows that begin inside the grid, in drawing order.
  std::vector<int32_t> ShownCols() const;
  std::vector<int32_t> ShownRows() const;

  int32_t colCount_ = 5;
  int32_t rowCount_ = 5;
  int32_t fixedCols_ = 1;
  int32_t fixedRows_ = 1;
  int32_t defaultColWidth_ = 64;
  int32_t rowHeight_ = 24;
  std::vector<int32_t> colWidths_;
  std::vector<std::string> cells_;  // row by row
  int32_t col_ = 1;
  int32_t row_ = 1;
  GridRect selection_{1, 1, 1, 1};
  int32_t anchorCol_ = 1, anchorRow_ = 1;
  int32_t topRow_ = 1;
  int32_t leftCol_ = 1;
};

}  // namespace tavik::ui
