#include "text/unit_text.h"

#include "forms/event_call.h"
#include "scripting/data_module_python.h"

namespace tavik {
namespace {

// The form's one event: <prefix>Draw(Graph), answered by OnDraw() or
// OnMgDraw(Graph).
enum TextEvent : size_t { kDraw };

}  // namespace

TFormText::TFormText(ShellServices& shell, const ui::LogicalPalette* palette)
    : TFormView(shell, palette, {GlueEvent{"Draw", {}, false}}) {
  TavikText1 = NewText(PanelGraph1, 1);
  std::function<void()> baseResize = PanelBorder->OnResize;
  PanelBorder->OnResize = [this, baseResize] {
    if (baseResize) baseResize();
    SplitGraphPanels();
  };
}

TFormText::~TFormText() = default;

TTavikText* TFormText::NewText(ui::TPanel* panel, int32_t graph) {
  auto* text = new TTavikText(panel);
  text->SetAlign(ui::Align::Client);
  text->OnDraw = [this, graph] { TavikText1Draw(graph); };
  text->ApplyEditStyle();
  return text;
}

void TFormText::SplitGraphPanels() {
  if (GraphNum() != 2) return;
  int height = PanelBorder->ClientHeight() / 2;
  PanelGraph1->SetHeight(height);
  PanelGraph2->SetHeight(height);
}

void TFormText::SetGraphNum(int32_t count) {
  TFormView::SetGraphNum(count);
  SplitGraphPanels();
  if (count == 2 && !TavikText2) {
    TavikText2 = NewText(PanelGraph2, 2);
    TavikText2->SetBorderColor(TavikText1->GetBorderColor());
  }
}

void TFormText::SetBorderColor(const std::string& colorName) {
  TFormView::SetBorderColor(colorName);
  if (TavikText2) TavikText2->SetBorderColor(colorName);
  TavikText1->SetBorderColor(colorName);
}

void TFormText::InvertColor(bool inverted) {
  SetColor(inverted ? ui::clWhite : ui::clBlack);
  SetFontColor(inverted ? ui::clBlack : ui::clWhite);
  if (TavikText2) TavikText2->InvertColor(inverted);
  TavikText1->InvertColor(inverted);
  TFormView::InvertColor(inverted);
}

void TFormText::FormActivate() {
  TFormView::FormActivate();
  TavikText1->PlaceCaretAtMouse();
}

void TFormText::TavikText1Draw(int32_t graph) {
  PyObject* draw = Glue().Event(kDraw);
  if (Tag() == 0 || !draw) return;
  TDataModulePython* module = Module();
  if (!module) return;
  CallScriptEvent(*module, draw, nullptr, {graph});
}

}  // namespace tavik
