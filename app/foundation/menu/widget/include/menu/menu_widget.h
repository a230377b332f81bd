#pragma once

// The soft-key menu on screen: a Qt widget that hosts one TTavikMenu, draws
// its state (title cell, eight keys with captions, value boxes and radio
// cells, the busy panel), measures captions and values with the real fonts,
// and turns mouse clicks into the menu's click events. The entry field and
// the knob indicator are real controls placed where the menu says.

#include <QWidget>

#include "menu/menu_view.h"
#include "menu/tavik_menu.h"
#include "widgets/control.h"
#include "widgets/edit_controls.h"

namespace tavik {

class TTavikMenuWidget : public QWidget, public ui::TControl, public MenuView {
 public:
  explicit TTavikMenuWidget(QWidget* parent = nullptr);

  TTavikMenu& Menu() { return menu_; }

  // Measurements with the bold caption font and the component's font.
  int CaptionTextHeight(std::string_view text, int width) const override;
  int ValueTextWidth(std::string_view text, bool small) const override;
  int EntryFieldHeight() const override;
  void PartChanged(MenuPart part, int key) override;

  ui::TEdit* EntryField() const { return entryField_; }
  ui::TUpDown* KnobIndicator() const { return knobIndicator_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void Resized() override;
  // The entry field's keys and the knob indicator's mouse moves.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFont CaptionFont() const;
  QFont ValueFont(bool small) const;
  void PlaceEntryAndKnob();
  // The key (1 to 8) whose frame holds the point, 0 for none.
  int KeyAt(QPoint point) const;

  // Set while the field is placed from the menu's state: its signals then
  // report nothing back.
  bool placing_ = false;
  ui::TEdit* entryField_;
  ui::TUpDown* knobIndicator_;
  TTavikMenu menu_;
};

}  // namespace tavik
