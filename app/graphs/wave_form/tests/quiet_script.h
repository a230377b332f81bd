#pragma once

// A script base class for waveform views, shared by the tests that bind one.

#include <string>
#include <vector>

namespace tavik::testing {

// Script lines of a base class whose handlers answer every event that
// expects an answer with what the graph passed (or the preset), and ignore the rest.
inline const std::vector<std::string> kQuietBase = {
    "class Quiet:",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg') or name[4:] in ('GetHeader', 'GetLuxBitmap'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnDrawMarkerText(self, t1, x1, y1, t2, x2, y2): return (x1, y1, x2, y2)",
    "  def OnDrawXLabel(self, *texts): return texts",
    "  def OnDrawYLabel(self, *texts): return texts",
    "  def OnSetMarkerTextColor(self, n, color): return color",
    "  def OnChangeHeader(self, x, y, z): return (x, y, z)",
    "  def OnGetMinMax(self, Trace, Z, n0, n1): return (n0, n0, 0.0, 0.0)",
};

}  // namespace tavik::testing
