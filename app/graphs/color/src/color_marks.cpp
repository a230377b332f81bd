// TTavikColor: the marks of the markers and the delta cross, drawn straight
// into the paint box over the shown picture, which restores what was under
// them.

#include <QPainter>

#include "graphs/canvas_state_guard.h"
#include "graphs/marker_sprites.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_color.h"

namespace tavik::graphs {
namespace {

constexpr int kMarkerWidth = TTavikColor::kMarkSize, kMarkerHeight = TTavikColor::kMarkSize;
static_assert(kMarkerWidth == kSpriteSize / 2);

}  // namespace

void TTavikColor::RestoreShown(const QRect& rect) {
  QImage* shown = paintBoxGraph_->Canvas().Image();
  if (!shown) return;
  const QRect area = rect.intersected(showBitmap_.rect());
  if (area.isEmpty()) return;
  CopyPixels(*shown, showBitmap_, area);
  if (!painting_) paintBoxGraph_->Refresh(area);
}

void TTavikColor::EraseMarks(const std::array<QPoint, 2>& newPos, QPoint newDeltaPos) {
  const int width = PlotWidth();
  for (int n = 1; n <= 2; ++n) {
    const QPoint old = markerPos_[n - 1];
    if (!(markerOn_[n - 1] && newPos[n - 1] == old)) {
      RestoreShown(QRect(0, old.y(), width, 1));
      RestoreShown(QRect(old.x() - kMarkerWidth, old.y() - kMarkerHeight, 2 * kMarkerWidth + 1, 2 * kMarkerHeight + 1));
    }
    markerPos_[n - 1] = newPos[n - 1];
  }
  if (!deltaMode_ || newDeltaPos != deltaPos_) {
    RestoreShown(QRect(deltaPos_.x(), 0, 1, PlotHeight()));
    RestoreShown(QRect(0, deltaPos_.y(), width, 1));
  }
  deltaPos_ = newDeltaPos;
}

void TTavikColor::DrawMarks() {
  QImage* shown = paintBoxGraph_->Canvas().Image();
  if (!shown) return;
  const int width = PlotWidth(), height = PlotHeight();
  ui::TCanvas& canvas = paintBoxGraph_->Canvas();
  auto mark = [&](const MarkEvent& event, QPoint& pos) {
    if (!event) return;
    int x = pos.x(), y = pos.y();
    {
      CanvasStateGuard guard(canvas);
      event(*this, width, height, canvas, x, y);
    }
    pos = QPoint(x, y);
  };
  const QColor background = whiteBackground_ ? Qt::white : Qt::black;
  for (int n = 1; n <= 2; ++n) {
    if (!markerOn_[n - 1]) continue;
    QPoint& pos = markerPos_[n - 1];
    if (n != activeMarker_) {
      mark(OnDrawDeltaMark, pos);
      DrawSprite(*shown, "TAVIKCOLORMKRD", pos);
      continue;
    }
    if (pos.y() > 0 && pos.y() < height - 1) {
      QPainter painter(shown);
      painter.setPen(background);
      painter.drawLine(0, pos.y(), pos.x() - kMarkerWidth, pos.y());
      painter.drawLine(pos.x() + kMarkerWidth, pos.y(), width, pos.y());
    }
    mark(OnDrawMarkerMark, pos);
    const ActiveSprite sprite = ActiveMarkerSprite("TAVIKCOLOR", pos, width, height);
    DrawSprite(*shown, sprite.name, sprite.position);
    pos = sprite.position;
  }
  if (deltaMode_) {
    // The cross in the contrast colour of the background.
    QPainter painter(shown);
    painter.setPen(whiteBackground_ ? Qt::black : Qt::white);
    painter.drawLine(deltaPos_.x(), 0, deltaPos_.x(), height);
    painter.drawLine(0, deltaPos_.y(), width, deltaPos_.y());
  }
  if (!painting_) paintBoxGraph_->Refresh();
}

}  // namespace tavik::graphs
