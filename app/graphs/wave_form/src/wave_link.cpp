#include "graphs/wave_link.h"

#include "graphs/tavik_wave.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

double XStartWithT(const TTavikWave& graph) {
  const WaveHeader& h = graph.Header();
  return SameText(h.xUnit, "s") ? h.xStart + h.t : h.xStart;
}

bool SameX(const TTavikWave& a, const TTavikWave& b) {
  return a.Header().xScale == b.Header().xScale && XStartWithT(a) == XStartWithT(b);
}

bool SameY(const TTavikWave& a, const TTavikWave& b) {
  return a.Header().yScale == b.Header().yScale && a.Header().yStart == b.Header().yStart;
}

std::string YBase(const TTavikWave& graph) { return graph.Settings().Value("Scale:YScale:Base"); }

bool Any(const std::string& name, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (SameText(name, key)) return true;
  return false;
}

}  // namespace

std::optional<std::string> LinkedKey(const TTavikWave& source, const TTavikWave& target,
                                     const std::string& name) {
  if (Any(name, {"Marker1", "Marker2", "Marker:DeltaMarker"})) return name;
  if (Any(name, {"Scale:XStart"})) return SameX(source, target) ? std::optional(name) : std::nullopt;
  if (Any(name, {"Marker1:X", "Marker2:X"}))
    return SameX(source, target) ? std::optional("Link:" + name) : std::nullopt;
  if (Any(name, {"Scale:YScale"})) return SameY(source, target) ? std::optional(name) : std::nullopt;
  const std::pair<const char*, const char*> edges[] = {
      {"Scale:YStart", "Start"}, {"Scale:YCenter", "Center"}, {"Scale:YStop", "Stop"}};
  for (const auto& [key, base] : edges)
    if (SameText(name, key)) {
      bool linked = SameText(YBase(source), base) && SameText(YBase(target), base) &&
                    SameY(source, target);
      return linked ? std::optional(name) : std::nullopt;
    }
  return std::nullopt;
}

}  // namespace tavik::graphs
