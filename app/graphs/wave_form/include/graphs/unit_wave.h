#pragma once

// TFormWave: the view form of the waveform view. It hosts one or two
// waveform graphs, carries their events into the script object it is bound
// to (through generated script functions, with buffers as NumPy arrays that
// are checked before anything is copied back) and keeps the two graphs of
// the view in step.

#include <string>

#include "forms/graph_view_form.h"
#include "graphs/tavik_wave.h"

namespace tavik {

class TFormWave : public TGraphViewFormOf<graphs::TTavikWave> {
 public:
  TFormWave(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormWave() override;

  graphs::TTavikWave* TavikWave1 = nullptr;

 private:
  void BindEvents(graphs::TTavikWave& graph) override;
};

}  // namespace tavik
