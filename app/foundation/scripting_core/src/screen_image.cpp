#include "scripting/screen_image.h"

namespace tavik {

void ScreenImage::Make(const QList<QRgb>& palette, const QImage& screen) {
  QImage indexed = screen.convertToFormat(QImage::Format_RGB32)
                       .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  std::lock_guard<std::mutex> lock(mutex_);
  image_ = std::move(indexed);
  palette_ = palette;
}

void ScreenImage::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  image_ = QImage();
  palette_.clear();
}

QImage ScreenImage::Image() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return image_;
}

QList<QRgb> ScreenImage::Palette() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return palette_;
}

}  // namespace tavik
