// The status display of the main window: the indicators of the status word,
// the acquisition state on the acquisition bar, the clock and the
// temperature check.

#include <QDateTime>
#include <QLocale>

#include "forms/unit_input.h"
#include "scripting/data_module_python.h"
#include "shell/main_window.h"
#include "shell/tick_time.h"
#include "win/clock.h"

namespace tavik {
namespace {

// Bits of the status word.
constexpr uint16_t kStatusPause = 1;
constexpr uint16_t kStatusTriggered = 2;
constexpr uint16_t kStatusOverflow = 8;
constexpr uint16_t kStatusUncal = 16;
constexpr uint16_t kStatusFreeRun = 32;
constexpr uint16_t kStatusInputIq = 64;
constexpr uint16_t kStatusInputCal = 128;
constexpr uint16_t kStatusArmed = 256;
constexpr uint16_t kStatusUncalAlarm = 512;
constexpr uint16_t kStatusNoAbort = 1024;
constexpr uint16_t kStatusHintLater = 2048;
constexpr uint16_t kStatusDigitalGain = 16384;

// An overflow panel stays shown at least this long.
constexpr uint32_t kOverflowHold = 300;

constexpr const char* kOverrangeText = "Overrange - increase RefLev or Atten";
constexpr int kLuxOverflowLeft = 96;
constexpr int kLuxOverflowWidth = 287;

struct OverflowWishes {
  bool analogDigital;
  bool digitalGain;
};

// The digital gain bit lights nothing by itself; it chooses the panel that an overflow goes to, so
// at most one wish is true. Status 8 wishes for analogDigital, 16392 (8 + 16384) for digitalGain,
// and 16384 alone for neither.
OverflowWishes WishesOf(uint16_t status) {
  const bool overflow = (status & kStatusOverflow) != 0;
  const bool digitalGain = (status & kStatusDigitalGain) != 0;
  return {overflow && !digitalGain, overflow && digitalGain};
}

// repaint() draws at once instead of waiting for the event loop, so an unchanged state returns
// early to save that work.
void SetVisibleAndRepaint(ui::TControl* control, bool visible) {
  if (control->Visible() == visible) return;
  control->SetVisible(visible);
  control->Widget()->repaint();
}

// The C locale keeps the format the same whatever language the system is set to.
std::string ClockText() {
  const QLocale c = QLocale::c();
  const QDateTime now = QDateTime::currentDateTime();
  return (c.toString(now.date(), QLocale::ShortFormat) + " " + c.toString(now.time(), QLocale::LongFormat))
      .toStdString();
}

}  // namespace

void TForm1::UpdateStatusWord(uint16_t status) {
  // One reading of the tick count serves both overflow panels and the abort hint, so they are
  // timed from the same moment.
  const uint32_t now = win::timeGetTime();

  // The calibration bit wins when both input bits are set.
  const std::string input = (status & kStatusInputCal) ? "INPUT: CAL" : (status & kStatusInputIq) ? "INPUT: IQ" : "";
  // The panel starts hidden with the caption "INPUT: CAL": its visibility is
  // compared too, or a first calibration-input status would stay unseen.
  if (input != LabelInput->Caption() || PanelInput->Visible() == input.empty()) {
    PanelInput->SetVisible(!input.empty());
    LabelInput->SetCaption(input);
    PanelInput->Widget()->repaint();
  }

  ShowUncal(status);

  const OverflowWishes wishes = WishesOf(status);
  UpdateOverflowPanel(PanelOver, overflowShownAt_, wishes.analogDigital, now);
  UpdateOverflowPanel(PanelOverDG, digitalGainOverflowShownAt_, wishes.digitalGain, now);

  UpdateAbortHint(status, now);
  ShowRunState(status);
}

// The colour is set before the visibility, so a panel that appears already has the right one.
// Timer1Timer calls this too, with the status of the temperature check.
void TForm1::ShowUncal(uint16_t status) {
  const ui::TColor color = (status & kStatusUncalAlarm) ? ui::clRed : ui::clYellow;
  if (PanelUncal->Color() != color) {
    PanelUncal->SetColor(color);
    PanelUncal->Widget()->repaint();
  }
  SetVisibleAndRepaint(PanelUncal, (status & kStatusUncal) != 0);
}

// shownAt changes only when a hidden panel appears, so further overflows do not prolong the hold.
// For a panel shown at tick 1000, a call at 1200 without overflow leaves it up (200 is not over
// 300), and one at 1301 hides it.
void TForm1::UpdateOverflowPanel(ui::TPanel* panel, uint32_t& shownAt, bool wanted, uint32_t now) {
  if (panel->Visible()) {
    if (TicksSince(shownAt, now) > kOverflowHold) SetVisibleAndRepaint(panel, wanted);
  } else if (wanted) {
    SetVisibleAndRepaint(panel, true);
    shownAt = now;
  }
}

// An empty abortHint_ means that no hint is active. The text is put up or cleared only when that
// state changes; in between, Timer2Timer shows it again.
void TForm1::UpdateAbortHint(uint16_t status, uint32_t now) {
  TFormInput* statusLine = shell_.StatusLine();
  if (!statusLine) return;
  if ((status & kStatusNoAbort) || (status & kStatusPause) || busy_) {
    if (!abortHint_.empty()) {
      abortHint_.clear();
      statusLine->ShowKnobMessage("");
    }
  } else if (abortHint_.empty()) {
    abortHint_ = kAbortHint;
    abortHintShownAt_ = now;
    // With the hint-later bit the first showing is left to Timer2Timer, which waits until more
    // than 1000 ms have passed since abortHintShownAt_.
    if (!(status & kStatusHintLater)) statusLine->ShowKnobMessage(abortHint_);
  }
}

void TForm1::ShowRunState(uint16_t status) {
  // The order is the priority: status 33 (pause and free run) shows PAUSE.
  const char* state = (status & kStatusPause)       ? "PAUSE"
                      : (status & kStatusFreeRun)   ? "FREE RUN"
                      : (status & kStatusTriggered) ? "TRIG'D"
                      : (status & kStatusArmed)     ? "ARM"
                                                    : "READY";
  // The colours depend only on the pause bit, which also decides the caption, so an equal caption
  // needs no new colours.
  if (LabelState->Caption() == state) return;
  const bool paused = (status & kStatusPause) != 0;
  LabelState->SetFontColor(paused ? ui::clBlack : ui::clYellow);
  PanelState->SetColor(paused ? ui::clWhite : ui::clNavy);
  LabelState->SetCaption(state);
  PanelState->Widget()->repaint();
}

// The upper 16 bits carry the status word and the lower 16 the progress code. Event 0x00200012 has
// status 32 (free run) and code 18, so the bar is set to 10 with "Acquiring signal".
void TForm1::UpdateAcquisitionProgress(uint32_t event) {
  const uint16_t status = uint16_t(event >> 16);
  const int code = int(event & 0xFFFF);
  UpdateStatusWord(status);
  const std::string acquiring = (status & kStatusFreeRun) ? "Acquiring signal"
                                : (status & kStatusArmed) ? "Arming"
                                                          : "Acquiring / trigger armed";
  switch (code) {
    case 0:
    case 2:
    case 5:
    case 6:
      SetAcquisitionProgress(100, false, std::nullopt);
      break;
    case 1:
      // Unforced values below 100 are only stored by SetProgress; Timer2Timer draws them later.
      // Reaching 100 from below is drawn at once.
      SetAcquisitionProgress(5, false, acquiring);
      break;
    case 12:
      SetAcquisitionProgress(0, false, acquiring);
      break;
    case 16:
    case 17:
      // Without free run these codes leave the bar as it is.
      if (status & kStatusFreeRun) SetAcquisitionProgress(100, false, std::nullopt);
      break;
    case 18:
    case 19:
      SetAcquisitionProgress(10, false, acquiring);
      break;
    // Codes 21 to 121 fill the upper half of the bar, two codes to a percent: 21 and 22 give 50,
    // 71 gives 75 and 121 gives 100. Other codes change nothing.
    default:
      // The transfer steps of the frames.
      if (code >= 21 && code <= 121) SetAcquisitionProgress((code - 21) / 2 + 50, false, "Processing signal");
      break;
  }
}

void TForm1::RefreshClock() {
  const std::string text = ClockText();
  if (LabelTime->Caption() != text) LabelTime->SetCaption(text);
}

void TForm1::Timer1Timer() {
  // The clock comes first, so it keeps going when thermometry is off, no module is there or the
  // check fails.
  RefreshClock();
  TDataModulePython* module = Module();
  if (!thermometry_ || !module) return;
  double temperature = 0;
  uint16_t status = 0;
  if (!module->CallCheckTemperature(temperature, status)) return;
  ShowUncal(status);
  // The check may end an overflow alarm, never start one.
  const OverflowWishes wishes = WishesOf(status);
  if (!wishes.analogDigital) SetVisibleAndRepaint(PanelOver, false);
  if (!wishes.digitalGain) SetVisibleAndRepaint(PanelOverDG, false);
}

// Only switching on changes the layout; switching off just stores the flag.
void TForm1::SetLuxMode(bool on) {
  luxMode_ = on;
  if (!on) return;
  for (auto [panel, label] : {std::pair{PanelOver, LabelOver}, std::pair{PanelOverDG, LabelOverDG}}) {
    panel->SetBounds(kLuxOverflowLeft, panel->Top(), kLuxOverflowWidth, panel->Height());
    label->SetWidth(kLuxOverflowWidth);
    label->SetCaption(kOverrangeText);
  }
}

}  // namespace tavik
