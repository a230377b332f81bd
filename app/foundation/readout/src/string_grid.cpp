#include "readout/string_grid.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tavik::ui {

TStringGrid::TStringGrid(QWidget* parent) : QWidget(parent), TControl(this) {
  colWidths_.assign(size_t(colCount_), defaultColWidth_);
  cells_.assign(size_t(colCount_) * size_t(rowCount_), "");
}

void TStringGrid::Resize(int32_t cols, int32_t rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols == colCount_ && rows == rowCount_) return;
  if (int64_t(cols) * int64_t(rows) > kMaxCells) return;
  if (OnSizeChanging) OnSizeChanging();
  std::vector<std::string> cells(size_t(cols) * size_t(rows));
  for (int32_t r = 0; r < std::min(rows, rowCount_); ++r)
    for (int32_t c = 0; c < std::min(cols, colCount_); ++c)
      cells[size_t(r) * size_t(cols) + size_t(c)] = std::move(cells_[size_t(r) * size_t(colCount_) + size_t(c)]);
  int32_t oldCols = colCount_, oldRows = rowCount_;
  cells_ = std::move(cells);
  colWidths_.resize(size_t(cols), defaultColWidth_);
  colCount_ = cols;
  rowCount_ = rows;
  fixedCols_ = std::min(fixedCols_, cols - 1);
  fixedRows_ = std::min(fixedRows_, rows - 1);
  ClampCurrent();
  if (OnSizeChanged) OnSizeChanged(oldCols, oldRows);
  Refresh();
}

void TStringGrid::SetColCount(int32_t count) { Resize(count, rowCount_); }
void TStringGrid::SetRowCount(int32_t count) { Resize(colCount_, count); }

void TStringGrid::SetFixedCols(int32_t count) {
  if (count < 0 || count >= colCount_) return;
  fixedCols_ = count;
  ClampCurrent();
  Refresh();
}

void TStringGrid::SetFixedRows(int32_t count) {
  if (count < 0 || count >= rowCount_) return;
  fixedRows_ = count;
  ClampCurrent();
  Refresh();
}

void TStringGrid::SetDefaultColWidth(int32_t width) {
  defaultColWidth_ = std::max(width, 0);
  colWidths_.assign(size_t(colCount_), defaultColWidth_);
  Refresh();
}

void TStringGrid::SetDefaultRowHeight(int32_t height) {
  rowHeight_ = std::max(height, 0);
  Refresh();
}

int32_t TStringGrid::ColWidth(int32_t col) const {
  return col >= 0 && col < colCount_ ? colWidths_[size_t(col)] : 0;
}

void TStringGrid::SetColWidth(int32_t col, int32_t width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[size_t(col)] = std::max(width, 0);
  Refresh();
}

std::string TStringGrid::Cell(int32_t col, int32_t row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return "";
  return cells_[size_t(row) * size_t(colCount_) + size_t(col)];
}

void TStringGrid::SetCell(int32_t col, int32_t row, const std::string& text) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  cells_[size_t(row) * size_t(colCount_) + size_t(col)] = text;
  Refresh();
}

void TStringGrid::ClampCurrent() {
  col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
  row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
  anchorCol_ = col_;
  anchorRow_ = row_;
  selection_ = {col_, row_, col_, row_};
  topRow_ = std::clamp(topRow_, fixedRows_, rowCount_ - 1);
  leftCol_ = std::clamp(leftCol_, fixedCols_, colCount_ - 1);
}

void TStringGrid::SetCol(int32_t col) {
  if (col < fixedCols_ || col >= colCount_) return;
  SelectCell(col, row_, false);
}

void TStringGrid::SetRow(int32_t row) {
  if (row < fixedRows_ || row >= rowCount_) return;
  SelectCell(col_, row, false);
}

void TStringGrid::SelectCell(int32_t col, int32_t row, bool extend) {
  col_ = col;
  row_ = row;
  if (!extend) {
    anchorCol_ = col;
    anchorRow_ = row;
  }
  selection_ = {std::min(anchorCol_, col), std::min(anchorRow_, row), std::max(anchorCol_, col),
                std::max(anchorRow_, row)};
  if (rowSelect) {
    selection_.left = fixedCols_;
    selection_.right = colCount_ - 1;
  }
  ShowCurrent();
}

std::vector<int32_t> TStringGrid::ShownCols() const {
  std::vector<int32_t> cols;
  for (int32_t col = 0, x = 0; col < colCount_ && x < std::max(Width(), 1); ++col) {
    if (col >= fixedCols_ && col < leftCol_) continue;
    cols.push_back(col);
    x += colWidths_[size_t(col)] + kLineWidth;
  }
  return cols;
}

std::vector<int32_t> TStringGrid::ShownRows() const {
  std::vector<int32_t> rows;
  for (int32_t row = 0, y = 0; row < rowCount_ && y < std::max(Height(), 1); ++row) {
    if (row >= fixedRows_ && row < topRow_) continue;
    rows.push_back(row);
    y += rowHeight_ + kLineWidth;
  }
  return rows;
}

QRect TStringGrid::CellRect(int32_t col, int32_t row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return QRect();
  if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return QRect();
  int x = 0;
  for (int32_t c = 0; c < col; ++c)
    if (c < fixedCols_ || c >= leftCol_) x += colWidths_[size_t(c)] + kLineWidth;
  int rowsAbove = row < fixedRows_ ? row : fixedRows_ + row - topRow_;
  return QRect(x, rowsAbove * (rowHeight_ + kLineWidth), colWidths_[size_t(col)], rowHeight_);
}

bool TStringGrid::CellAt(const QPoint& point, int32_t& col, int32_t& row) const {
  for (int32_t shownRow : ShownRows())
    for (int32_t shownCol : ShownCols())
      if (CellRect(shownCol, shownRow).adjusted(0, 0, kLineWidth, kLineWidth).contains(point)) {
        col = shownCol;
        row = shownRow;
        return true;
      }
  return false;
}

void TStringGrid::ScrollTo(int32_t topRow, int32_t leftCol) {
  topRow_ = std::clamp(topRow, fixedRows_, std::max(rowCount_ - 1, fixedRows_));
  leftCol_ = std::clamp(leftCol, fixedCols_, std::max(colCount_ - 1, fixedCols_));
  Refresh();
}

void TStringGrid::ShowCurrent() {
  const int32_t pitch = rowHeight_ + kLineWidth;
  const int32_t rowsShown = std::max(1, (Height() - fixedRows_ * pitch) / std::max(pitch, 1));
  int32_t top = std::clamp(topRow_, row_ - rowsShown + 1, row_);
  int32_t left = std::min(leftCol_, col_);
  // Move right until the current column ends inside the grid.
  while (left < col_) {
    int32_t end = 0;
    for (int32_t c = 0; c <= col_; ++c)
      if (c < fixedCols_ || c >= left) end += colWidths_[size_t(c)] + kLineWidth;
    if (end <= Width()) break;
    ++left;
  }
  ScrollTo(top, left);
}

void TStringGrid::PaintTo(TCanvas& canvas) {
  canvas.brush.color = clBlack;
  canvas.FillRect(ClientRect());
  canvas.font = Font();
  const std::vector<int32_t> cols = ShownCols();
  for (int32_t row : ShownRows()) {
    for (int32_t col : cols) {
      QRect rect = CellRect(col, row);
      bool fixed = col < fixedCols_ || row < fixedRows_;
      bool selected = !fixed && selection_.Contains(col, row);
      if (OnDrawCell) {
        OnDrawCell(canvas, col, row, rect, selected, fixed);
      } else {
        canvas.brush.color = fixed ? clBtnFace : Color();
        canvas.FillRect(rect);
        canvas.TextOut(rect.left() + 2, rect.top() + 2, Cell(col, row));
      }
    }
  }
}

QImage TStringGrid::Render() {
  QImage image(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_RGB32);
  TCanvas canvas(&image);
  PaintTo(canvas);
  return image;
}

void TStringGrid::paintEvent(QPaintEvent*) {
  QImage image = Render();
  QPainter(this).drawImage(0, 0, image);
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  int32_t col = 0, row = 0;
  if (event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), col, row)) return;
  if (col >= fixedCols_ && row >= fixedRows_) SelectCell(col, row, false);
  if (OnClick) OnClick();
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  int32_t col = 0, row = 0;
  if (!rangeSelect || !(event->buttons() & Qt::LeftButton)) return;
  if (CellAt(event->position().toPoint(), col, row) && col >= fixedCols_ && row >= fixedRows_)
    SelectCell(col, row, true);
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
  const int32_t steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  if (event->modifiers() & Qt::ShiftModifier)
    ScrollTo(topRow_, leftCol_ - steps);
  else
    ScrollTo(topRow_ - steps, leftCol_);
  event->accept();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}

}  // namespace tavik::ui
