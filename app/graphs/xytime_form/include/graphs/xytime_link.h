#pragma once

// Which settings a view form copies from one XY-time graph to the other and
// under which key: the markers and the delta marker always; the T markers'
// places (as "Link:" keys) when both traces have the same time extent and
// start in both graphs; an axis's extent when both show the same extent and
// start, and its start, centre or stop when that is the fixed end of the
// extent on both graphs as well.

#include <vector>

#include "forms/graph_view_form.h"

namespace tavik::graphs {

std::vector<LinkRow> XyTimeLinkRows();

}  // namespace tavik::graphs
