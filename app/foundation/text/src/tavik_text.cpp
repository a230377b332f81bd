#include "text/tavik_text.h"

#include <algorithm>
#include <array>
#include <optional>

#include <QCursor>
#include <QScrollBar>
#include <QTextCursor>

#include "tavik/string_list.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

constexpr int kTopPanelHeight = 30;
constexpr int kLabelTop = -2;
constexpr int kReferenceBelowMarker = 15;
constexpr int kReadOnlyFontSize = 11;
constexpr int kEditableFontSize = 12;

// The border colour names and the colours they give.
struct BorderColorRow {
  const char* name;
  ui::TColor color;
};
constexpr std::array<BorderColorRow, 18> kBorderColors = {{
    {"Aqua", ui::clAqua},     {"Black", ui::clBlack},   {"Blue", ui::clBlue},     {"DkGray", ui::clGray},
    {"Fuchsia", ui::clFuchsia}, {"Gray", ui::clGray},   {"Green", ui::clGreen},   {"Lime", ui::clLime},
    {"LtGray", ui::clSilver}, {"Maroon", ui::clMaroon}, {"Navy", ui::clNavy},     {"Olive", ui::clOlive},
    {"Purple", ui::clPurple}, {"Red", ui::clRed},       {"Silver", ui::clSilver}, {"Teal", ui::clTeal},
    {"White", ui::clWhite},   {"Yellow", ui::clYellow},
}};

// A colour as scripts name it: "red", "clRed" or a number.
std::optional<ui::TColor> ScriptColor(const std::string& name) { return ui::ColorFromName(name); }

bool HasLetter(const std::string& style, char letter) { return style.find(letter) != std::string::npos; }

}  // namespace

TTavikText::TTavikText(QWidget* parent) : ui::TPanel(parent) {
  SetBevelOuter(ui::BevelCut::None);

  TopPanel = new ui::TPanel(this);
  TopPanel->SetBevelOuter(ui::BevelCut::None);
  TopPanel->SetHeight(kTopPanelHeight);
  TopPanel->SetAlign(ui::Align::Top);
  MarkerTitleLabel = new ui::TLabel(TopPanel);
  MarkerLabel = new ui::TLabel(TopPanel);
  ReferenceLabel = new ui::TLabel(TopPanel);

  ClientPanel = new ui::TPanel(this);
  ClientPanel->SetBevelOuter(ui::BevelCut::None);
  ClientPanel->SetAlign(ui::Align::Client);
  // The border lies under the editor, one pixel outside it.
  Border = new ui::TShape(ClientPanel);
  Border->brush.style = ui::BrushStyle::Clear;
  Border->setAttribute(Qt::WA_TransparentForMouseEvents);
  Border->setEnabled(false);
  Border->Hide();
  Editor = new ui::TColorTextEdit(ClientPanel);

  ClientPanel->OnResize = [this] { ClientPanelResize(); };
  TopPanel->OnResize = [this] { TopPanelResize(); };
  TopPanelResize();
  SetReadOnly(true);
}

void TTavikText::ApplyEditStyle() {
  ui::TFont font;
  font.name = "Courier New";
  font.color = ui::clWhite;
  font.SetSize(readOnly_ ? kReadOnlyFontSize : kEditableFontSize);
  Editor->SetFont(font);
  // The selection stays visible while another control has the focus.
  QPalette colors = Editor->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
  Editor->setPalette(colors);
  Editor->setFocusPolicy(Qt::ClickFocus);
  SetReadOnly(readOnly_);
}

void TTavikText::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  ui::TFont font = Editor->Font();
  font.SetSize(readOnly ? kReadOnlyFontSize : kEditableFontSize);
  Editor->SetFont(font);
  Editor->SetReadOnly(readOnly);
  if (readOnly) {
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Editor->setLineWrapMode(QTextEdit::WidgetWidth);
  } else {
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Editor->setLineWrapMode(QTextEdit::NoWrap);
  }
}

void TTavikText::ResetInsertion() {
  QTextCursor cursor(Editor->document());
  cursor.movePosition(QTextCursor::Start);
  Editor->setTextCursor(cursor);
  Editor->setCurrentCharFormat(QTextCharFormat());
}

void TTavikText::SetRTF(const std::string& text) {
  TMyStringList lines;
  lines.SetText(text);
  std::string content;
  for (const std::string& line : lines.Lines()) content += line + "\n";
  SetText(content);
}

void TTavikText::SetText(const std::string& text) {
  Editor->setPlainText(ui::FromLatin1(text));
  ResetInsertion();
}

void TTavikText::SetAttribute(int32_t start, int32_t length, const std::string& colorName,
                              const std::string& style) {
  // A cursor of its own: the editor's caret and selection are never touched.
  QTextCursor range(Editor->document());
  int64_t end = range.document()->characterCount() - 1;
  range.setPosition(int(std::clamp(int64_t(start), int64_t(0), end)));
  range.setPosition(int(std::clamp(int64_t(start) + length, int64_t(0), end)), QTextCursor::KeepAnchor);
  QTextCharFormat format;
  if (colorName.empty()) {
    format.setForeground(ui::ToQColor(Editor->Font().color));
  } else if (std::optional<ui::TColor> color = ScriptColor(colorName)) {
    format.setForeground(ui::ToQColor(*color));
  }
  format.setFontWeight(HasLetter(style, 'B') ? QFont::Bold : QFont::Normal);
  format.setFontItalic(HasLetter(style, 'I'));
  format.setFontUnderline(HasLetter(style, 'U'));
  format.setFontStrikeOut(HasLetter(style, 'S'));
  range.mergeCharFormat(format);
}

void TTavikText::SetSelPosition(int32_t start, int32_t length) {
  QTextCursor cursor(Editor->document());
  int64_t end = cursor.document()->characterCount() - 1;
  cursor.setPosition(int(std::clamp(int64_t(start), int64_t(0), end)));
  cursor.setPosition(int(std::clamp(int64_t(start) + length, int64_t(0), end)), QTextCursor::KeepAnchor);
  Editor->setTextCursor(cursor);
}

void TTavikText::SetMarkerText(const std::string& markerText, const std::string& referenceText) {
  MarkerTitleLabel->SetCaption(markerText.empty() ? "" : " Marker: ");
  MarkerLabel->SetLeft(MarkerTitleLabel->Left() + MarkerTitleLabel->Width());
  ReferenceLabel->SetLeft(MarkerLabel->Left());
  MarkerLabel->SetCaption(markerText);
  ReferenceLabel->SetCaption(referenceText);
}

void TTavikText::SetMarkerTextColor(const std::string& colorName) {
  ui::TColor color = ScriptColor(colorName).value_or(Font().color);
  for (ui::TLabel* label : {MarkerTitleLabel, MarkerLabel, ReferenceLabel}) label->SetFontColor(color);
}

int32_t TTavikText::GetTextRectRight() const { return Editor->viewport()->width(); }
int32_t TTavikText::GetTextRectBottom() const { return Editor->viewport()->height(); }

void TTavikText::SetBorderColor(const std::string& name) {
  if (SameText(name, "None")) {
    Border->Hide();
    return;
  }
  for (const BorderColorRow& row : kBorderColors)
    if (SameText(name, row.name)) Border->pen.color = row.color;
  Border->Refresh();
  Border->Show();
}

std::string TTavikText::GetBorderColor() const {
  if (!Border->Visible()) return "None";
  return ui::ColorToName(Border->pen.color);
}

void TTavikText::InvertColor(bool inverted) {
  Editor->SetColor(inverted ? ui::clWhite : ui::clBlack);
  Editor->SetFontColor(inverted ? ui::clBlack : ui::clWhite);
  if (HoldsText()) Redraw();
}

void TTavikText::Redraw() {
  if (readOnly_) Editor->clear();
  if (OnDraw) OnDraw();
}

void TTavikText::PlaceCaretAtMouse() {
  if (readOnly_) return;
  QPoint mouse = Editor->viewport()->mapFromGlobal(QCursor::pos());
  Editor->setTextCursor(Editor->cursorForPosition(mouse));
}

void TTavikText::ClientPanelResize() {
  Editor->SetBounds(1, 1, ClientPanel->ClientWidth() - 2, ClientPanel->ClientHeight() - 2);
  Border->SetBounds(0, 0, Editor->Width() + 2, Editor->Height() + 2);
  if (HoldsText()) Redraw();
}

void TTavikText::TopPanelResize() {
  MarkerTitleLabel->SetTop(kLabelTop);
  MarkerLabel->SetTop(kLabelTop);
  ReferenceLabel->SetTop(MarkerLabel->Top() + kReferenceBelowMarker);
}

}  // namespace tavik
