#include "widgets/controls.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/latin1.h"

namespace tavik::ui {
namespace {

// The Greek letters of the "Symbol" font in the places of "A" .. "Z" and
// "a" .. "z" (0 where that font has no Greek letter).
constexpr char16_t kSymbolUpper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                       0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                       0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
constexpr char16_t kSymbolLower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                       0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                       0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};

// The highlight along the top and left, the shadow along the bottom and right
// (the other way round for a lowered cut).
void DrawBevel(QPainter& painter, const QRect& rect, BevelCut cut) {
  if (cut == BevelCut::None || rect.width() < 1 || rect.height() < 1) return;
  QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  if (cut == BevelCut::Lowered) std::swap(light, dark);
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), light);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), light);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), dark);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), dark);
}

void DrawCaption(QPainter& painter, const QRect& area, const std::string& caption, const TFont& font,
                 Alignment alignment) {
  if (caption.empty()) return;
  QFont qfont = ToQFont(font);
  QFontMetrics metrics(qfont);
  QString text = CaptionText(caption, font);
  QRect place = CaptionRect(area, metrics.horizontalAdvance(text), metrics.height(), alignment);
  painter.setFont(qfont);
  painter.setPen(ToQColor(font.color));
  painter.drawText(place.left(), place.top() + metrics.ascent(), text);
}

}  // namespace

QString CaptionText(const std::string& caption, const TFont& font) {
  QString text = FromLatin1(caption);
  if (QString::fromStdString(font.name).compare("Symbol", Qt::CaseInsensitive) != 0) return text;
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z') c = QChar(kSymbolUpper[u - 'A']);
    else if (u >= 'a' && u <= 'z') c = QChar(kSymbolLower[u - 'a']);
  }
  return text;
}

QRect CaptionRect(const QRect& area, int textWidth, int textHeight, Alignment alignment) {
  int left = area.left();
  if (alignment == Alignment::Center) left = area.left() + (area.width() - textWidth) / 2;
  if (alignment == Alignment::Right) left = area.left() + area.width() - textWidth;
  return QRect(left, area.top() + (area.height() - textHeight) / 2, textWidth, textHeight);
}

TForm::TForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), TControl(this) {
  SetColor(clBtnFace);
}

void TForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Color()));
}

TPanel::TPanel(QWidget* parent) : QWidget(parent), TControl(this) {}

void TPanel::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TPanel::SetCaptionAlignment(Alignment alignment) {
  alignment_ = alignment;
  Changed();
}

void TPanel::SetBevelOuter(BevelCut bevel) {
  bevelOuter_ = bevel;
  Changed();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Color()));
  DrawBevel(painter, rect(), bevelOuter_);
  int inset = bevelOuter_ == BevelCut::None ? 0 : 1;
  DrawCaption(painter, rect().adjusted(inset, inset, -inset, -inset), caption_, Font(), alignment_);
}

TBevel::TBevel(QWidget* parent) : QWidget(parent), TControl(this) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetStyle(BevelCut style) {
  style_ = style;
  Changed();
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBevel(painter, rect(), style_);
}

TShape::TShape(QWidget* parent) : QWidget(parent), TControl(this) {}

void TShape::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TCanvas canvas(&image);
  canvas.pen = pen;
  canvas.brush = brush;
  canvas.Rectangle(0, 0, width(), height());
  QPainter(this).drawImage(0, 0, image);
}

TLabel::TLabel(QWidget* parent) : QWidget(parent), TControl(this) {}

void TLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  AdjustBounds();
  TControl::Changed();
}

void TLabel::SetCaptionAlignment(Alignment alignment) {
  alignment_ = alignment;
  TControl::Changed();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustBounds();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  TControl::Changed();
}

void TLabel::Changed() {
  AdjustBounds();
  TControl::Changed();
}

const QFontMetrics& TLabel::Metrics() {
  TFont font = Font();
  font.color = clBlack;  // no part of the metrics
  if (!measure_ || !(measure_->font == font)) measure_.emplace(Measure{font, QFontMetrics(ToQFont(font))});
  return measure_->metrics;
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  const QFontMetrics& metrics = Metrics();
  int textWidth = metrics.horizontalAdvance(CaptionText(caption_, Font()));
  int textHeight = metrics.height();
  Align align = GetAlign();
  int width = (align == Align::Top || align == Align::Bottom || align == Align::Client) ? Width() : textWidth;
  int height = (align == Align::Left || align == Align::Right || align == Align::Client) ? Height() : textHeight;
  SetBounds(Left(), Top(), width, height);
}

void TLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!transparent_) painter.fillRect(rect(), ToQColor(Color()));
  DrawCaption(painter, rect(), caption_, Font(), alignment_);
}

TImage::TImage(QWidget* parent) : QWidget(parent), TControl(this) {}

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  Changed();
}

void TImage::paintEvent(QPaintEvent*) {
  if (!picture_.isNull()) QPainter(this).drawImage(0, 0, picture_);
}

}  // namespace tavik::ui
