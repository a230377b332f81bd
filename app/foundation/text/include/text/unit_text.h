#pragma once

// The text view form: a view form whose graphs are text components. Bound
// to a script object, it asks the object to write the text of graph 1 or 2
// through the generated Draw function.

#include <cstdint>
#include <string>

#include "forms/unit_view.h"
#include "text/tavik_text.h"

namespace tavik {

class TFormText : public TFormView {
 public:
  TFormText(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormText() override;

  // Two graphs make the second text component once (given the edit style
  // and component 1's border colour); one graph only hides it.
  void SetGraphNum(int32_t count) override;
  void SetBorderColor(const std::string& colorName) override;
  void InvertColor(bool inverted) override;
  // The base activation, then the caret of component 1 goes to the mouse.
  void FormActivate() override;

  // The text component of graph 1 or 2; null while graph 2 has none.
  TTavikText* TextGraph(int32_t graph) const { return graph == 2 ? TavikText2 : TavikText1; }

  // Asks the bound object to write graph 1 or 2 (its Draw event).
  void TavikText1Draw(int32_t graph);

  TTavikText* TavikText1;
  TTavikText* TavikText2 = nullptr;

 private:
  TTavikText* NewText(ui::TPanel* panel, int32_t graph);
  void SplitGraphPanels();
};

}  // namespace tavik
