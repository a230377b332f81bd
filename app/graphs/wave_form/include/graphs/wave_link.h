#pragma once

// Which settings a view form copies from one waveform graph to the other and
// under which key: markers and the delta marker always, the X start and the
// marker positions when both show the same X extent and start, the Y scale
// and the Y edges when both show the same Y extent and start (the Y edges
// only the one both graphs keep fixed).

#include <vector>

#include "forms/graph_view_form.h"

namespace tavik::graphs {

std::vector<LinkRow> WaveLinkRows();

}  // namespace tavik::graphs
