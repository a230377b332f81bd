#pragma once

// The main window TForm1: the title and status bar across the top of the
// instrument screen and the window that receives every application event.
// It shows the product, the clock, the acquisition state, the input and
// calibration indicators, the overflow alarms and two progress bars; it turns
// the events posted to it (WM_USER to WM_USER + 5) into calls of the script
// event functions, shows and hides the message line of the status and entry
// line, keeps the floating forms with it when it moves, tells the view forms
// when the palette changes, stops the scripts' threads when the session ends
// and refuses to close while automation objects live.

#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/app_shell.h"
#include "widgets/app_palette.h"
#include "widgets/controls.h"
#include "win/window.h"

namespace tavik {

class TDataModulePython;

// Event classes of the application events besides the key (12) and message
// line (22) classes.
inline constexpr int kEventClassStatus = 2;
inline constexpr int kEventClassMode = 34;
inline constexpr int kEventClassMacro = 35;
inline constexpr int kEventClassRemote = 36;
inline constexpr int kEventClassRemoteUsb = 37;

// The result of an event whose handling failed in the main window itself.
inline constexpr int kEventHandlingFailed = -250;

// One application event as the handlers pass it on.
struct UserEvent {
  win::UINT message = win::WM_USER;
  int32_t eventClass = 0;  // wParam
  int32_t value = 0;       // lParam
  int32_t result = 0;
};

// The abort hint the status display offers while an acquisition runs.
inline constexpr const char* kAbortHint = "Press RUN/STOP to abort";

class TForm1 : public ui::TForm {
 public:
  // Builds the window's controls, places it (no border on a screen up to
  // 600 pixels high; its client area at the top left of the screen's
  // bottom-right 800 by 600 area), registers itself with the shell as the
  // main window, makes its window handle, installs the application-wide key
  // handler and the session-end handler, and starts both timers.
  explicit TForm1(AppShell& shell);
  ~TForm1() override;

  win::HWND Handle() const { return handle_; }
  const ui::LogicalPalette& Palette() const { return palette_; }

  bool InstrumentMode() const { return instrumentMode_; }
  void SetInstrumentMode(bool on) { instrumentMode_ = on; }
  const std::string& InstallationRoot() const { return installationRoot_; }
  void SetInstallationRoot(const std::string& root) { installationRoot_ = root; }
  // On (the default): the front panel's ENT and ESC act as Return and Escape
  // presses, and the keyboard's Return and Escape act as ENT and ESC.
  bool KeyboardEventMode() const { return keyboardEventMode_; }
  void SetKeyboardEventMode(bool on) { keyboardEventMode_ = on; }

  // Handles one event by its class and returns its result (0 first).
  int DispatchUserEvent(UserEvent& event);
  // DispatchUserEvent; a failure of the handling gives the result -250 and
  // shows its text in red.
  int SafeDispatchUserEvent(UserEvent& event);
  // The application-wide exception handler: no dialog; the status and entry
  // line shows the stored error text.
  void HandleException();

  // The result of the last application event handled.
  int LastResult() const { return lastResult_; }

  // The status display. UpdateStatusWord refreshes the indicators from a
  // status word; UpdateAcquisitionProgress takes a status event (low 16 bits
  // the acquisition state code, high 16 bits the status word) to the
  // indicators and the acquisition bar, before the script hears of it.
  void UpdateStatusWord(uint16_t status);
  virtual void UpdateAcquisitionProgress(uint32_t event);

  // Request a progress state (percent clamped to 0..100) for the acquisition
  // bar (1) or the analysis bar (2): drawn at once when forced or when the
  // bar becomes full, else animated once a second by Timer2.
  void SetAcquisitionProgress(int32_t percent, bool force, const std::optional<std::string>& text);
  void SetAnalysisProgress(int32_t percent, bool force, const std::optional<std::string>& text);
  void DrawAcquisitionProgress(int32_t percent, bool force, const std::optional<std::string>& text);
  void DrawAnalysisProgress(int32_t percent, bool force, const std::optional<std::string>& text);
  int32_t RequestedAcquisitionPercent() const { return acquisition_.requested; }
  int32_t RequestedAnalysisPercent() const { return analysis_.requested; }
  const std::optional<std::string>& AcquisitionText() const { return acquisition_.text; }
  const std::string& AbortHint() const { return abortHint_; }

  // The clock every second; with thermometry on, the temperature check's
  // status bits on the UNCAL indicator.
  void Timer1Timer();
  // Every 100 ms: the abort hint and the progress animation once a second.
  void Timer2Timer();
  void PanelProgressResize();
  void ProgressBar1Resize();
  void ProgressBar2Resize();

  // The persistence display: the overflow panels widen over the product
  // and tell how to end the overrange.
  void SetLuxMode(bool on);
  bool LuxMode() const { return luxMode_; }
  void SetLuxFrontPanel(bool on) { luxFrontPanel_ = on; }
  bool LuxFrontPanel() const { return luxFrontPanel_; }
  // The two on-screen front panels that FormClick toggles.
  void SetFrontPanels(QWidget* standard, QWidget* lux) {
    frontPanel_ = standard;
    frontPanelLux_ = lux;
  }
  // A click on the window, its logo strip, its labels or its progress
  // panels: hides the front panel that the persistence-front-panel flag
  // selects when it is visible, else shows it.
  void FormClick();
  bool Thermometry() const { return thermometry_; }
  void SetThermometry(bool on) { thermometry_ = on; }
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // The number of automation objects alive; closing is refused while there
  // are any. Without a counter there are none.
  void SetAutomationObjectCounter(std::function<int()> counter) { automationObjects_ = std::move(counter); }
  // Whether the window may close: refused with a message while automation
  // objects live, else the scripts save their configuration.
  bool FormCloseQuery();
  // The session is about to end (log-off or shut-down): the close query,
  // then the scripts' threads stop. Returns the close query's answer.
  bool QueryEndSession();
  // The session ends (ending) or its end was cancelled: after a cancelled
  // end the scripts' threads start again.
  void EndSession(bool ending);
  bool ShutdownPending() const { return shutdownPending_; }

  ui::TPanel* PanelLogo;
  ui::TImage* ImageLogo;
  ui::TLabel* LabelProduct;
  ui::TLabel* LabelTime;
  ui::TPanel* PanelOverDG;
  ui::TLabel* LabelOverDG;
  ui::TPanel* PanelOver;
  ui::TLabel* LabelOver;
  ui::TPanel* PanelUncal;
  ui::TLabel* LabelUncal;
  ui::TPanel* PanelInput;
  ui::TLabel* LabelInput;
  ui::TPanel* PanelState;
  ui::TLabel* LabelState;
  ui::TPanel* PanelProgress;
  ui::TPanel* ProgressBar1;
  ui::TShape* Bar1;
  ui::TPanel* ProgressBar2;
  ui::TShape* Bar2;
  QTimer* Timer1;
  QTimer* Timer2;

 protected:

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Whether a mouse press on the object acts as FormClick.
  bool IsClickTarget(QObject* object) const;
  void HandleMessage(const win::MSG& msg);
  void HandleKeyMessage(UserEvent event);
  // Handles a key event where neither a failure nor the guard applies:
  // the application's own keys and the keyboard's Return and Escape.
  void DispatchShortcut(int32_t key);
  // Synthesizes a key press and release for the focused widget; without one
  // the key's event is dispatched in the same turn of the event loop.
  void SynthesizeKey(int qtKey, int32_t key);
  void DispatchKey(UserEvent& event);
  void DispatchMessageLine(int request);
  // The status label when it has a caption, else the measurement label.
  void ShowStatusOrMeasureLabel();
  TDataModulePython* Module() const;
  // The text framed by one blank on each side, as the message line shows it.
  static std::string Framed(const std::string& text);

  // One progress bar's state: the percent drawn, the percent requested, the
  // text and the time of the last animation step.
  struct Progress {
    int32_t shown = 100;
    int32_t requested = 100;
    std::optional<std::string> text;
    uint32_t lastAnimation = 0;
  };
  enum class Bar { Acquisition, Analysis };
  void BuildControls();
  void PlaceOnScreen();
  Progress& StateOf(Bar bar) { return bar == Bar::Acquisition ? acquisition_ : analysis_; }
  void SetProgress(Bar bar, int32_t percent, bool force, const std::optional<std::string>& text);
  void DrawProgress(Bar bar, int32_t percent, bool force, const std::optional<std::string>& text);
  void RefreshClock();
  void ShowUncal(uint16_t status);
  // Shows a wanted overflow panel at once; a shown one follows the wish only
  // after it has been visible for more than 300 ms.
  void UpdateOverflowPanel(ui::TPanel* panel, uint32_t& shownAt, bool wanted, uint32_t now);
  void UpdateAbortHint(uint16_t status, uint32_t now);
  void ShowRunState(uint16_t status);

  AppShell& shell_;
  win::HWND handle_ = 0;
  ui::LogicalPalette palette_;
  bool instrumentMode_ = false;
  std::string installationRoot_;
  bool keyboardEventMode_ = true;
  int lastResult_ = 0;

  bool shutdownPending_ = false;
  bool busy_ = false;
  bool thermometry_ = true;
  bool luxMode_ = false;
  bool luxFrontPanel_ = false;
  uint32_t overflowShownAt_ = 0;
  uint32_t digitalGainOverflowShownAt_ = 0;
  Progress acquisition_;
  Progress analysis_;
  std::string abortHint_;
  uint32_t abortHintShownAt_ = 0;
  std::function<int()> automationObjects_;
  QWidget* frontPanel_ = nullptr;
  QWidget* frontPanelLux_ = nullptr;
};

}  // namespace tavik
