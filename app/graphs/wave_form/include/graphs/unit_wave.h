#pragma once

// TFormWave: the view form of the waveform view. It hosts one or two
// waveform graphs, carries their events into the script object it is bound
// to (through generated script functions, with buffers as NumPy arrays that
// are checked before anything is copied back) and keeps the two graphs of
// the view in step.

#include <array>
#include <string>

#include "forms/unit_view.h"
#include "graphs/tavik_wave.h"

namespace tavik {

class TFormWave : public TFormView {
 public:
  TFormWave(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormWave() override;

  void SetGraphNum(int32_t count) override;
  void SetBorderColor(const std::string& colorName) override;
  void InvertColor(bool inverted) override;

  // The graph in slot 1 or 2 (null while slot 2 is empty).
  graphs::TTavikWave* Graph(int32_t index) const { return graphs_[index == 2 ? 1 : 0]; }
  graphs::TTavikWave* TavikWave1 = nullptr;
  // 2 for the graph in slot 2, else 1.
  int32_t GraphIndex(const graphs::TTavikGraph& sender) const;

 private:
  void BindEvents(graphs::TTavikWave& graph);
  void LayoutGraphs();
  void LinkSetting(graphs::TTavikGraph& sender, const std::string& name, const std::string& value);

  std::array<graphs::TTavikWave*, 2> graphs_{};
};

}  // namespace tavik
