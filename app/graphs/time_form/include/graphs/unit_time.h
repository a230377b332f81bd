#pragma once

// TFormTime: the view form of the time view. It hosts one or two time
// graphs and carries their events into the script object it is bound to.
// No array crosses: every argument is a number, a text or a canvas handle,
// and the three draw events of a graph (OnDraw, OnRoll, OnBlock) all reach
// the script's Draw; a script tells them apart by the graph's reason.

#include <vector>

#include "forms/graph_view_form.h"
#include "graphs/tavik_time.h"

namespace tavik {

class TFormTime : public TGraphViewFormOf<graphs::TTavikTime> {
 public:
  TFormTime(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormTime() override;

  graphs::TTavikTime* TavikTime1 = nullptr;

 private:
  void BindEvents(graphs::TTavikTime& graph) override;
};

// Which settings the time view copies from one graph to the other: the
// markers' on/off and the delta marker always, the markers' times (as
// "Link:" keys, so that the other graph fires no marker event) between
// graphs with the same time axis.
std::vector<LinkRow> TimeLinkRows();

}  // namespace tavik
