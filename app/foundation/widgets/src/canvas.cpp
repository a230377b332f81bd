#include "widgets/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "widgets/app_palette.h"
#include "widgets/line_clip.h"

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
    case PenStyle::InsideFrame: return Qt::SolidLine;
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

Qt::BrushStyle ToQtBrushStyle(BrushStyle style) {
  switch (style) {
    case BrushStyle::Solid: return Qt::SolidPattern;
    case BrushStyle::Clear: return Qt::NoBrush;
    case BrushStyle::Horizontal: return Qt::HorPattern;
    case BrushStyle::Vertical: return Qt::VerPattern;
    case BrushStyle::FDiagonal: return Qt::FDiagPattern;
    case BrushStyle::BDiagonal: return Qt::BDiagPattern;
    case BrushStyle::Cross: return Qt::CrossPattern;
    case BrushStyle::DiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

// Pens drawn as one solid colour.
bool IsSolid(PenStyle style) { return style == PenStyle::Solid || style == PenStyle::InsideFrame; }

// A painter without smoothing, so pixels land where the system's rules put them.
class Painter : public QPainter {
 public:
  explicit Painter(QImage* image) : QPainter(image) { setRenderHint(QPainter::Antialiasing, false); }
};

// Back to the state a freshly opened painter has in what the primitives
// rely on: pen, brush and background (TextOut sets its own font).
void ResetToFresh(QPainter& painter) {
  painter.setPen(QPen());
  painter.setBrush(QBrush());
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setBackground(QBrush(Qt::white));
}

// Coordinates beyond this distance from the image draw nothing more than at
// it; keeping them there keeps Qt's fixed-point arithmetic exact.
constexpr int kCoordinateLimit = 1 << 20;

QPoint ClampPoint(const QPoint& point) {
  return QPoint(std::clamp(point.x(), -kCoordinateLimit, kCoordinateLimit),
                std::clamp(point.y(), -kCoordinateLimit, kCoordinateLimit));
}

// The smallest rectangle that holds both points.
QRect Bound(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// One-pixel solid lines in one colour, written straight into the image's
// rows. Each line leaves out its end point and is walked by Bresenham's
// rule; a line that leaves the image is first cut to it with a pixel to
// spare (so that the walk takes the steps the whole line would take there),
// and pixels off the image are skipped.
class ThinLines {
 public:
  ThinLines(QImage& image, QRgb rgb)
      : bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), width_(image.width()),
        height_(image.height()), rgb_(rgb) {}

  void Draw(QPoint start, QPoint end) {
    bool drawEnd = false;
    if (!(InArea(start) && InArea(end))) {
      QRect area(-1, -1, width_ + 2, height_ + 2);
      if (!ClipLine(area, start, end, drawEnd)) return;
    }
    if (start.y() == end.y() || start.x() == end.x())
      Straight(start, end, drawEnd);
    else
      Walk(start, end, drawEnd);
  }

 private:
  bool InArea(QPoint p) const {
    return unsigned(p.x()) + 1u <= unsigned(width_) + 1u && unsigned(p.y()) + 1u <= unsigned(height_) + 1u;
  }
  QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_); }

  // Horizontal and vertical lines: a run of pixels from the start point
  // towards the end point, cut to the image.
  void Straight(QPoint start, QPoint end, bool drawEnd) {
    bool horizontal = start.y() == end.y();
    int from = horizontal ? start.x() : start.y(), last = horizontal ? end.x() : end.y();
    if (!drawEnd) {
      if (from == last) return;  // a line of no length
      last += from < last ? -1 : 1;
    }
    int fixed = horizontal ? start.y() : start.x();
    int length = horizontal ? width_ : height_, across = horizontal ? height_ : width_;
    int low = std::max(std::min(from, last), 0), high = std::min(std::max(from, last), length - 1);
    if (low > high || fixed < 0 || fixed >= across) return;
    if (horizontal) {
      std::fill(Row(fixed) + low, Row(fixed) + high + 1, rgb_);
    } else {
      for (int y = low; y <= high; ++y) Row(y)[fixed] = rgb_;
    }
  }

  void Walk(QPoint start, QPoint end, bool drawEnd) {
    const int x1 = end.x(), y1 = end.y();
    const int dx = std::abs(x1 - start.x()), sx = start.x() < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - start.y()), sy = start.y() < y1 ? 1 : -1;
    int error = dx + dy;
    int px = start.x(), py = start.y();
    while (true) {
      bool atEnd = px == x1 && py == y1;
      if (atEnd && !drawEnd) break;
      if (unsigned(px) < unsigned(width_) && unsigned(py) < unsigned(height_)) Row(py)[px] = rgb_;
      if (atEnd) break;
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
  }

  uchar* bits_;
  qsizetype bytesPerLine_;
  int width_, height_;
  QRgb rgb_;
};

}  // namespace

class TCanvas::PrimitivePainter {
 public:
  explicit PrimitivePainter(TCanvas& canvas) {
    if (canvas.passDepth_ > 0) {
      painter_ = &canvas.PassPainter();
    } else {
      own_.emplace(canvas.image_);
      painter_ = &*own_;
    }
  }
  QPainter& operator*() const { return *painter_; }

 private:
  std::optional<Painter> own_;
  QPainter* painter_ = nullptr;
};

QPainter& TCanvas::PassPainter() {
  // A painter keeps drawing into the buffer it was opened on: it is opened
  // again when the image holds another buffer now, or shares its buffer
  // with a copy (a newly opened painter gives the image a buffer of its own
  // first, as drawing without a pass does).
  if (passPainter_ && (!image_->isDetached() || image_->constBits() != passBits_)) EndPassPainter();
  if (passPainter_) {
    ResetToFresh(*passPainter_);
  } else {
    passPainter_ = std::make_unique<Painter>(image_);
    passBits_ = image_->constBits();
  }
  return *passPainter_;
}

void TCanvas::EndPassPainter() {
  passPainter_.reset();
  passBits_ = nullptr;
}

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
  if (!Drawable() || pen.style == PenStyle::Clear) return;
  if (pen.width > 1 || !IsSolid(pen.style)) {
    // Wide and patterned pens: Qt's line, with coordinates kept where its
    // arithmetic is exact.
    QPoint a = ClampPoint(from), b = ClampPoint(QPoint(x, y));
    PrimitivePainter primitive(*this);
    QPainter& painter = *primitive;
    painter.setPen(ToQPen(pen));
    painter.drawLine(a, b);
    int reach = std::max(1, pen.width);
    Touch(Bound(a, b).adjusted(-reach, -reach, reach, reach));
    return;
  }
  DrawThinLine(from, QPoint(x, y), ToQColor(pen.color).rgb());
}

void TCanvas::DrawThinLine(QPoint start, QPoint end, QRgb rgb) {
  ThinLines lines(*image_, rgb);
  lines.Draw(start, end);
  TouchSpan(std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::max(start.x(), end.x()),
            std::max(start.y(), end.y()));
}

void TCanvas::Polyline(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  QPoint saved = penPos_;
  if (Drawable() && IsSolid(pen.style) && pen.width <= 1) {
    ThinLines lines(*image_, ToQColor(pen.color).rgb());
    int left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (size_t i = 1; i < points.size(); ++i) {
      lines.Draw(points[i - 1], points[i]);
      left = std::min(left, points[i].x());
      right = std::max(right, points[i].x());
      top = std::min(top, points[i].y());
      bottom = std::max(bottom, points[i].y());
    }
    if (points.size() > 1) TouchSpan(left, top, right, bottom);
  } else {
    MoveTo(points[0].x(), points[0].y());
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].x(), points[i].y());
  }
  penPos_ = saved;
}

void TCanvas::FillRect(const QRect& rect) {
  if (!Drawable() || rect.isEmpty()) return;
  QRect area = rect.intersected(image_->rect());
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  if (brush.style == BrushStyle::Solid || brush.style == BrushStyle::Clear) {
    painter.fillRect(area, ToQColor(brush.color));
  } else {
    UseBrush(painter);
    painter.fillRect(area, painter.brush());
  }
  Touch(area);
}

void TCanvas::FillRect(int x1, int y1, int x2, int y2) {
  if (!Drawable()) return;
  // Cut to the image first, so no width overflows.
  x1 = std::clamp(x1, 0, image_->width());
  x2 = std::clamp(x2, 0, image_->width());
  y1 = std::clamp(y1, 0, image_->height());
  y2 = std::clamp(y2, 0, image_->height());
  if (x2 > x1 && y2 > y1) FillRect(QRect(x1, y1, x2 - x1, y2 - y1));
}

void TCanvas::FrameRect(const QRect& rect) {
  if (!Drawable() || rect.isEmpty()) return;
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  QColor color = ToQColor(brush.color);
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
  Touch(rect);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!Drawable() || x2 <= x1 || y2 <= y1) return;
  // Edges further out than the pen reaches stay outside the image.
  int margin = std::max(1, pen.width) + 2;
  x1 = std::clamp(x1, -margin, image_->width() + margin);
  x2 = std::clamp(x2, -margin, image_->width() + margin);
  y1 = std::clamp(y1, -margin, image_->height() + margin);
  y2 = std::clamp(y2, -margin, image_->height() + margin);
  if (x2 <= x1 || y2 <= y1) return;
  QRect area(x1, y1, x2 - x1, y2 - y1);
  int reach = std::max(1, pen.width);
  Touch(area.adjusted(-reach, -reach, reach, reach));
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  if (UseBrush(painter)) painter.fillRect(area, painter.brush());
  if (pen.style == PenStyle::Clear) return;
  if (IsSolid(pen.style)) {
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
  if (!Drawable() || x2 <= x1 || y2 <= y1) return;
  QPoint topLeft = ClampPoint(QPoint(x1, y1)), bottomRight = ClampPoint(QPoint(x2, y2));
  x1 = topLeft.x(), y1 = topLeft.y(), x2 = bottomRight.x(), y2 = bottomRight.y();
  if (x2 <= x1 || y2 <= y1) return;
  int reach = std::max(1, pen.width);
  Touch(QRect(x1, y1, x2 - x1, y2 - y1).adjusted(-reach, -reach, reach, reach));
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  painter.setPen(ToQPen(pen));
  UseBrush(painter);
  painter.drawEllipse(EllipseBox(x1, y1, x2, y2));
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawArcOrChord(false, x1, y1, x2, y2, QPoint(x3, y3), QPoint(x4, y4));
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawArcOrChord(true, x1, y1, x2, y2, QPoint(x3, y3), QPoint(x4, y4));
}

void TCanvas::DrawArcOrChord(bool chord, int x1, int y1, int x2, int y2, QPoint from, QPoint to) {
  if (!Drawable() || x2 <= x1 || y2 <= y1) return;
  QPoint topLeft = ClampPoint(QPoint(x1, y1)), bottomRight = ClampPoint(QPoint(x2, y2));
  x1 = topLeft.x(), y1 = topLeft.y(), x2 = bottomRight.x(), y2 = bottomRight.y();
  if (x2 <= x1 || y2 <= y1) return;
  // The ellipse of Ellipse(): the rectangle less its right column and bottom row.
  const QRectF box = EllipseBox(x1, y1, x2, y2);
  const double cx = box.center().x(), cy = box.center().y();
  const double a = std::max(box.width() / 2, 0.5), b = std::max(box.height() / 2, 0.5);
  // Qt measures arc angles on the circle the ellipse is stretched from: the
  // angle of a ray's end point on that circle (y grows upwards there).
  auto angle = [&](QPoint p) {
    return std::atan2(-(p.y() - cy) / b, (p.x() - cx) / a) * 180.0 / M_PI;
  };
  const double start = angle(from);
  double sweep = angle(to) - start;
  while (sweep <= 0) sweep += 360;
  while (sweep > 360) sweep -= 360;
  int reach = std::max(1, pen.width);
  Touch(QRect(x1, y1, x2 - x1, y2 - y1).adjusted(-reach, -reach, reach, reach));
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  painter.setPen(ToQPen(pen));
  const int start16 = int(std::lround(start * 16)), sweep16 = int(std::lround(sweep * 16));
  if (chord) {
    UseBrush(painter);
    painter.drawChord(box, start16, sweep16);
  } else {
    painter.drawArc(box, start16, sweep16);
  }
}

bool TCanvas::UseBrush(QPainter& painter) const {
  const QColor colour = ToQColor(brush.color);
  painter.setBrush(QBrush(colour, ToQtBrushStyle(brush.style)));
  painter.setBackgroundMode(opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter.setBackground(QColor(colour.rgb() ^ 0x00FFFFFFu));
  return brush.style != BrushStyle::Clear;
}

QRectF TCanvas::EllipseBox(int x1, int y1, int x2, int y2) const {
  QRectF box(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  if (pen.style != PenStyle::InsideFrame || pen.width <= 1) return box;
  const double inset = (pen.width - 1) / 2.0;
  return box.adjusted(inset, inset, -inset, -inset);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  int width = TextWidth(text);
  penPos_ = QPoint(x + width, y);
  if (!Drawable()) return;
  QFont qfont = ToQFont(font);
  QFontMetrics metrics(qfont);
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  if (opaqueBackground && brush.style == BrushStyle::Solid)
    painter.fillRect(QRect(x, y, width, metrics.height()), ToQColor(brush.color));
  painter.setFont(qfont);
  painter.setPen(ToQColor(font.color));
  painter.drawText(x, y + metrics.ascent(), QString::fromLatin1(text.data(), qsizetype(text.size())));
  // Glyphs may reach beyond their cell (italics, overhangs): a cell's height
  // to spare on every side.
  int spare = metrics.height();
  Touch(QRect(x - spare, y - spare, width + 2 * spare, 3 * spare));
}

int TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(ToQFont(font)).height(); }

TColor TCanvas::Pixel(int x, int y) const {
  if (!Drawable() || !image_->rect().contains(x, y)) return clNone;
  return FromQRgb(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (!Drawable() || !image_->rect().contains(x, y)) return;
  image_->setPixel(x, y, ToQColor(color).rgb());
  Touch(QRect(x, y, 1, 1));
}

void TCanvas::Draw(int x, int y, const QImage& image) {
  if (!Drawable() || image.isNull()) return;
  TouchSpan(x, y, int64_t(x) + image.width() - 1, int64_t(y) + image.height() - 1);
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  if (image.format() == QImage::Format_Indexed8 && palette_) {
    QImage mapped = image;
    mapped.setColorTable(palette_->ColorTable());
    painter.drawImage(x, y, mapped);
  } else {
    painter.drawImage(x, y, image);
  }
}

void TCanvas::CopyRect(const QRect& dest, const TCanvas& source, const QRect& sourceRect) {
  if (!Drawable() || !source.Drawable() || dest.isEmpty() || sourceRect.isEmpty()) return;
  // A copy within one image reads from a snapshot of the source part.
  QImage part = source.image_->copy(sourceRect);
  PrimitivePainter primitive(*this);
  QPainter& painter = *primitive;
  painter.drawImage(dest, part, part.rect());
  Touch(dest);
}

void TCanvas::Touch(const QRect& area) { touched_ |= area.intersected(image_->rect()); }

void TCanvas::TouchSpan(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Cut to the image first, so that far-away corners make no overflowing
  // rectangle.
  auto cut = [](int64_t v, int size) { return int(std::clamp<int64_t>(v, -1, size)); };
  int w = image_->width(), h = image_->height();
  Touch(QRect(QPoint(cut(left, w), cut(top, h)), QPoint(cut(right, w), cut(bottom, h))));
}

QRect TCanvas::TakeTouched() { return std::exchange(touched_, QRect()); }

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
