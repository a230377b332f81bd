#include "graphs/plot_mouse.h"

#include <QMouseEvent>

namespace tavik::graphs {

bool RoutePlotMouse(QEvent* event, const PlotMouseHandlers& handlers) {
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return false;
  const QPoint at = mouse->position().toPoint();
  const bool modifiers = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const Qt::MouseButtons held = mouse->buttons();
      handlers.down(held == Qt::LeftButton    ? MouseButton::Left
                    : held == Qt::RightButton ? MouseButton::Right
                                              : MouseButton::Middle,
                    modifiers, at.x(), at.y());
      return true;
    }
    case QEvent::MouseMove:
      handlers.move(mouse->buttons() == Qt::LeftButton && !modifiers, at.x(), at.y());
      return true;
    case QEvent::MouseButtonRelease:
      handlers.up(at.x(), at.y());
      return true;
    case QEvent::MouseButtonDblClick:
      handlers.doubleClick();
      return true;
    default:
      return false;
  }
}

}  // namespace tavik::graphs
