#include <optional>
#include <string>
#include <vector>

#include "manual_clock.h"
#include "shell_fixture.h"

namespace tavik::testing {
namespace {

constexpr uint64_t kStart = 1'000'000;

// The application with the test scripts, on a clock that moves only when
// told; the timers' steps are run by the tests.
class StatusDisplay : public MainApplicationTest {
 protected:
  void Advance(uint64_t milliseconds) { clock.now += milliseconds; }
  bool HintShown() { return Line().PanelKnobMessage->Visible() && Line().LabelKnobMessage->Caption() == kAbortHint; }
  void Answer(const std::string& name, const std::string& lambda) {
    Exec(app->DataModule(), {"__import__('meassys').answers['" + name + "'] = " + lambda});
  }

  wintest::ManualClock clock{kStart};
  wintest::ScopedClock scoped{&clock};
};

struct StatusRow {
  uint16_t status;
  const char* state;
  bool paused;  // black on white, else yellow on navy
  const char* input;
  bool uncal;
  ui::TColor uncalColor;
  bool overflow;
  bool digitalGainOverflow;
};

TEST_F(StatusDisplay, StatusWordsSetCaptionsColoursAndVisibility) {
  const StatusRow rows[] = {
      {8, "READY", false, "", false, ui::clYellow, true, false},
      {8 + 16384, "READY", false, "", false, ui::clYellow, false, true},
      {0, "READY", false, "", false, ui::clYellow, false, false},
      {1, "PAUSE", true, "", false, ui::clYellow, false, false},
      {128, "READY", false, "INPUT: CAL", false, ui::clYellow, false, false},
      {64, "READY", false, "INPUT: IQ", false, ui::clYellow, false, false},
      {128 + 64, "READY", false, "INPUT: CAL", false, ui::clYellow, false, false},
      {16, "READY", false, "", true, ui::clYellow, false, false},
      {512 + 16, "READY", false, "", true, ui::clRed, false, false},
      {512, "READY", false, "", false, ui::clRed, false, false},
      {32, "FREE RUN", false, "", false, ui::clYellow, false, false},
      {2, "TRIG'D", false, "", false, ui::clYellow, false, false},
      {256, "ARM", false, "", false, ui::clYellow, false, false},
      {1 + 32 + 2, "PAUSE", true, "", false, ui::clYellow, false, false},
  };
  for (const StatusRow& row : rows) {
    SCOPED_TRACE("status " + std::to_string(row.status));
    Main().UpdateStatusWord(row.status);
    EXPECT_EQ(Main().LabelState->Caption(), row.state);
    EXPECT_EQ(Main().PanelState->Color(), row.paused ? ui::clWhite : ui::clNavy);
    EXPECT_EQ(Main().LabelState->Font().color, row.paused ? ui::clBlack : ui::clYellow);
    EXPECT_EQ(Main().PanelInput->Visible(), *row.input != '\0');
    EXPECT_EQ(Main().LabelInput->Caption(), row.input);
    EXPECT_EQ(Main().PanelUncal->Visible(), row.uncal);
    EXPECT_EQ(Main().PanelUncal->Color(), row.uncalColor);
    EXPECT_EQ(Main().PanelOver->Visible(), row.overflow);
    EXPECT_EQ(Main().PanelOverDG->Visible(), row.digitalGainOverflow);
    Advance(1000);  // past the overflow panels' hold
  }
  EXPECT_EQ(Main().LabelOver->Caption(), "A/D OVERFLOW");
  EXPECT_EQ(Main().LabelOverDG->Caption(), "DIGITAL GAIN OVERFLOW");
}

TEST_F(StatusDisplay, TheFirstCalibrationInputStatusShowsItsPanel) {
  ASSERT_EQ(Main().LabelInput->Caption(), "INPUT: CAL");
  ASSERT_FALSE(Main().PanelInput->Visible());
  Main().UpdateStatusWord(128);
  EXPECT_TRUE(Main().PanelInput->Visible());
  EXPECT_EQ(Main().LabelInput->Caption(), "INPUT: CAL");
  Main().UpdateStatusWord(0);
  EXPECT_FALSE(Main().PanelInput->Visible());
  EXPECT_EQ(Main().LabelInput->Caption(), "");
}

TEST_F(StatusDisplay, TheAbortHintShowsAtOnceLaterOrIsCleared) {
  Main().UpdateStatusWord(0);
  EXPECT_EQ(Main().AbortHint(), kAbortHint);
  EXPECT_TRUE(HintShown());
  // Pause (or bit 1024, or a busy application) clears it.
  Main().UpdateStatusWord(1);
  EXPECT_EQ(Main().AbortHint(), "");
  EXPECT_FALSE(Line().PanelKnobMessage->Visible());
  Main().UpdateStatusWord(1024);
  EXPECT_EQ(Main().AbortHint(), "");
  Main().SetBusy(true);
  Main().UpdateStatusWord(0);
  EXPECT_EQ(Main().AbortHint(), "");
  Main().SetBusy(false);

  // 2048: set now, shown by the Timer2 step a second later.
  Main().UpdateStatusWord(2048);
  EXPECT_EQ(Main().AbortHint(), kAbortHint);
  EXPECT_FALSE(Line().PanelKnobMessage->Visible());
  Advance(1000);
  Main().Timer2Timer();
  EXPECT_FALSE(Line().PanelKnobMessage->Visible());
  Advance(1);
  Main().Timer2Timer();
  EXPECT_TRUE(HintShown());
}

TEST_F(StatusDisplay, AShownOverflowPanelHidesOnlyAfterMoreThan300Ms) {
  for (uint64_t start : {kStart, (uint64_t(1) << 32) - 100}) {
    SCOPED_TRACE("start " + std::to_string(start));
    clock.now = start;
    Main().UpdateStatusWord(8);
    ASSERT_TRUE(Main().PanelOver->Visible());
    Advance(200);  // from the second start the counter wraps here
    Main().UpdateStatusWord(0);
    EXPECT_TRUE(Main().PanelOver->Visible());
    Advance(start == kStart ? 100 : 300);
    Main().UpdateStatusWord(0);
    EXPECT_TRUE(Main().PanelOver->Visible());
    Advance(1);
    Main().UpdateStatusWord(0);
    EXPECT_FALSE(Main().PanelOver->Visible());
  }
}

struct EventRow {
  int code;
  uint16_t status;
  int32_t percent;                  // -1: unchanged
  std::optional<std::string> text;  // when changed
};

TEST_F(StatusDisplay, StatusEventsSetTheAcquisitionBarByStateCode) {
  const std::optional<std::string> none;
  const EventRow rows[] = {
      {21, 0, 50, "Processing signal"},
      {22, 0, 50, "Processing signal"},
      {120, 0, 99, "Processing signal"},
      {121, 0, 100, "Processing signal"},
      {20, 0, -1, none},
      {122, 0, -1, none},
      {0, 0, 100, none},
      {5, 0, 100, none},
      {1, 0, 5, "Acquiring / trigger armed"},
      {1, 32, 5, "Acquiring signal"},
      {1, 256, 5, "Arming"},
      {1, 32 + 256, 5, "Acquiring signal"},
      {12, 0, 0, "Acquiring / trigger armed"},
      {16, 0, -1, none},
      {16, 32, 100, none},
      {17, 0, -1, none},
      {17, 32, 100, none},
      {18, 256, 10, "Arming"},
  };
  for (const EventRow& row : rows) {
    SCOPED_TRACE("state " + std::to_string(row.code) + " status " + std::to_string(row.status));
    Main().SetAcquisitionProgress(77, true, "before");
    UserEvent event{win::WM_USER, kEventClassStatus, int32_t(uint32_t(row.status) << 16 | uint32_t(row.code)), 0};
    Main().DispatchUserEvent(event);
    EXPECT_EQ(Main().RequestedAcquisitionPercent(), row.percent < 0 ? 77 : row.percent);
    EXPECT_EQ(Main().AcquisitionText(), row.percent < 0 ? std::optional<std::string>("before") : row.text);
  }
}

TEST_F(StatusDisplay, APostedStatusEventUpdatesTheDisplayAndReachesActiveEvent) {
  ClearCalls();
  Post(win::WM_USER, kEventClassStatus, (1 << 16) | 21);
  Pump();
  EXPECT_EQ(Calls(), "[('ActiveEvent', 21)]");
  EXPECT_EQ(Main().RequestedAcquisitionPercent(), 50);
  EXPECT_EQ(Main().LabelState->Caption(), "PAUSE");
}

TEST_F(StatusDisplay, ARequestBelowFullAnimatesTheStatusLabelOnceASecond) {
  const int full = Main().ProgressBar1->ClientWidth() - 2;
  Main().SetAcquisitionProgress(40, false, "Sweep");
  EXPECT_EQ(Main().Bar1->Width(), full);  // not drawn before the first step
  Advance(1000);
  Main().Timer2Timer();
  EXPECT_EQ(Line().LabelStatus->Caption(), "");
  const std::vector<std::string> cycle{" Sweep ",         " Sweep . ", " Sweep . . ", " Sweep . . . ",
                                       " Sweep . . . . ", " Sweep ",   " Sweep . "};
  for (const std::string& caption : cycle) {
    Advance(1);
    Main().SetAcquisitionProgress(40, false, "Sweep");
    Main().Timer2Timer();
    EXPECT_EQ(Line().LabelStatus->Caption(), caption);
    EXPECT_TRUE(Line().LabelStatus->Visible());
    EXPECT_FALSE(Line().LabelModeMeasure->Visible());
    EXPECT_EQ(Main().Bar1->Width(), 40 * full / 100);
    Advance(500);
    Main().Timer2Timer();  // half a second later nothing moves
    EXPECT_EQ(Line().LabelStatus->Caption(), caption);
    Advance(500);
  }
  // Full again: drawn at once; both bars full clear the status label.
  Main().SetAcquisitionProgress(100, false, std::nullopt);
  EXPECT_EQ(Main().Bar1->Width(), full);
  EXPECT_FALSE(Line().LabelStatus->Visible());
  EXPECT_EQ(Line().LabelStatus->Caption(), "");
  EXPECT_TRUE(Line().LabelModeMeasure->Visible());
}

TEST_F(StatusDisplay, BarWidthsArePercentOfTheClientWidthLessTwo) {
  for (int32_t percent : {0, 1, 33, 99, 100, 150, -5}) {
    SCOPED_TRACE(percent);
    const int32_t clamped = std::clamp(percent, 0, 100);
    Main().SetAcquisitionProgress(percent, true, "a");
    Main().SetAnalysisProgress(percent, true, "b");
    EXPECT_EQ(Main().Bar1->Width(), clamped * (Main().ProgressBar1->ClientWidth() - 2) / 100);
    EXPECT_EQ(Main().Bar2->Width(), clamped * (Main().ProgressBar2->ClientWidth() - 2) / 100);
  }
  // A resize gives a full bar until the next draw; the first bar is half.
  Main().SetClientSize(801, 32);
  EXPECT_EQ(Main().ProgressBar1->Width(), 400);
  EXPECT_EQ(Main().Bar1->Width(), 398);
  EXPECT_EQ(Main().Bar2->Width(), Main().ProgressBar2->ClientWidth() - 2);
}

TEST_F(StatusDisplay, TheAnalysisBarNamesItsWorkAndLeavesTheLabelWhenFull) {
  Main().DrawAnalysisProgress(30, false, std::nullopt);
  EXPECT_EQ(Line().LabelStatus->Caption(), " Analyzing results ");
  // Full while the acquisition bar is not: the label stays as it is.
  Main().DrawAcquisitionProgress(40, false, "Sweep");
  EXPECT_EQ(Line().LabelStatus->Caption(), " Sweep ");
  Main().DrawAnalysisProgress(100, false, std::nullopt);
  EXPECT_EQ(Line().LabelStatus->Caption(), " Sweep ");
  EXPECT_TRUE(Line().LabelStatus->Visible());
  // With a text the request refreshes the clock at once.
  EXPECT_EQ(Main().LabelTime->Caption(), "");
  Main().SetAnalysisProgress(20, false, "Demodulating");
  EXPECT_NE(Main().LabelTime->Caption(), "");
  EXPECT_EQ(Main().RequestedAnalysisPercent(), 20);
}

TEST_F(StatusDisplay, TheTemperatureCheckSetsUncalAndMayOnlyHideOverflowPanels) {
  Answer("CheckTemperature", "lambda: (1, 30.0, 16 | 512)");
  ClearCalls();
  Main().Timer1Timer();
  EXPECT_EQ(Calls(), "[('CheckTemperature',)]");
  EXPECT_NE(Main().LabelTime->Caption(), "");
  EXPECT_TRUE(Main().PanelUncal->Visible());
  EXPECT_EQ(Main().PanelUncal->Color(), ui::clRed);
  // An invalid answer leaves the indicators alone.
  Answer("CheckTemperature", "lambda: (0, 30.0, 0)");
  Main().Timer1Timer();
  EXPECT_TRUE(Main().PanelUncal->Visible());
  // Overflow wanted by the check is never shown by it, a shown one kept.
  Answer("CheckTemperature", "lambda: (1, 30.0, 8)");
  Main().Timer1Timer();
  EXPECT_FALSE(Main().PanelOver->Visible());
  EXPECT_FALSE(Main().PanelUncal->Visible());
  EXPECT_EQ(Main().PanelUncal->Color(), ui::clYellow);
  Main().UpdateStatusWord(8);
  Main().Timer1Timer();
  EXPECT_TRUE(Main().PanelOver->Visible());
  Answer("CheckTemperature", "lambda: (1, 30.0, 0)");
  Main().Timer1Timer();
  EXPECT_FALSE(Main().PanelOver->Visible());
  // Thermometry off: no check.
  Main().SetThermometry(false);
  ClearCalls();
  Main().Timer1Timer();
  EXPECT_EQ(Calls(), "[]");
}

TEST_F(StatusDisplay, LuxModeWidensTheOverflowPanelsWithTheOverrangeText) {
  Main().SetLuxMode(false);
  EXPECT_EQ(Main().LabelOver->Caption(), "A/D OVERFLOW");
  Main().SetLuxMode(true);
  EXPECT_TRUE(Main().LuxMode());
  for (auto [panel, label] : {std::pair{Main().PanelOver, Main().LabelOver}, {Main().PanelOverDG, Main().LabelOverDG}}) {
    EXPECT_EQ(panel->Left(), 96);
    EXPECT_EQ(panel->Width(), 287);
    EXPECT_EQ(label->Width(), 287);
    EXPECT_EQ(label->Caption(), "Overrange - increase RefLev or Atten");
  }
  Main().SetLuxMode(false);
  EXPECT_FALSE(Main().LuxMode());
  EXPECT_EQ(Main().PanelOver->Width(), 287);
}

}  // namespace
}  // namespace tavik::testing
