#include "readout/tavik_readout.h"

#include <algorithm>
#include <array>
#include <functional>

#include <QMouseEvent>

#include "tavik/text_helpers.h"

namespace tavik {
namespace {

constexpr int32_t kGridDefaultColWidth = 7;
constexpr int32_t kGridDefaultRowHeight = 24;
constexpr int32_t kLabelAreaHeight = 100;
constexpr int32_t kGridWidth = 100;
constexpr int32_t kTitleMargin = 4;

template <class Record>
struct NamedColor {
  const char* name;
  ColorPair Record::*member;
};

constexpr std::array<NamedColor<TCellAttr>, 4> kCellColors = {{
    {"Color", &TCellAttr::color},
    {"FontColor", &TCellAttr::fontColor},
    {"SelectedColor", &TCellAttr::selectedColor},
    {"SelectedFontColor", &TCellAttr::selectedFontColor},
}};

constexpr std::array<NamedColor<GridColorAttributes>, 4> kGridColors = {{
    {"SelectedColor", &GridColorAttributes::selectedColor},
    {"SelectedFontColor", &GridColorAttributes::selectedFontColor},
    {"FixedColor", &GridColorAttributes::fixedColor},
    {"FixedFontColor", &GridColorAttributes::fixedFontColor},
}};

// The colour attribute of that name in a record, null for another name.
template <class Record, class Table>
auto FindColor(Record& record, std::string_view name, const Table& table) -> decltype(&(record.*(table[0].member))) {
  for (const auto& entry : table)
    if (SameText(name, entry.name)) return &(record.*entry.member);
  return nullptr;
}

struct AlignmentWord {
  const char* word;
  ui::Alignment alignment;
};
constexpr std::array<AlignmentWord, 3> kAlignments = {{
    {"Left", ui::Alignment::Left},
    {"Center", ui::Alignment::Center},
    {"Right", ui::Alignment::Right},
}};

// A label that tells its owner of a click.
class ReadoutLabel : public ui::TLabel {
 public:
  ReadoutLabel(QWidget* parent, std::function<void()> onClick) : ui::TLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

ui::TPanel* PlainPanel(QWidget* parent) {
  auto* panel = new ui::TPanel(parent);
  panel->SetBevelOuter(ui::BevelCut::None);
  return panel;
}

}  // namespace

TTavikReadout::TTavikReadout(QWidget* parent) : QWidget(parent), ui::TControl(this), labels_(kLabelCount) {
  LabelArea = PlainPanel(this);
  LabelArea->SetColor(Color());
  LabelArea->SetFont(Font());
  LabelArea->SetHeight(kLabelAreaHeight);
  LabelArea->SetAlign(ui::Align::Top);
  LabelArea->Hide();

  ClientPanel = PlainPanel(this);
  ClientPanel->SetAlign(ui::Align::Client);

  Grid = new ui::TStringGrid(ClientPanel);
  Grid->SetColor(Color());
  Grid->SetFont(Font());
  Grid->SetDefaultColWidth(kGridDefaultColWidth);
  Grid->SetDefaultRowHeight(kGridDefaultRowHeight);
  Grid->SetColCount(2);
  Grid->SetRowCount(2);
  Grid->SetFixedCols(1);
  Grid->SetFixedRows(1);
  Grid->SetWidth(kGridWidth);
  Grid->SetAlign(ui::Align::Left);
  Grid->Hide();

  Console = new ui::TConsoleEdit(ClientPanel);
  Console->SetColor(Color());
  Console->SetFont(Font());
  Console->SetAlign(ui::Align::Client);
  Console->SetReadOnly(false);

  cells_.resize(size_t(Grid->ColCount()) * size_t(Grid->RowCount()));
  for (auto& cell : cells_) cell = std::make_unique<TCellAttr>();

  Grid->OnDrawCell = [this](ui::TCanvas& canvas, int32_t col, int32_t row, const QRect& rect, bool selected,
                            bool fixed) { DrawCell(canvas, col, row, rect, selected, fixed); };
  Grid->OnSizeChanging = [this] { busy_ = true; };
  Grid->OnSizeChanged = [this](int32_t oldCols, int32_t oldRows) { GridSizeChanged(oldCols, oldRows); };
  Grid->OnClick = [this] {
    if (OnGridClick) OnGridClick();
  };
  Grid->OnDblClick = [this] {
    if (OnGridDblClick) OnGridDblClick();
  };
  OnResize = [this] { ApplyLayout(labelLayout_, *LabelArea, *ClientPanel, *this); };
  ClientPanel->OnResize = [this] { ApplyLayout(gridLayout_, *Grid, *Console, *ClientPanel); };
  LabelArea->OnResize = [this] { PlaceLabels(); };

  Reset();
}

TTavikReadout::~TTavikReadout() = default;

void TTavikReadout::Reset() {
  ClearLabel();
  ClearGrid();
  SetLabelAlign("Client", 100);
  SetGridAlign("Client", 100);
}

void TTavikReadout::Changed() {
  ApplyAttributes();
  ui::TControl::Changed();
}

void TTavikReadout::SetColumnSelect(bool on) {
  columnSelect_ = on;
  Grid->rangeSelect = on;
  if (on) Grid->rowSelect = false;
  Grid->Refresh();
}

void TTavikReadout::SetRowSelect(bool on) {
  Grid->rowSelect = on;
  if (on) SetColumnSelect(false);
  Grid->Refresh();
}

// ---- attributes

void TTavikReadout::ApplyAttributes() {
  if (applying_) return;
  applying_ = true;
  const bool inverted = Inverted();
  const ui::TColor color = Color();
  const ui::TFont font = Font();
  LabelArea->SetColor(labelAreaAttributes_.ColorFor(inverted, color));
  LabelArea->SetFont(labelAreaAttributes_.FontFor(inverted, font));
  Grid->SetColor(gridAttributes_.ColorFor(inverted, color));
  Grid->SetFont(gridAttributes_.FontFor(inverted, font));
  Console->SetColor(consoleAttributes_.ColorFor(inverted, color));
  Console->SetFont(consoleAttributes_.FontFor(inverted, font));
  for (TLabelAttr& record : labels_)
    if (record.label) ApplyLabel(record);
  Grid->Refresh();
  applying_ = false;
}

void TTavikReadout::ApplyLabel(TLabelAttr& record) {
  const bool inverted = Inverted();
  record.label->SetColor(record.attributes.ColorFor(inverted, LabelArea->Color()));
  record.label->SetFont(record.attributes.FontFor(inverted, LabelArea->Font()));
  PlaceLabel(record);
}

// ---- layout

void TTavikReadout::SetLayout(PartLayout& layout, const std::string& align, int32_t value, bool pixels) {
  PartLayout wanted{align, value, pixels};
  if (!PlacePart(wanted, 0, 0)) return;
  layout = wanted;
  if (&layout == &labelLayout_)
    ApplyLayout(labelLayout_, *LabelArea, *ClientPanel, *this);
  else
    ApplyLayout(gridLayout_, *Grid, *Console, *ClientPanel);
}

void TTavikReadout::ApplyLayout(const PartLayout& layout, ui::TControl& part, ui::TControl& other,
                                const ui::TControl& parent) {
  std::optional<PartPlacement> placement = PlacePart(layout, parent.ClientWidth(), parent.ClientHeight());
  if (!placement) return;
  other.SetVisible(placement->otherVisible);
  part.SetVisible(placement->partVisible);
  // Dock first: a depth given while still docked elsewhere would be undone.
  if (placement->align != ui::Align::None) part.SetAlign(placement->align);
  if (placement->align == ui::Align::Top || placement->align == ui::Align::Bottom)
    part.SetHeight(placement->depth);
  else if (placement->align == ui::Align::Left || placement->align == ui::Align::Right)
    part.SetWidth(placement->depth);
}

// ---- labels

ui::TLabel* TTavikReadout::Label(int32_t n) const {
  return n >= 0 && n < kLabelCount ? labels_[size_t(n)].label : nullptr;
}

ui::TLabel* TTavikReadout::CreateLabel(int32_t n) {
  TLabelAttr& record = labels_[size_t(n)];
  if (record.label) return record.label;
  record = TLabelAttr();
  record.label = new ReadoutLabel(LabelArea, [this, n] {
    if (OnLabelClick) OnLabelClick(this, n);
  });
  record.label->SetTransparent(false);
  record.label->show();
  ApplyLabel(record);
  return record.label;
}

void TTavikReadout::PlaceLabel(const TLabelAttr& record) {
  ui::TLabel* label = record.label;
  QPoint origin = LabelOrigin(record.corner, record.x, record.y, LabelArea->ClientWidth(), LabelArea->ClientHeight(),
                              label->Width(), label->Height());
  label->SetBounds(origin.x(), origin.y(), label->Width(), label->Height());
}

void TTavikReadout::PlaceLabels() {
  for (const TLabelAttr& record : labels_)
    if (record.label) PlaceLabel(record);
}

void TTavikReadout::SetLabelProperty(int32_t n, const std::string& name, const std::string& value) {
  if (n == -1) {
    if (labelAreaAttributes_.Set(name, value)) ApplyAttributes();
    return;
  }
  if (n < 0 || n >= kLabelCount) return;
  ui::TLabel* label = CreateLabel(n);
  TLabelAttr& record = labels_[size_t(n)];
  if (record.attributes.Set(name, value)) {
    ApplyLabel(record);
  } else if (SameText(name, "Position")) {
    std::string rest = value, corner, x;
    SplitFirst(rest, ",", corner);
    SplitFirst(rest, ",", x);
    record.corner = CornerFromText(corner);
    record.x = StrToIntDef(Trim(x), 0);
    record.y = StrToIntDef(Trim(rest), 0);
  } else if (SameText(name, "Width")) {
    int32_t width = StrToIntDef(Trim(value), 0);
    label->SetAutoSize(width == 0);
    if (width != 0) label->SetWidth(width);
  } else if (SameText(name, "Visible")) {
    if (SameText(Trim(value), "True")) label->Show();
    if (SameText(Trim(value), "False")) label->Hide();
  } else if (SameText(name, "Caption")) {
    label->SetCaption(value);
  } else if (SameText(name, "Alignment")) {
    for (const AlignmentWord& entry : kAlignments)
      if (SameText(Trim(value), entry.word)) label->SetCaptionAlignment(entry.alignment);
  }
  PlaceLabel(record);
}

std::string TTavikReadout::GetLabelProperty(int32_t n, const std::string& name) const {
  if (n == -1) return labelAreaAttributes_.Get(name);
  const ui::TLabel* label = Label(n);
  if (!label) return "";
  const TLabelAttr& record = labels_[size_t(n)];
  struct Reading {
    const char* name;
    std::function<std::string()> read;
  };
  const Reading readings[] = {
      {"Caption", [&] { return label->Caption(); }},
      {"Alignment",
       [&] {
         for (const AlignmentWord& entry : kAlignments)
           if (entry.alignment == label->CaptionAlignment()) return std::string(entry.word);
         return std::string();
       }},
      {"Top", [&] { return std::to_string(label->Top()); }},
      {"Left", [&] { return std::to_string(label->Left()); }},
      {"Height", [&] { return std::to_string(label->Height()); }},
      {"Width", [&] { return std::to_string(label->Width()); }},
      {"Bottom", [&] { return std::to_string(label->Top() + label->Height()); }},
      {"Right", [&] { return std::to_string(label->Left() + label->Width()); }},
      {"Position",
       [&] { return CornerToText(record.corner) + "," + std::to_string(record.x) + "," + std::to_string(record.y); }},
      {"Visible", [&] { return std::string(label->Visible() ? "True" : "False"); }},
  };
  for (const Reading& reading : readings)
    if (SameText(name, reading.name)) return reading.read();
  return record.attributes.Get(name);
}

void TTavikReadout::ClearLabel() {
  for (TLabelAttr& record : labels_) {
    delete record.label;
    record = TLabelAttr();
  }
  labelAreaAttributes_.Clear();
  ApplyAttributes();
  RefreshLabel();
}

// ---- console

void TTavikReadout::SetConsoleProperty(const std::string& name, const std::string& value) {
  if (consoleAttributes_.Set(name, value)) ApplyAttributes();
}

std::string TTavikReadout::GetConsoleProperty(const std::string& name) const { return consoleAttributes_.Get(name); }

void TTavikReadout::ClearText() {
  Console->Clear();
  consoleAttributes_.Clear();
}

void TTavikReadout::WriteColoredLine(const std::string& text, const std::string& colorName) {
  if (std::optional<ui::TColor> color = ui::ColorFromName(colorName)) Console->SetInsertionColor(*color);
  Console->WriteLine(text);
  Console->ResetInsertionColor();
}

// ---- grid

const TCellAttr* TTavikReadout::CellAttr(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= Grid->ColCount() || row >= Grid->RowCount()) return nullptr;
  return cells_[size_t(row) * size_t(Grid->ColCount()) + size_t(col)].get();
}

TCellAttr* TTavikReadout::MutableCellAttr(int32_t col, int32_t row) { return const_cast<TCellAttr*>(CellAttr(col, row)); }

void TTavikReadout::GridSizeChanged(int32_t oldCols, int32_t oldRows) {
  const int32_t cols = Grid->ColCount(), rows = Grid->RowCount();
  std::vector<std::unique_ptr<TCellAttr>> cells(size_t(cols) * size_t(rows));
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t col = 0; col < cols; ++col) {
      auto& cell = cells[size_t(row) * size_t(cols) + size_t(col)];
      if (row < oldRows && col < oldCols) cell = std::move(cells_[size_t(row) * size_t(oldCols) + size_t(col)]);
      if (!cell) cell = std::make_unique<TCellAttr>();
    }
  cells_ = std::move(cells);  // the attributes of removed cells go here
  busy_ = false;
}

int32_t TTavikReadout::ZeroWidth(size_t characters) const {
  ui::TCanvas canvas;
  canvas.font = Grid->Font();
  return canvas.TextWidth(std::string(characters, '0'));
}

void TTavikReadout::SetCell(int32_t col, int32_t row, const std::string& text) {
  Grid->SetCell(col, row, text);
  if (row >= 0 && row < Grid->FixedRows()) Grid->SetColWidth(col, ZeroWidth(text.size()) + kTitleMargin);
}

void TTavikReadout::AdjustColWidths() {
  const int32_t minimum = Grid->DefaultColWidth();
  for (int32_t col = 0; col < Grid->FixedCols(); ++col) {
    int32_t width = minimum;
    for (int32_t row = 0; row < Grid->RowCount(); ++row)
      width = std::max(width, ZeroWidth(Grid->Cell(col, row).size()));
    Grid->SetColWidth(col, width + kTitleMargin);
  }
  int32_t common = minimum;
  for (int32_t col = Grid->FixedCols(); col < Grid->ColCount(); ++col)
    common = std::max(common, ZeroWidth(Grid->Cell(col, 0).size()));
  for (int32_t col = Grid->FixedCols(); col < Grid->ColCount(); ++col) Grid->SetColWidth(col, common + kTitleMargin);
}

void TTavikReadout::SetCellProperty(int32_t col, int32_t row, const std::string& name, const std::string& value) {
  if (col == -1 || row == -1) {
    if (ColorPair* color = FindColor(gridColors_, name, kGridColors))
      color->Parse(value);
    else if (!gridAttributes_.Set(name, value))
      return;
    ApplyAttributes();
    return;
  }
  TCellAttr* cell = MutableCellAttr(col, row);
  if (!cell) return;
  if (ColorPair* color = FindColor(*cell, name, kCellColors)) {
    color->Parse(value);
    Grid->Refresh();
  }
}

std::string TTavikReadout::GetCellProperty(int32_t col, int32_t row, const std::string& name) const {
  if (col == -1 || row == -1) {
    if (const ColorPair* color = FindColor(gridColors_, name, kGridColors)) return color->Text();
    return gridAttributes_.Get(name);
  }
  const TCellAttr* cell = CellAttr(col, row);
  if (!cell) return "";
  const ColorPair* color = FindColor(*cell, name, kCellColors);
  return color ? color->Text() : "";
}

bool TTavikReadout::SetStringColorChange(int32_t col, int32_t row, int32_t position, const std::string& color) {
  TCellAttr* cell = MutableCellAttr(col, row);
  if (position == 0) {
    if (cell) cell->colorChanges.clear();
    Grid->Refresh();
    return true;
  }
  std::string rest = color, head;
  SplitFirst(rest, ",", head);
  std::optional<ui::TColor> converted = ui::ColorFromName(head);
  if (!converted) return false;
  if (!cell) return true;
  auto same = std::find_if(cell->colorChanges.begin(), cell->colorChanges.end(),
                           [position](const ColorChange& change) { return change.position == position; });
  if (same != cell->colorChanges.end())
    same->color = *converted;
  else
    cell->colorChanges.push_back({position, *converted});
  Grid->Refresh();
  return true;
}

void TTavikReadout::ClearGrid() {
  for (auto& cell : cells_) *cell = TCellAttr();
  gridAttributes_.Clear();
  gridColors_ = GridColorAttributes();
  for (int32_t row = 0; row < Grid->RowCount(); ++row)
    for (int32_t col = 0; col < Grid->ColCount(); ++col) Grid->SetCell(col, row, "");
  ApplyAttributes();
}

void TTavikReadout::DrawCell(ui::TCanvas& canvas, int32_t col, int32_t row, const QRect& rect, bool, bool fixed) {
  if (busy_) return;
  const TCellAttr* cell = CellAttr(col, row);
  if (!cell) return;
  if (columnSelect_) {
    ui::GridRect selection = Grid->Selection();
    selection.top = Grid->FixedRows();
    selection.bottom = Grid->RowCount() - 1;
    selection.right = selection.left;
    Grid->SetSelection(selection);
  }
  const bool selected = !fixed && Grid->Selection().Contains(col, row);
  const bool inverted = Inverted();
  auto pick = [inverted](const ColorPair& own, const ColorPair& grid, ui::TColor fallback) {
    if (own.set) return own.For(inverted);
    if (grid.set) return grid.For(inverted);
    return fallback;
  };
  const ColorPair none;
  ui::TColor background, text;
  if (fixed) {
    background = pick(none, gridColors_.fixedColor, ui::clBtnFace);
    text = pick(none, gridColors_.fixedFontColor, ui::clBlack);
  } else if (selected) {
    background = pick(cell->selectedColor, gridColors_.selectedColor, ui::SystemColor(13));
    text = pick(cell->selectedFontColor, gridColors_.selectedFontColor, ui::SystemColor(14));
  } else {
    background = pick(cell->color, gridAttributes_.color, Grid->Color());
    text = pick(cell->fontColor, gridAttributes_.fontColor, Font().color);
  }
  PaintCell(canvas, rect, Grid->Cell(col, row), background, text, cell->colorChanges);
}

}  // namespace tavik
