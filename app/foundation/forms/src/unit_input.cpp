/*
 * Lays out an input form with status labels on the left and an entry area on the right half. The
 * constructor creates the widgets, connects the resize handlers and then sets the client size; the
 * handlers place the panels from the current sizes. ShowKnobMessage swaps the entry area for a
 * message panel with the same bounds, so one of the two is meant to be seen at a time.
 */
#include "forms/unit_input.h"

#include "widgets/knob_picture.h"

namespace tavik {
namespace {

constexpr int kDefaultWidth = 688;
constexpr int kDefaultHeight = 57;
constexpr int kKnobPictureWidth = 23;
constexpr int kKnobPictureHeight = 24;
constexpr int kValue1Width = 41;
constexpr int kAbcWidth = 39;
constexpr int kAbcHeight = 19;

// Passing clNone leaves the panel's own colour untouched.
ui::TPanel* MakePanel(QWidget* parent, ui::TColor color = ui::clNone) {
  auto* panel = new ui::TPanel(parent);
  panel->SetBevelOuter(ui::BevelCut::None);
  if (color != ui::clNone) panel->SetColor(color);
  return panel;
}

}  // namespace

TFormInput::TFormInput(ShellServices& shell) : TFloatingForm(shell) {
  SetColor(ui::clNavy);
  SetFont(FormFont(ui::clWhite, false));

  LabelStatus = MakeFormLabel(this, "", ui::clYellow, true);
  LabelStatus->SetBounds(0, 2, 0, 0);
  LabelModeMeasure = MakeFormLabel(this, "", ui::clWhite, true);
  LabelModeMeasure->SetBounds(0, 2, 0, 0);

  PanelEntry = MakePanel(this, ui::clNavy);
  ImageKnob = new ui::TImage(PanelEntry);
  ImageKnob->SetBounds(0, 0, kKnobPictureWidth, kKnobPictureHeight);
  // The picture is made with the panel's navy as its background colour, so a change of one needs a
  // change of the other.
  ImageKnob->SetPicture(ui::KnobPicture(kKnobPictureWidth, kKnobPictureHeight, ui::ToQColor(ui::clNavy).rgb()));
  ImageKnob->Hide();
  LabelKnob0 = MakeFormLabel(PanelEntry, "   ", ui::clWhite, false);
  LabelKnob0->anchorRight = true;

  PanelKnob1 = MakePanel(PanelEntry);
  LabelKnob1Title = MakeFormLabel(PanelKnob1, "", ui::clWhite, true);
  LabelKnob1Value1 = MakeFormLabel(PanelKnob1, "", ui::clWhite, true);
  // A fixed width with right alignment keeps the right edge of the value in place when its text
  // changes length.
  LabelKnob1Value1->SetAutoSize(false);
  LabelKnob1Value1->SetCaptionAlignment(ui::Alignment::Right);
  LabelKnob1Value1->SetWidth(kValue1Width);
  LabelKnob1Value2 = MakeFormLabel(PanelKnob1, "", ui::clWhite, true);
  for (ui::TLabel* label : {LabelKnob1Title, LabelKnob1Value1, LabelKnob1Value2}) label->SetAlign(ui::Align::Left);

  // PanelKnob0 and PanelKnob1 get the same bounds in PanelEntryResize, so they overlap.
  PanelKnob0 = MakePanel(PanelEntry);
  LabelKnob0Title = MakeFormLabel(PanelKnob0, "", ui::clWhite, true);
  LabelKnob0Value = MakeFormLabel(PanelKnob0, "", ui::clWhite, true);
  for (ui::TLabel* label : {LabelKnob0Title, LabelKnob0Value}) label->SetAlign(ui::Align::Left);

  PanelAbc = MakePanel(PanelEntry, ui::clGray);
  PanelAbc->SetBounds(0, 0, kAbcWidth, kAbcHeight);
  PanelAbc->anchorRight = true;
  PanelAbc->Hide();
  LabelAbc = MakeFormLabel(PanelAbc, "ABC", ui::clWhite, false);
  LabelAbc->SetAutoSize(false);
  LabelAbc->SetCaptionAlignment(ui::Alignment::Center);
  LabelAbc->SetAlign(ui::Align::Client);

  PanelKnobMessage = MakePanel(this);
  PanelKnobMessage->SetCaptionAlignment(ui::Alignment::Left);
  PanelKnobMessage->Hide();
  LabelKnobMessage = MakeFormLabel(PanelKnobMessage, "", ui::clYellow, true);

  // Created last, so it covers everything when shown.
  PanelError = MakePanel(this, ui::clRed);
  PanelError->SetFont(FormFont(ui::clWhite, true));
  PanelError->SetCaptionAlignment(ui::Alignment::Left);
  PanelError->SetAlign(ui::Align::Client);
  PanelError->Hide();

  // The handlers are set before the first SetClientSize so that this sizing can already lay out
  // the panels. The right-anchored parts below read the entry width that results, so they must
  // come after it.
  OnResize = [this] { FormResize(); };
  PanelEntry->OnResize = [this] { PanelEntryResize(); };
  SetClientSize(kDefaultWidth, kDefaultHeight);
  // The right-anchored parts start at the right edge of the entry area.
  LabelKnob0->SetLeft(PanelEntry->Width() - LabelKnob0->Width());
  PanelAbc->SetLeft(PanelEntry->Width() - kAbcWidth);
}

void TFormInput::FormResize() {
  // Taking the remainder as the width leaves no gap when the width is odd: 689 gives a left of 344
  // and a width of 345, while the default 688 gives 344 for both.
  int left = ClientWidth() / 2;
  PanelEntry->SetBounds(left, 0, ClientWidth() - left, ClientHeight());
  PanelKnobMessage->SetBounds(left, 0, ClientWidth() - left, ClientHeight());
}

void TFormInput::PanelEntryResize() {
  // Both knob panels start where the picture ends. With the picture at 0 and 23 wide, an entry
  // area of 344 leaves them 321.
  int left = ImageKnob->Left() + ImageKnob->Width();
  PanelKnob0->SetBounds(left, 0, PanelEntry->Width() - left, PanelEntry->Height());
  PanelKnob1->SetBounds(left, 0, PanelEntry->Width() - left, PanelEntry->Height());
}

// A text shows the message and an empty text brings the entry area back. While a message is
// visible, further texts are ignored, so the first one stays until an empty text clears it. An
// empty text with no message showing does nothing.
void TFormInput::ShowKnobMessage(const std::string& text) {
  if (!text.empty()) {
    if (PanelKnobMessage->Visible()) return;
    PanelEntry->Hide();
    LabelKnobMessage->SetCaption(text);
    PanelKnobMessage->Show();
  } else if (PanelKnobMessage->Visible()) {
    PanelKnobMessage->Hide();
    LabelKnobMessage->SetCaption("");
    PanelEntry->Show();
  }
}

}  // namespace tavik
