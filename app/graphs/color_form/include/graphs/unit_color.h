#pragma once

// TFormColor: the view form of the spectrogram view. It hosts one or two
// spectrogram graphs, carries their events into the script object it is
// bound to (buffers as NumPy arrays checked before anything is copied back),
// keeps the two graphs of the view in step and hands its mouse wheel to the
// first graph.

#include "forms/graph_view_form.h"
#include "graphs/tavik_color.h"

namespace tavik {

class TFormColor : public TGraphViewForm {
 public:
  TFormColor(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormColor() override;

  // The graph in slot 1 or 2 (null while slot 2 is empty).
  graphs::TTavikColor* Graph(int32_t index) const { return static_cast<graphs::TTavikColor*>(GraphSlot(index)); }
  graphs::TTavikColor* TavikColor1 = nullptr;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  graphs::TTavikGraph* NewGraph(ui::TPanel* parent) override;
  void BindEvents(graphs::TTavikColor& graph);
};

}  // namespace tavik
