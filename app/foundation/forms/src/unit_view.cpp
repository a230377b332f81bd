/*
 * Hosts one or two graph panels, each with a notes strip that a script can draw. Bind defines the
 * script functions under a prefix made from the form's tag, and Unbind lets them go. DrawNotes has
 * the script draw into an off-screen bitmap, and ShowNotes copies that bitmap to the screen on
 * each paint, so a repaint needs no script call. Resizing, inverting the colours or changing the
 * palette draws visible notes again.
 */
#include "forms/unit_view.h"

#include <QEvent>

#include <exception>

#include "forms/event_call.h"
#include "scripting/data_module_python.h"
#include "tavik/text_helpers.h"
#include "widgets/palette_draw.h"

namespace tavik {
namespace {

constexpr int kDefaultWidth = 427;
constexpr int kDefaultHeight = 273;
constexpr int kNotesWidth = 33;

// The base functions every view form binds, in the order Glue().Function takes.
enum BaseFunction : size_t { kActivate, kDrawNotes };

}  // namespace

// The form's own events come after the two base functions in glue_, so adding them does not shift
// the base indexes.
TFormView::TFormView(ShellServices& shell, const ui::LogicalPalette* palette, std::vector<GlueEvent> events)
    : TFloatingForm(shell), palette_(palette), glue_(ViewBaseGlueLines, {"Activate", "DrawNotes"}, std::move(events)) {
  SetColor(ui::clBlack);
  SetFont(FormFont(ui::clWhite));

  Bevel1 = new ui::TBevel(this);
  Bevel1->SetStyle(ui::BevelCut::Raised);
  Bevel1->SetAlign(ui::Align::Client);
  Bevel1->Hide();
  Bevel2 = new ui::TBevel(this);
  Bevel2->Hide();
  PanelBorder = new ui::TPanel(this);
  PanelBorder->SetBevelOuter(ui::BevelCut::None);
  PanelGraph1 = new ui::TPanel(PanelBorder);
  PanelGraph1->SetBevelOuter(ui::BevelCut::None);
  PanelGraph1->SetAlign(ui::Align::Top);
  PanelGraph2 = new ui::TPanel(PanelBorder);
  PanelGraph2->SetBevelOuter(ui::BevelCut::None);
  PanelGraph2->Hide();
  PanelGraph2->SetAlign(ui::Align::Bottom);
  PaintBoxNotes1 = new ui::TPaintBox(PanelGraph1);
  PaintBoxNotes2 = new ui::TPaintBox(PanelGraph2);
  for (ui::TPaintBox* box : {PaintBoxNotes1, PaintBoxNotes2}) {
    box->Hide();
    box->SetWidth(kNotesWidth);
    box->SetAlign(ui::Align::Right);
  }

  notes_[0].box = PaintBoxNotes1;
  notes_[1].box = PaintBoxNotes2;
  for (Notes& notes : notes_) {
    // The canvas is given the address of the bitmap member, so the bitmap has to stay in place
    // while the canvas is in use.
    notes.canvas.SetImage(&notes.bitmap);
    notes.canvas.brush.color = notes.box->Color();
  }

  // Connected before SetClientSize below, so that the first sizing can already reach the handlers.
  OnResize = [this] { FormResize(); };
  PanelBorder->OnResize = [this] { PanelBorderResize(); };
  PanelGraph1->OnResize = [this] { PanelGraphResize(1); };
  PanelGraph2->OnResize = [this] { PanelGraphResize(2); };
  PaintBoxNotes1->OnPaint = [this] { ShowNotes(1); };
  PaintBoxNotes2->OnPaint = [this] { ShowNotes(2); };

  SetClientSize(kDefaultWidth, kDefaultHeight);
}

TFormView::~TFormView() = default;

TDataModulePython* TFormView::Module() { return TDataModulePython::Current(); }

// The tag less five gives the view number, so tag 9 yields "View4". Bind and Unbind check
// HasViewTag before they use it.
std::string TFormView::Prefix() const { return "View" + std::to_string(tag_ - 5); }

void TFormView::FormResize() {
  // Each layer is inset by one more pixel on each side. A client area of 427 by 273 gives Bevel2
  // 425 by 271 and PanelBorder 423 by 269.
  Bevel2->SetBounds(1, 1, ClientWidth() - 2, ClientHeight() - 2);
  PanelBorder->SetBounds(2, 2, ClientWidth() - 4, ClientHeight() - 4);
}

void TFormView::PanelBorderResize() {
  // A single graph fills the whole border panel; for another count the heights stay as they are.
  if (graphCount_ != 1) return;
  PanelGraph1->SetHeight(PanelBorder->ClientHeight());
  PanelGraph2->SetHeight(PanelBorder->ClientHeight());
}

// Yields null for a number other than 1 or 2. PanelGraphResize and ShowNotes use the result
// unchecked, so their callers must pass a valid graph.
TFormView::Notes* TFormView::NotesOf(int32_t graph) {
  if (graph == 1) return &notes_[0];
  if (graph == 2) return &notes_[1];
  return nullptr;
}

void TFormView::PanelGraphResize(int32_t graph) {
  Notes* notes = NotesOf(graph);
  QImage bitmap(notes->box->Width(), notes->box->Height(), QImage::Format_RGB32);
  // A box with no width or height gives a null image, which has nothing to fill.
  if (!bitmap.isNull()) bitmap.fill(ui::ToQColor(notes->canvas.brush.color));
  notes->bitmap = bitmap;
  // The bitmap was replaced, so the canvas is attached again before anything draws on it.
  notes->canvas.SetImage(&notes->bitmap);
  notes->canvas.font = notes->box->Font();
  if (notes->box->Visible()) DrawNotes(graph);
}

void TFormView::ShowNotes(int32_t graph) {
  Notes* notes = NotesOf(graph);
  ui::PaletteDraw(palette_, notes->box->Canvas(), 0, 0, notes->bitmap);
}

void TFormView::SetGraphNum(int32_t count) {
  graphCount_ = count;
  PanelGraph2->SetVisible(count == 2);
  // Going back to one graph needs the full height again even though the border panel itself did
  // not change size.
  PanelBorderResize();
}

void TFormView::SetBorderColor(const std::string&) {}

void TFormView::SetBorderVisible(bool visible) {
  borderVisible_ = visible;
  Bevel1->SetVisible(visible);
  Bevel2->SetVisible(visible);
}

void TFormView::InvertColor(bool inverted) {
  SetColor(inverted ? ui::clWhite : ui::clBlack);
  SetFontColor(inverted ? ui::clBlack : ui::clWhite);
  // The bitmaps still hold the old colours, so visible notes are drawn again.
  for (int32_t graph : {1, 2})
    if (NotesOf(graph)->box->Visible()) DrawNotes(graph);
}

// An unknown side word keeps the current side. Size 0 hides the strip, a positive size shows it,
// and a negative one leaves size and visibility alone.
void TFormView::SetNotesPixelAlign(int32_t graph, const std::string& align, int32_t size) {
  Notes* notes = NotesOf(graph);
  if (!notes) return;
  ui::TPaintBox* box = notes->box;
  static const struct {
    const char* word;
    ui::Align align;
  } kSides[] = {{"Top", ui::Align::Top}, {"Bottom", ui::Align::Bottom}, {"Left", ui::Align::Left},
                {"Right", ui::Align::Right}};
  for (const auto& side : kSides)
    if (SameText(align, side.word)) box->SetAlign(side.align);
  if (size == 0) {
    box->Hide();
  } else if (size > 0) {
    // The side is set first because it decides what the size means: 20 is a height for Top or
    // Bottom and a width for Left or Right.
    if (box->GetAlign() == ui::Align::Top || box->GetAlign() == ui::Align::Bottom)
      box->SetHeight(size);
    else
      box->SetWidth(size);
    box->Show();
  }
  // Rebuilds the bitmap for the new box size and, through it, draws the notes.
  if (box->Visible()) PanelGraphResize(graph);
}

void TFormView::DrawNotes(int32_t graph) {
  Notes* notes = NotesOf(graph);
  PyObject* drawNotes = glue_.Function(kDrawNotes);
  // Also skips graph 2 while only one graph is shown, and a form that has no tag or no bound
  // function.
  if (!notes || tag_ == 0 || graph > graphCount_ || !drawNotes) return;
  TDataModulePython* module = Module();
  if (!module) return;
  ui::TCanvas& canvas = notes->canvas;
  canvas.brush.color = notes->box->Color();
  canvas.font = notes->box->Font();
  canvas.pen.color = canvas.font.color;
  canvas.FillRect(notes->box->ClientRect());
  // The script may change pen, brush and font; the saved state is restored after the call so that
  // its changes do not reach the next drawing.
  saved_ = canvas.Save();
  // No array function is passed, as none of the arguments is an array.
  CallScriptEvent(*module, drawNotes, nullptr,
                  {graph, int32_t(notes->bitmap.width()), int32_t(notes->bitmap.height()), &canvas});
  canvas.Restore(saved_);
  canvas.opaqueBackground = true;
  ShowNotes(graph);
  notes->box->Refresh();
}

int32_t TFormView::Bind(const std::string& objectExpression) {
  if (!HasViewTag()) return kNotAvailable;
  return glue_.Bind(Prefix(), objectExpression);
}

int32_t TFormView::Unbind() {
  if (!HasViewTag()) return kNotAvailable;
  glue_.Release();
  return 0;
}

// The script's own function runs before the module-wide notification, and without a bound function
// neither happens.
void TFormView::FormActivate() {
  PyObject* activate = glue_.Function(kActivate);
  if (tag_ == 0 || !activate) return;
  TDataModulePython* module = Module();
  if (!module) return;
  CallScriptEvent(*module, activate, nullptr, {});
  module->CallViewActivate();
}

void TFormView::PaletteChanged() {
  for (int32_t graph : {2, 1})
    if (NotesOf(graph)->box->Visible()) DrawNotes(graph);
}

bool TFormView::event(QEvent* event) {
  // The event still goes on to the base class, so the normal activation handling is kept.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return TFloatingForm::event(event);
}

}  // namespace tavik
