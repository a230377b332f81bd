#include "widgets/controls.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavik::ui {
namespace {

QString ToQString(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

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
  QString text = ToQString(caption);
  QRect place = CaptionRect(area, metrics.horizontalAdvance(text), metrics.height(), alignment);
  painter.setFont(qfont);
  painter.setPen(ToQColor(font.color));
  painter.drawText(place.left(), place.top() + metrics.ascent(), text);
}

}  // namespace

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
  int textWidth = metrics.horizontalAdvance(QString::fromLatin1(caption_.data(), qsizetype(caption_.size())));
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
