#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <mutex>

namespace tavik {

// A captured screen as an 8-bit image whose pixels index the palette it was
// captured with. Empty at creation.
class ScreenImage {
 public:
  // Replaces the image by the screen copy with every colour mapped to the
  // nearest palette entry.
  void Make(const QList<QRgb>& palette, const QImage& screen);
  // Frees the image and its palette.
  void Clear();

  QImage Image() const;
  QList<QRgb> Palette() const;

 private:
  mutable std::mutex mutex_;
  QImage image_;
  QList<QRgb> palette_;
};

}  // namespace tavik
