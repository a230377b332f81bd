#pragma once

// Which settings a view form copies from one waveform graph to the other and
// under which key: markers and the delta marker always, the X start and the
// marker positions when both show the same X extent and start, the Y scale
// and the Y edges when both show the same Y extent and start (the Y edges
// only the one both graphs keep fixed).

#include <optional>
#include <string>

namespace tavik::graphs {

class TTavikWave;

// The key to set on target for a change of name on source, or nothing when
// the change is not linked.
std::optional<std::string> LinkedKey(const TTavikWave& source, const TTavikWave& target,
                                     const std::string& name);

}  // namespace tavik::graphs
