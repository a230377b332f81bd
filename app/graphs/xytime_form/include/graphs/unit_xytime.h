#pragma once

// TFormXyTime: the view form of the XY-versus-time view. It hosts one or two
// XY-time graphs, carries their events into the script object it is bound
// to (the point buffers as NumPy arrays that start from fixed presets and
// are checked before anything is copied back) and keeps the two graphs of
// the view in step.

#include "forms/graph_view_form.h"
#include "graphs/tavik_xytime.h"

namespace tavik {

class TFormXyTime : public TGraphViewFormOf<graphs::TTavikXyTime> {
 public:
  TFormXyTime(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormXyTime() override;

  graphs::TTavikXyTime* TavikXyTime1 = nullptr;

 private:
  void BindEvents(graphs::TTavikXyTime& graph) override;
};

}  // namespace tavik
