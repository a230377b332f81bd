#include "widgets/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdlib>

#include "widgets/app_palette.h"

namespace tavik::ui {
namespace {

constexpr int kScreenPixelsPerInch = 96;

Qt::PenStyle ToQtPenStyle(PenStyle style) {
  switch (style) {
    case PenStyle::Solid: return Qt::SolidLine;
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Clear: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

QPen ToQPen(const TPen& pen) {
  QPen qpen(ToQColor(pen.color));
  qpen.setWidth(pen.width <= 1 ? 0 : pen.width);  // 0: one pixel at any scale
  qpen.setStyle(ToQtPenStyle(pen.style));
  qpen.setCapStyle(Qt::FlatCap);
  qpen.setJoinStyle(Qt::MiterJoin);
  return qpen;
}

// A painter without smoothing, so pixels land where the system's rules put them.
class Painter : public QPainter {
 public:
  explicit Painter(QImage* image) : QPainter(image) { setRenderHint(QPainter::Antialiasing, false); }
};

}  // namespace

int TFont::Size() const {
  int pixels = std::abs(height);
  return (pixels * 72 + kScreenPixelsPerInch / 2) / kScreenPixelsPerInch;
}

void TFont::SetSize(int points) { height = -((points * kScreenPixelsPerInch + 36) / 72); }

QFont ToQFont(const TFont& font) {
  QFont qfont(QString::fromLatin1(font.name.c_str()));
  qfont.setPixelSize(std::max(1, std::abs(font.height)));
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  qfont.setStyleStrategy(QFont::NoAntialias);
  return qfont;
}

void TCanvas::LineTo(int x, int y) {
  QPoint from = penPos_;
  penPos_ = QPoint(x, y);
  if (!image_ || pen.style == PenStyle::Clear) return;
  if (pen.width <= 1 && pen.style == PenStyle::Solid) {
    // Bresenham from the start point, stopping before the end point.
    QRgb rgb = ToQColor(pen.color).rgb();
    int dx = std::abs(x - from.x()), sx = from.x() < x ? 1 : -1;
    int dy = -std::abs(y - from.y()), sy = from.y() < y ? 1 : -1;
    int error = dx + dy;
    int px = from.x(), py = from.y();
    while (px != x || py != y) {
      if (image_->rect().contains(px, py)) image_->setPixel(px, py, rgb);
      int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        px += sx;
      }
      if (twice <= dx) {
        error += dx;
        py += sy;
      }
    }
    return;
  }
  Painter painter(image_);
  painter.setPen(ToQPen(pen));
  painter.drawLine(from, QPoint(x, y));
}

void TCanvas::Polyline(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  QPoint saved = penPos_;
  MoveTo(points[0].x(), points[0].y());
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].x(), points[i].y());
  penPos_ = saved;
}

void TCanvas::FillRect(const QRect& rect) {
  if (!image_ || rect.isEmpty()) return;
  Painter painter(image_);
  painter.fillRect(rect, ToQColor(brush.color));
}

void TCanvas::FrameRect(const QRect& rect) {
  if (!image_ || rect.isEmpty()) return;
  Painter painter(image_);
  QColor color = ToQColor(brush.color);
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!image_ || x2 <= x1 || y2 <= y1) return;
  QRect area(x1, y1, x2 - x1, y2 - y1);
  Painter painter(image_);
  if (brush.style == BrushStyle::Solid) painter.fillRect(area, ToQColor(brush.color));
  if (pen.style == PenStyle::Clear) return;
  if (pen.style == PenStyle::Solid) {
    // The outline lies inside the rectangle, pen width pixels deep.
    int w = std::max(1, pen.width);
    QColor color = ToQColor(pen.color);
    painter.fillRect(QRect(x1, y1, area.width(), std::min(w, area.height())), color);
    painter.fillRect(QRect(x1, std::max(y1, y2 - w), area.width(), std::min(w, area.height())), color);
    painter.fillRect(QRect(x1, y1, std::min(w, area.width()), area.height()), color);
    painter.fillRect(QRect(std::max(x1, x2 - w), y1, std::min(w, area.width()), area.height()), color);
    return;
  }
  painter.setPen(ToQPen(pen));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(x1, y1, area.width() - 1, area.height() - 1));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (!image_ || x2 <= x1 || y2 <= y1) return;
  Painter painter(image_);
  painter.setPen(ToQPen(pen));
  if (brush.style == BrushStyle::Solid)
    painter.setBrush(ToQColor(brush.color));
  else
    painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  int width = TextWidth(text);
  penPos_ = QPoint(x + width, y);
  if (!image_) return;
  QFont qfont = ToQFont(font);
  QFontMetrics metrics(qfont);
  Painter painter(image_);
  if (opaqueBackground && brush.style == BrushStyle::Solid)
    painter.fillRect(QRect(x, y, width, metrics.height()), ToQColor(brush.color));
  painter.setFont(qfont);
  painter.setPen(ToQColor(font.color));
  painter.drawText(x, y + metrics.ascent(), QString::fromLatin1(text.data(), qsizetype(text.size())));
}

int TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(ToQFont(font)).height(); }

TColor TCanvas::Pixel(int x, int y) const {
  if (!image_ || !image_->rect().contains(x, y)) return clNone;
  return FromQRgb(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (image_ && image_->rect().contains(x, y)) image_->setPixel(x, y, ToQColor(color).rgb());
}

void TCanvas::Draw(int x, int y, const QImage& image) {
  if (!image_ || image.isNull()) return;
  Painter painter(image_);
  if (image.format() == QImage::Format_Indexed8 && palette_) {
    QImage mapped = image;
    mapped.setColorTable(palette_->ColorTable());
    painter.drawImage(x, y, mapped);
  } else {
    painter.drawImage(x, y, image);
  }
}

void TCanvas::CopyRect(const QRect& dest, const TCanvas& source, const QRect& sourceRect) {
  if (!image_ || !source.image_ || dest.isEmpty() || sourceRect.isEmpty()) return;
  // A copy within one image reads from a snapshot of the source part.
  QImage part = source.image_->copy(sourceRect);
  Painter painter(image_);
  painter.drawImage(dest, part, part.rect());
}

const LogicalPalette* TCanvas::SelectPalette(const LogicalPalette* palette) {
  const LogicalPalette* previous = palette_;
  palette_ = palette;
  return previous;
}

void TCanvas::Restore(const State& state) {
  pen = state.pen;
  brush = state.brush;
  font = state.font;
  opaqueBackground = state.opaqueBackground;
}

}  // namespace tavik::ui
