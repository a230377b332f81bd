#pragma once

// The status and entry line: a borderless strip under the main window. Its
// left half shows the measurement status or the mode and measurement titles,
// its right half the soft-key menu's value entry or, in its place, a knob
// message; the message line can cover the whole strip.

#include <string>

#include "forms/floating_form.h"
#include "widgets/controls.h"

namespace tavik {

class TFormInput : public TFloatingForm {
 public:
  explicit TFormInput(ShellServices& shell);

  // A non-empty text replaces the entry area by the knob message unless a
  // message shows already (the first one stays); the empty text hides a
  // showing message and brings the entry area back.
  void ShowKnobMessage(const std::string& text);

  ui::TLabel* LabelStatus;
  ui::TLabel* LabelModeMeasure;
  ui::TPanel* PanelEntry;
  ui::TImage* ImageKnob;
  ui::TLabel* LabelKnob0;
  ui::TPanel* PanelKnob1;
  ui::TLabel* LabelKnob1Title;
  ui::TLabel* LabelKnob1Value1;
  ui::TLabel* LabelKnob1Value2;
  ui::TPanel* PanelKnob0;
  ui::TLabel* LabelKnob0Title;
  ui::TLabel* LabelKnob0Value;
  ui::TPanel* PanelAbc;
  ui::TLabel* LabelAbc;
  ui::TPanel* PanelKnobMessage;
  ui::TLabel* LabelKnobMessage;
  ui::TPanel* PanelError;

 private:
  void FormResize();
  void PanelEntryResize();
};

}  // namespace tavik
