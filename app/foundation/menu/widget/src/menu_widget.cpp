/*
 * Puts a TTavikMenu on screen and feeds user input back to it. The menu holds all state and
 * layout; when something changes it calls PartChanged, which places the entry field and knob
 * indicator if needed and asks for a repaint, and paintEvent then draws from the menu's current
 * state. In the other direction, clicks are tested against the same rectangles that were painted,
 * and keys, edits and arrow steps are passed on as menu calls. While the real controls are being
 * placed, placing_ keeps their signals from reaching the menu as if the user had typed.
 */
#include "menu/menu_widget.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/canvas.h"
#include "widgets/colors.h"

namespace tavik {

namespace {

// The length is passed along, so the view needs no terminating zero.
QString Text(std::string_view latin1) {
  return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

ui::TColor BoxTColor(BoxColor color) {
  switch (color) {
    case BoxColor::Window:
      return ui::clWindow;
    case BoxColor::Silver:
      return ui::clSilver;
    case BoxColor::BtnFace:
      break;
  }
  return ui::clBtnFace;
}

// A one-pixel frame: light on the top and left, dark on the bottom and right
// (the other way round when lowered).
void DrawFrame(QPainter& painter, const QRect& r, bool raised) {
  // QRect's right() and bottom() name the last pixel inside the rectangle, so all four lines stay
  // within it. The second pair is drawn over the first and owns the top right and bottom left
  // corners.
  const QColor light = ui::ToQColor(ui::clBtnHighlight);
  const QColor dark = ui::ToQColor(ui::clBtnShadow);
  painter.setPen(raised ? light : dark);
  painter.drawLine(r.left(), r.top(), r.right(), r.top());
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
  painter.setPen(raised ? dark : light);
  painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// Shared by CaptionTextHeight and the painting of captions: both must wrap alike, or the measured
// height would not fit the drawn text.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft;

}  // namespace

// Members are initialised in the order of their declaration, so both controls exist before menu_
// receives this widget as its view.
TTavikMenuWidget::TTavikMenuWidget(QWidget* parent)
    : QWidget(parent),
      TControl(this),
      entryField_(new ui::TEdit(this)),
      knobIndicator_(new ui::TUpDown(this)),
      menu_(this) {
  entryField_->Hide();
  knobIndicator_->Min = -31;
  knobIndicator_->Max = 31;
  knobIndicator_->Increment = -1;
  knobIndicator_->Hide();

  // Typing into the entry field goes to the menu: ENT and ESC and every
  // character first as a key press, then the changed text and selection.
  entryField_->installEventFilter(this);
  QObject::connect(entryField_, &QLineEdit::textEdited, this, [this](const QString&) {
    if (!placing_) menu_.EntryTextChanged(entryField_->Text(), entryField_->SelStart(), entryField_->SelLength());
  });
  // Qt sends textEdited for user edits only, but this signal and the next also fire when code
  // moves the cursor, which is why placing_ matters here. A cursor move without a selection is
  // reported by cursorPositionChanged alone, so both are connected.
  QObject::connect(entryField_, &QLineEdit::selectionChanged, this, [this] {
    if (!placing_) menu_.SetEntrySelection(entryField_->SelStart(), entryField_->SelLength());
  });
  QObject::connect(entryField_, &QLineEdit::cursorPositionChanged, this, [this](int, int) {
    if (!placing_) menu_.SetEntrySelection(entryField_->SelStart(), entryField_->SelLength());
  });
  // The indicator's arrows step the knob; its position never moves.
  knobIndicator_->OnChanging = [this](int newPosition, ui::UpDownDirection direction) {
    bool allow = true;
    // The menu answers through allow, and the control gets that answer as its permission to step.
    menu_.UpDownChanging(allow, newPosition, direction == ui::UpDownDirection::Up);
    return allow;
  };
  knobIndicator_->installEventFilter(this);
}

// Sees the events of both controls before they do. Returning true keeps an event from its control;
// everything else goes on to the normal handling.
bool TTavikMenuWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == entryField_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    char character = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      character = 13;
    else if (key->key() == Qt::Key_Escape)
      character = 27;
    else if (!key->text().isEmpty())
      character = key->text().toLatin1().at(0);
    // Keys without text, such as the arrows, leave character at 0 and go straight to the field.
    if (character != 0) {
      // The menu takes the character by reference and sets it to 0 to swallow it. Otherwise the
      // field handles the key itself, and an edit comes back through textEdited.
      menu_.EntryKeyPress(character);
      if (character == 0) return true;  // consumed by the menu
    }
  } else if (watched == knobIndicator_ && event->type() == QEvent::MouseMove) {
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The point is relative to the indicator, not to this widget.
    menu_.UpDownMouseMove(point.x(), point.y());
  }
  return QWidget::eventFilter(watched, event);
}

QFont TTavikMenuWidget::CaptionFont() const {
  ui::TFont font = Font();
  font.bold = true;
  return ui::ToQFont(font);
}

QFont TTavikMenuWidget::ValueFont(bool small) const {
  ui::TFont font = Font();
  if (small) font.SetSize(font.Size() - 1);
  return ui::ToQFont(font);
}

int TTavikMenuWidget::CaptionTextHeight(std::string_view text, int width) const {
  const QFontMetrics metrics(CaptionFont());
  // A width below 1 is raised to 1, and the tall rectangle leaves the wrapped text room to grow
  // downwards.
  return metrics.boundingRect(QRect(0, 0, width > 0 ? width : 1, 100000), kTextFlags, Text(text)).height();
}

int TTavikMenuWidget::ValueTextWidth(std::string_view text, bool small) const {
  return QFontMetrics(ValueFont(small)).horizontalAdvance(Text(text));
}

int TTavikMenuWidget::EntryFieldHeight() const { return QFontMetrics(ValueFont(false)).height() + 6; }

void TTavikMenuWidget::PartChanged(MenuPart part, int /*key*/) {
  // A new layout can move both controls even when the entry state itself is unchanged.
  if (part == MenuPart::Entry || part == MenuPart::Layout) PlaceEntryAndKnob();
  if (part == MenuPart::Foreground) {
    if (QWidget* top = window()) {
      top->raise();
      top->activateWindow();
    }
    // Raising the window changes nothing that is drawn, so no repaint is requested.
    return;
  }
  // The busy panel shows at once: the script may hold the thread next.
  if (part == MenuPart::Busy)
    repaint();
  else
    update();
}

// Copies the menu's state into the real controls. The flag must be up before the first setter and
// come down only after the last, or a half-placed selection would be reported back as the user's.
void TTavikMenuWidget::PlaceEntryAndKnob() {
  placing_ = true;
  const EntryState& entry = menu_.Entry();
  const MenuLayout& layout = menu_.Layout();
  entryField_->SetBounds(layout.entryLeft, entry.top, layout.entryWidth, EntryFieldHeight());
  // Equal text is left alone, so that placing the field does not disturb an edit in progress.
  if (entryField_->Text() != entry.text) entryField_->SetText(entry.text);
  entryField_->setFont(ValueFont(entry.smallFont));
  // The selection follows the text because replacing the text moves the cursor.
  entryField_->SetSelStart(entry.selStart);
  entryField_->SetSelLength(entry.selLength);
  entryField_->SetVisible(entry.visible);
  const KnobIndicatorState& knob = menu_.KnobIndicator();
  knobIndicator_->SetBounds(layout.knobLeft, knob.top, layout.knobWidth, layout.knobHeight);
  knobIndicator_->setEnabled(knob.enabled);
  knobIndicator_->SetVisible(knob.visible);
  placing_ = false;
}

// The menu computes the layout from this size; painting and hit tests read it back through
// Layout().
void TTavikMenuWidget::Resized() { menu_.Resize(Width(), Height()); }

void TTavikMenuWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const MenuLayout& layout = menu_.Layout();
  painter.fillRect(rect(), ui::ToQColor(Color()));

  // Title cell.
  const TitleState& title = menu_.Title();
  DrawFrame(painter, ToQRect(layout.title), true);
  painter.setFont(CaptionFont());
  painter.setPen(ui::ToQColor(ui::clGray));
  painter.drawText(ToQRect(layout.titleLabel), Qt::AlignLeft | Qt::AlignTop, Text(title.title));
  const QRect cancel = ToQRect(layout.cancelLabel);
  if (title.panelLock) {
    painter.fillRect(cancel, ui::ToQColor(ui::clBlue));
    painter.setPen(ui::ToQColor(ui::clWhite));
    painter.drawText(cancel, Qt::AlignCenter, Text(title.cancelText));
  } else {
    painter.setPen(ui::ToQColor(ui::clBlack));
    painter.drawText(cancel, Qt::AlignLeft | Qt::AlignVCenter, Text(title.cancelText));
  }

  // Keys count from 1 and index the layout arrays directly, whereas the cells of a key are stored
  // from 0.
  for (int key = 1; key <= kMenuKeyCount; ++key) {
    const KeyState& s = menu_.SoftKey(key);
    painter.fillRect(ToQRect(layout.separator[size_t(key)]), ui::ToQColor(ui::clGray));
    const QRect frame = ToQRect(layout.key[size_t(key)]);
    DrawFrame(painter, frame, true);
    if (s.valueBoxVisible) {
      const QRect box = ToQRect(layout.valueBox[size_t(key)]);
      DrawFrame(painter, box, false);
      const QRect label = ToQRect(layout.valueLabel[size_t(key)]);
      painter.fillRect(label, ui::ToQColor(BoxTColor(s.valueBoxColor)));
      painter.setFont(ValueFont(s.valueSmallFont));
      painter.setPen(ui::ToQColor(ui::clBlack));
      painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, Text(s.valueText));
    }
    for (const RadioCellState& cell : s.cells) {
      if (!cell.visible) continue;
      const QRect outer = ToQRect(cell.outer);
      DrawFrame(painter, outer, false);
      // Two nested frames, lowered outside and raised inside, take one pixel each. The fill starts
      // two pixels in to leave both visible: an outer width of 20 leaves 16 for colour and text.
      const QRect inner = outer.adjusted(1, 1, -1, -1);
      DrawFrame(painter, inner, true);
      painter.fillRect(outer.adjusted(2, 2, -2, -2), ui::ToQColor(BoxTColor(cell.color)));
      painter.setFont(ValueFont(false));
      painter.setPen(ui::ToQColor(ui::clBlack));
      painter.drawText(outer.adjusted(2, 2, -2, -2), Qt::AlignCenter, Text(cell.text));
    }
    const Rect& captionArea = layout.caption[size_t(key)];
    QFont font = CaptionFont();
    font.setUnderline(s.captionUnderlined);
    painter.setFont(font);
    painter.setPen(ui::ToQColor(s.captionGrey ? ui::clGray : ui::clBlack));
    QRect caption(captionArea.left, frame.top() + 2, captionArea.width, s.captionHeight);
    // A caption not at the top is centred by its measured height: in a frame 68 high, a caption of
    // 32 starts (68 - 32) / 2 = 18 below the frame's top.
    if (!s.captionAtTop) caption.moveTop(frame.top() + (frame.height() - s.captionHeight) / 2);
    painter.drawText(caption, kTextFlags | (s.captionAtTop ? Qt::AlignTop : Qt::AlignVCenter), Text(s.caption));
  }

  const BusyState& busy = menu_.Busy();
  // Painted after the keys, so the panel covers those it overlaps.
  if (busy.panelVisible) {
    const QRect panel(0, busy.top, width(), kMenuKeyHeight);
    painter.fillRect(panel, ui::ToQColor(ui::clBtnHighlight));
    DrawFrame(painter, panel, true);
    if (busy.labelVisible) {
      painter.setFont(CaptionFont());
      painter.setPen(ui::ToQColor(ui::clBlack));
      painter.drawText(panel.adjusted(4, 2, -4, -2), kTextFlags | Qt::AlignVCenter, Text(busy.label));
    }
  }
}

// Points between the frames, for example on a separator, belong to no key and give 0.
int TTavikMenuWidget::KeyAt(QPoint point) const {
  for (int key = 1; key <= kMenuKeyCount; ++key)
    if (ToQRect(menu_.Layout().key[size_t(key)]).contains(point)) return key;
  return 0;
}

void TTavikMenuWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // The panel is tested first because it lies over the keys; a click on it must not reach the key
  // underneath. It reports as key 0.
  if (menu_.Busy().panelVisible && QRect(0, menu_.Busy().top, width(), kMenuKeyHeight).contains(point)) {
    menu_.ClickKey(0);
  } else if (ToQRect(menu_.Layout().title).contains(point)) {
    menu_.ClickTitle();
  } else if (const int key = KeyAt(point)) {
    const KeyState& state = menu_.SoftKey(key);
    for (int cell = 1; cell <= kRadioCellCount; ++cell) {
      // ClickRadioCell counts cells from 1, the array from 0. Hidden cells are passed over, and a
      // click beside the cells falls through to the plain key click.
      const RadioCellState& radio = state.cells[size_t(cell - 1)];
      if (radio.visible && ToQRect(radio.outer).contains(point)) return menu_.ClickRadioCell(key, cell);
    }
    menu_.ClickKey(key);
  }
}

}  // namespace tavik
