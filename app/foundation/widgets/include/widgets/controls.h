#pragma once

// The plain controls of the forms: form, panel, bevel, shape, label and image.

#include <optional>
#include <string>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "widgets/control.h"

namespace tavik::ui {

enum class Alignment { Left, Center, Right };
enum class BevelCut { None, Raised, Lowered };

// A borderless top-level window filled with its colour.
class TForm : public QWidget, public TControl {
 public:
  TForm();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A filled rectangle with an optional one-pixel outer bevel and a caption
// drawn in its font, vertically centred.
class TPanel : public QWidget, public TControl {
 public:
  explicit TPanel(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  Alignment CaptionAlignment() const { return alignment_; }
  void SetCaptionAlignment(Alignment alignment);
  BevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(BevelCut bevel);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string caption_;
  Alignment alignment_ = Alignment::Center;
  BevelCut bevelOuter_ = BevelCut::Raised;
};

// A transparent frame of highlight and shadow lines around its bounds.
class TBevel : public QWidget, public TControl {
 public:
  explicit TBevel(QWidget* parent);
  BevelCut Style() const { return style_; }
  void SetStyle(BevelCut style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BevelCut style_ = BevelCut::Lowered;
};

// A rectangle drawn with a pen and a brush.
class TShape : public QWidget, public TControl {
 public:
  explicit TShape(QWidget* parent);
  TPen pen;
  TBrush brush;
  void Refresh() { Changed(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A caption in the label's font. Transparent unless told otherwise; with
// auto-size it takes the caption's extent (its width when docked left or
// right, its height when docked top or bottom).
class TLabel : public QWidget, public TControl {
 public:
  explicit TLabel(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  Alignment CaptionAlignment() const { return alignment_; }
  void SetCaptionAlignment(Alignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void Changed() override;

 private:
  void AdjustBounds();
  const QFontMetrics& Metrics();

  std::string caption_;
  // The metrics of the font last measured with (its colour aside): captions
  // change far more often than fonts.
  struct Measure {
    TFont font;
    QFontMetrics metrics;
  };
  std::optional<Measure> measure_;
  Alignment alignment_ = Alignment::Left;
  bool autoSize_ = true;
  bool transparent_ = true;
};

// A picture drawn at its top left.
class TImage : public QWidget, public TControl {
 public:
  explicit TImage(QWidget* parent);
  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// The caption's rectangle for an alignment inside an area, vertically centred.
QRect CaptionRect(const QRect& area, int textWidth, int textHeight, Alignment alignment);

// The text a caption shows in a font: Latin-1, except that in the font
// "Symbol" the letters stand for the Greek letters that font puts in their
// places (" D" shows a capital delta).
QString CaptionText(const std::string& caption, const TFont& font);

}  // namespace tavik::ui
