#pragma once

// TFormXyTime: the view form of the XY-versus-time view. It hosts one or two
// XY-time graphs, carries their events into the script object it is bound
// to (the point buffers as NumPy arrays that start from fixed presets and
// are checked before anything is copied back) and keeps the two graphs of
// the view in step.

#include "forms/graph_view_form.h"
#include "graphs/tavik_xytime.h"

namespace tavik {

class TFormXyTime : public TGraphViewForm {
 public:
  TFormXyTime(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormXyTime() override;

  // The graph in slot 1 or 2 (null while slot 2 is empty).
  graphs::TTavikXyTime* Graph(int32_t index) const {
    return static_cast<graphs::TTavikXyTime*>(GraphSlot(index));
  }
  graphs::TTavikXyTime* TavikXyTime1 = nullptr;

 private:
  graphs::TTavikGraph* NewGraph(ui::TPanel* parent) override;
  void BindEvents(graphs::TTavikXyTime& graph);
};

}  // namespace tavik
