#pragma once

// A drawing surface with the class library's drawing model: a pen (lines and
// outlines), a brush (fills and text background), a font and a pen position,
// with the system's pixel rules: a line leaves out its end point, a rectangle
// from (x1, y1) to (x2, y2) covers the columns x1 .. x2 − 1 and rows
// y1 .. y2 − 1. It draws on an RGB32 image through QPainter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "widgets/colors.h"

namespace tavik::ui {

struct LogicalPalette;

// InsideFrame draws solid, with the outline of a shape kept inside its
// bounding rectangle however wide the pen.
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
// The hatches draw their lines in the brush colour; their gaps are filled
// only with an opaque background, in the complement of the brush colour.
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

struct TPen {
  TColor color = clBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor color = clWhite;
  BrushStyle style = BrushStyle::Solid;
  bool operator==(const TBrush&) const = default;
};

struct TFont {
  std::string name = "Tahoma";
  // Pixels: negative is the character height, positive the cell height.
  int height = -11;
  TColor color = clWindowText;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const TFont&) const = default;

  // Point size at the screen's 96 pixels per inch, as the class library
  // converts it.
  int Size() const;
  void SetSize(int points);
};

class TCanvas {
 public:
  // Draws on the image, which must be RGB32 and outlive the canvas (or be
  // replaced through SetImage).
  explicit TCanvas(QImage* image = nullptr) : image_(image) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  void SetImage(QImage* image) {
    EndPassPainter();
    image_ = image;
    touched_ = QRect();
  }
  QImage* Image() const { return image_; }

  // While one lives, the canvas's primitives share one Qt painter on the
  // image instead of setting up a painter each: for drawing passes of many
  // primitives. The pixels are those of drawing without it. Passes nest;
  // the painter ends with the outermost one.
  class PaintPass {
   public:
    explicit PaintPass(TCanvas& canvas) : canvas_(canvas) { ++canvas_.passDepth_; }
    ~PaintPass() {
      if (--canvas_.passDepth_ == 0) canvas_.EndPassPainter();
    }
    PaintPass(const PaintPass&) = delete;
    PaintPass& operator=(const PaintPass&) = delete;

   private:
    TCanvas& canvas_;
  };

  TPen pen;
  TBrush brush;
  TFont font;
  // Text background: opaque fills the text cell with the brush (and the
  // gaps of a hatched brush).
  bool opaqueBackground = true;

  QPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
  // A line from the pen position to (x, y), without that end point; the pen
  // moves there.
  void LineTo(int x, int y);
  // Lines through the points; every point is drawn except the last.
  void Polyline(const std::vector<QPoint>& points);
  // Outline with the pen, inside with the brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  // Part of the outline of the ellipse of Ellipse(x1, y1, x2, y2): counter-
  // clockwise from where the ray from its centre towards (x3, y3) meets it
  // to where the ray towards (x4, y4) does; the whole outline when both rays
  // point the same way. Arc draws the curve with the pen; Chord closes it
  // with the straight line between its ends and fills it with the brush.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // The rectangle (right and bottom edges excluded) in the brush colour.
  void FillRect(const QRect& rect);
  void FillRect(int x1, int y1, int x2, int y2);
  // A one-pixel frame in the brush colour.
  void FrameRect(const QRect& rect);
  // Text with its cell's top left at (x, y); the pen moves to its right end.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  TColor Pixel(int x, int y) const;  // clNone outside the image
  void SetPixel(int x, int y, TColor color);

  // Draws an image with its top left at (x, y). An index image takes its
  // colours from the palette selected into this canvas, else from its own
  // colour table.
  void Draw(int x, int y, const QImage& image);
  // Copies the source canvas's rectangle into this canvas's rectangle,
  // stretched when the sizes differ.
  void CopyRect(const QRect& dest, const TCanvas& source, const QRect& sourceRect);

  // Selects a palette (null: none) and returns the one selected before.
  const LogicalPalette* SelectPalette(const LogicalPalette* palette);
  const LogicalPalette* SelectedPalette() const { return palette_; }

  // Pen, brush and font together, to save and restore around foreign drawing.
  struct State {
    TPen pen;
    TBrush brush;
    TFont font;
    bool opaqueBackground = true;
  };
  State Save() const { return {pen, brush, font, opaqueBackground}; }
  void Restore(const State& state);

  // The part of the image drawn on since the last call, and forget it: a
  // bounding rectangle inside the image that may hold pixels whose colour
  // stayed. An owner that copies the image on uses it to copy only what
  // changed.
  QRect TakeTouched();

 private:
  bool Drawable() const { return image_ && !image_->isNull(); }
  // A one-pixel solid line without its end point.
  void DrawThinLine(QPoint start, QPoint end, QRgb rgb);
  void Touch(const QRect& area);
  void TouchSpan(int64_t left, int64_t top, int64_t right, int64_t bottom);
  // Sets the painter's brush and background mode; false for a clear brush.
  bool UseBrush(QPainter& painter) const;
  // The ellipse box of (x1, y1)-(x2, y2), shrunk for an InsideFrame pen.
  QRectF EllipseBox(int x1, int y1, int x2, int y2) const;
  void DrawArcOrChord(bool chord, int x1, int y1, int x2, int y2, QPoint from, QPoint to);
  // The painter of one primitive: the pass painter (in its initial state)
  // inside a paint pass, else one of its own.
  class PrimitivePainter;
  QPainter& PassPainter();
  void EndPassPainter();

  QImage* image_ = nullptr;
  QPoint penPos_;
  const LogicalPalette* palette_ = nullptr;
  QRect touched_;
  int passDepth_ = 0;
  // The pass painter and the pixel buffer it was opened on.
  std::unique_ptr<QPainter> passPainter_;
  const uchar* passBits_ = nullptr;
};

// The Qt font of a class-library font.
QFont ToQFont(const TFont& font);

}  // namespace tavik::ui
