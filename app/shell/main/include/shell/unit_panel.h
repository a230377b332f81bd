#pragma once

// The on-screen front panels: a picture of the instrument's front panel
// with a button over every key. A click posts the key's code to the main
// window as the panel's own keys do. TFormPanel is the standard panel,
// TFormPanelLUX the panel of the models with the persistence display.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/app_shell.h"
#include "widgets/controls.h"

namespace tavik {

// A flat key button: its caption (line breaks as "\r\n") over the picture,
// its tag the key code.
class TSpeedButton : public QWidget, public ui::TControl {
 public:
  explicit TSpeedButton(QWidget* parent);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  void SetItalic(bool italic);
  int32_t Tag = 0;
  std::function<void()> OnClick;
  // What a mouse click does.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::string caption_;
};

// What tells the two panels apart.
struct FrontPanelDesign {
  int clientHeight;  // with the data-entry keys
  int lessHeight;    // the function keys only
  int moreHeight;    // the function keys, the data-entry keys and the knob
  bool italicLuxKey; // the key 141 reads " LUX " in italics
  // The caption of each function key that has one, by tag.
  std::vector<std::pair<int32_t, std::string>> captions;
  // The labels printed over the picture and the group titles.
  std::vector<std::string> labels;
  std::vector<std::string> groups;
};

class TFrontPanelForm : public ui::TForm {
 public:
  // Placed centred under the main window, then by "/p" (shown there) and
  // "/m" (the main window moved) of the arguments; created hidden unless
  // "/p" showed it.
  TFrontPanelForm(AppShell& shell, const FrontPanelDesign& design, const std::vector<std::string>& arguments);

  // The key button of a tag, null when there is none.
  TSpeedButton* Key(int32_t tag) const;
  const std::vector<TSpeedButton*>& Keys() const { return keys_; }

  ui::TImage* imageFrontPanel;
  TSpeedButton* SpeedButton1;  // "HIDE"
  TSpeedButton* SpeedButton4;  // "More" / "Less"

  // The shared click handler of the key buttons: posts the key to the main
  // window (the knob halves as a knob step of acceleration 1).
  void SpeedButton111Click(TSpeedButton* sender);
  void SpeedButton1Click() { hide(); }
  void SpeedButton4Click();

 private:
  void FormCreate(const std::vector<std::string>& arguments);
  void SetPanelHeight(int height);
  void BuildKeys();
  void BuildLabels();
  TSpeedButton* AddButton(int32_t tag, const QRect& bounds);

  AppShell& shell_;
  const FrontPanelDesign& design_;
  std::vector<TSpeedButton*> keys_;
};

class TFormPanel : public TFrontPanelForm {
 public:
  TFormPanel(AppShell& shell, const std::vector<std::string>& arguments);
};

class TFormPanelLUX : public TFrontPanelForm {
 public:
  TFormPanelLUX(AppShell& shell, const std::vector<std::string>& arguments);
};

}  // namespace tavik
