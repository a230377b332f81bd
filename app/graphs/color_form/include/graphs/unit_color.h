#pragma once

// TFormColor: the view form of the spectrogram view. It hosts one or two
// spectrogram graphs, carries their events into the script object it is
// bound to (buffers as NumPy arrays checked before anything is copied back),
// keeps the two graphs of the view in step and hands its mouse wheel to the
// first graph.

#include "forms/graph_view_form.h"
#include "graphs/tavik_color.h"

namespace tavik {

class TFormColor : public TGraphViewFormOf<graphs::TTavikColor> {
 public:
  TFormColor(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormColor() override;

  graphs::TTavikColor* TavikColor1 = nullptr;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BindEvents(graphs::TTavikColor& graph) override;
};

}  // namespace tavik
