// The two progress bars of the main window (acquisition and analysis), the
// dot animation of the status label while a bar is not full, and the abort
// hint that Timer2 shows again.

#include <algorithm>
#include <array>

#include "forms/unit_input.h"
#include "shell/main_window.h"
#include "shell/tick_time.h"
#include "win/clock.h"

namespace tavik {
namespace {

constexpr uint32_t kAnimationStep = 1000;
constexpr const char* kAnalyzingText = "Analyzing results";

// The status label's caption after the current one: the framed text, then
// with one to four dot groups, then the framed text again. A caption outside
// the cycle starts it afresh.
std::string NextDotCaption(const std::string& caption, const std::string& base) {
  std::array<std::string, 4> forms{base, base + ". ", base + ". . ", base + ". . . "};
  for (size_t i = 0; i < forms.size(); ++i) {
    if (caption == forms[i]) return i + 1 < forms.size() ? forms[i + 1] : base + ". . . . ";
  }
  return base;
}

}  // namespace

void TForm1::SetAcquisitionProgress(int32_t percent, bool force, const std::optional<std::string>& text) {
  SetProgress(Bar::Acquisition, percent, force, text);
}

void TForm1::SetAnalysisProgress(int32_t percent, bool force, const std::optional<std::string>& text) {
  SetProgress(Bar::Analysis, percent, force, text);
}

void TForm1::DrawAcquisitionProgress(int32_t percent, bool force, const std::optional<std::string>& text) {
  DrawProgress(Bar::Acquisition, percent, force, text);
}

void TForm1::DrawAnalysisProgress(int32_t percent, bool force, const std::optional<std::string>& text) {
  DrawProgress(Bar::Analysis, percent, force, text);
}

void TForm1::SetProgress(Bar bar, int32_t percent, bool force, const std::optional<std::string>& text) {
  Progress& state = StateOf(bar);
  percent = std::clamp(percent, 0, 100);
  if (force || (state.requested < 100 && percent == 100)) {
    DrawProgress(bar, percent, force, text);
  } else if (state.requested == 100 && percent < 100) {
    // The first animation step follows a second later.
    state.lastAnimation = win::timeGetTime();
  }
  state.requested = percent;
  state.text = text;
  if (bar == Bar::Analysis && text) {
    RefreshClock();
    Timer2Timer();
  }
}

void TForm1::DrawProgress(Bar bar, int32_t percent, bool force, const std::optional<std::string>& text) {
  const bool analysis = bar == Bar::Analysis;
  Progress& state = StateOf(bar);
  const Progress& other = StateOf(analysis ? Bar::Acquisition : Bar::Analysis);
  ui::TPanel* frame = analysis ? ProgressBar2 : ProgressBar1;
  ui::TShape* shape = analysis ? Bar2 : Bar1;
  const bool repaint = force || (analysis && text);

  state.shown = percent;
  shape->SetWidth(percent * (frame->ClientWidth() - 2) / 100);
  if (repaint) shape->Widget()->repaint();

  TFormInput* statusLine = shell_.StatusLine();
  if (!statusLine) return;
  if (percent == 100 && other.shown == 100) {
    statusLine->LabelStatus->Hide();
    statusLine->LabelStatus->SetCaption("");
    statusLine->LabelModeMeasure->Show();
  } else if (!analysis || percent < 100) {
    const std::string base = Framed(text ? *text : analysis ? kAnalyzingText : "");
    statusLine->LabelModeMeasure->Hide();
    statusLine->LabelStatus->SetCaption(NextDotCaption(statusLine->LabelStatus->Caption(), base));
    statusLine->LabelStatus->Show();
  }
  if (repaint) {
    statusLine->LabelStatus->Widget()->repaint();
    statusLine->LabelModeMeasure->Widget()->repaint();
  }
}

void TForm1::Timer2Timer() {
  const uint32_t now = win::timeGetTime();
  if (TicksSince(abortHintShownAt_, now) > kAnimationStep && !abortHint_.empty()) {
    if (TFormInput* statusLine = shell_.StatusLine()) statusLine->ShowKnobMessage(abortHint_);
    abortHintShownAt_ = now;
  }
  for (Bar bar : {Bar::Acquisition, Bar::Analysis}) {
    Progress& state = StateOf(bar);
    if (TicksSince(state.lastAnimation, now) > kAnimationStep && state.requested < 100) {
      const std::optional<std::string> text = state.text;
      DrawProgress(bar, state.requested, false, text);
      state.lastAnimation = now;
    }
  }
}

}  // namespace tavik
