#include "graphs/graph_base.h"

#include <array>

#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/range_entries.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr std::array<std::string_view, 5> kMetaSuffixes{":_Items_", ":_Range_", ":_Step_",
                                                        ":_Scroll_", ":_Unit_"};

bool EndsWithText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> items;
  size_t begin = 0;
  while (true) {
    size_t comma = text.find(',', begin);
    items.emplace_back(text.substr(begin, comma == std::string_view::npos ? comma : comma - begin));
    if (comma == std::string_view::npos) return items;
    begin = comma + 1;
  }
}

// The value rewritten into a range entry "TYPE,min,max".
std::string ClampIntoRange(std::string_view range, std::string_view value) {
  std::vector<std::string> parts = SplitAtCommas(range);
  std::string type = parts.empty() ? std::string() : parts[0];
  long double min = parts.size() > 1 ? EngToFloatDef(parts[1], 0) : 0;
  long double max = parts.size() > 2 ? EngToFloatDef(parts[2], 0) : 0;
  long double v = EngToFloatDef(value, 0);
  if (v > max) v = max;
  if (v < min) v = min;
  if (SameText(type, "INT") || SameText(type, "HEX")) return std::to_string(RoundHalfEven(v));
  if (SameText(type, "FLT")) return FloatToStr(v);
  return FloatToEng(v);
}

}  // namespace

bool IsMetaKey(std::string_view key) {
  for (std::string_view suffix : kMetaSuffixes)
    if (EndsWithText(key, suffix)) return true;
  return false;
}

bool IsStepKey(std::string_view key) {
  return EndsWithText(key, ":_Step_") || EndsWithText(key, ":_Scroll_");
}

int WriteStepEntry(TMyStringList& settings, const std::string& name, const std::string& value,
                   std::string_view axes) {
  std::string key = name;
  for (char axis : axes)
    for (const char* suffix : {":_Step_", ":_Scroll_"})
      for (const char* alias : {"Marker:", "Marker:Delta"})
        if (SameText(name, alias + std::string(1, axis) + suffix))
          key = std::string("Marker1:") + axis + suffix;
  settings.SetValue(key, value);
  return kMenuDone;
}

std::string MarkerMetaKey(std::string_view name, std::string_view axes) {
  for (char axis : axes)
    for (const char* suffix : {":_Step_:_Range_", ":_Step_", ":_Scroll_", ":_Range_", ":_Unit_"}) {
      const std::string tail = std::string(":") + axis + suffix;
      if (MatchWildcardIndex(name, "Marker*" + tail) >= 0 || SameText(name, "Marker:Delta" + std::string(1, axis) + suffix))
        return "Marker1" + tail;
    }
  for (const char* suffix : {":_Items_", ":_Unit_"})
    if (MatchWildcardIndex(name, std::string("Marker*") + suffix) >= 0) return std::string("Marker1") + suffix;
  return {};
}

const std::string& HeaderCache::Get(std::string_view key) const {
  static const std::string kEmpty;
  for (const auto& entry : entries_)
    if (entry.first == key) return entry.second;
  return kEmpty;
}

void HeaderCache::Set(std::string_view key, std::string_view text) {
  for (auto& entry : entries_)
    if (entry.first == key) {
      entry.second = text;
      return;
    }
  entries_.emplace_back(std::string(key), std::string(text));
}

TTavikGraph::TTavikGraph(QWidget* parent) : ui::TPanel(parent) {
  SetBevelOuter(ui::BevelCut::None);
}

TTavikGraph::~TTavikGraph() = default;

void TTavikGraph::ResetSettings() { ApplyDefaults(); }

void TTavikGraph::ApplyDefaults() {
  settings_.Clear();
  FillDefaultSettings(settings_);
  std::vector<std::string> lines = settings_.Lines();
  settling_ = true;
  for (const std::string& line : lines) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (key.empty() || value.empty() || IsMetaKey(key)) continue;
    SetMenuValue(key, value);
  }
  settling_ = false;
  DefaultsApplied();
}

int TTavikGraph::SetMenuValue(const std::string& name, const std::string& value) {
  errorCode_ = kMenuDone;
  std::string key = name;
  if (name.size() >= 5 && SameText(std::string_view(name).substr(0, 5), "Link:")) {
    key = name.substr(name.find(':') + 1);
    linked_ = true;
  }
  struct ClearLinked {
    bool& flag;
    ~ClearLinked() { flag = false; }
  } clearLinked{linked_};
  int result = DispatchMenuValue(key, value);
  if (result != kMenuDone) errorCode_ = result;
  return errorCode_;
}

void TTavikGraph::DoGetHeader(int trace, const std::string& name, std::string& value) {
  value.clear();
  if (OnGetHeader) OnGetHeader(*this, trace, name, value);
}

int TTavikGraph::GetMenuValue(const std::string& name, std::string& value) const {
  int index = settings_.IndexOfName(name);
  if (index < 0) {
    value.clear();
    return kMenuUnknownKey;
  }
  value = settings_.Value(name);
  return kMenuDone;
}

int TTavikGraph::StoreMenuValue(const std::string& name, std::string& value) {
  if (name.empty()) return kMenuUnknownKey;
  int result = kMenuDone;
  if (value.empty()) {
    result = kMenuNotAccepted;
  } else if (settings_.IndexOfName(name + ":_Items_") >= 0) {
    result = kMenuNotAccepted;
    for (const std::string& item : SplitAtCommas(settings_.Value(name + ":_Items_")))
      if (SameText(item, value)) {
        value = item;
        settings_.SetValue(name, value);
        result = kMenuDone;
        break;
      }
  } else if (settings_.IndexOfName(name + ":_Range_") >= 0) {
    value = ClampIntoRange(settings_.Value(name + ":_Range_"), value);
    settings_.SetValue(name, value);
  } else {
    settings_.SetValue(name, value);
  }
  if (OnChangeMenuValue) OnChangeMenuValue(*this, name, value);
  return result;
}

void TTavikGraph::SetMenuEntry(const std::string& name, const std::string& value) {
  if (!value.empty() || EndsWithText(name, ":_Unit_")) {
    if (value.empty()) {
      // An empty unit stays a line of its own (the table deletes empty values).
      int index = settings_.IndexOfName(name);
      std::string line = name + "=";
      if (index >= 0)
        settings_.Put(index, line);
      else
        settings_.Add(line);
    } else {
      settings_.SetValue(name, value);
    }
  }
  if (OnChangeMenuValue) OnChangeMenuValue(*this, name, value);
}

void TTavikGraph::WriteMenuRange(const std::string& key, int type, double min, double max) {
  SetMenuRange(settings_, key, type, min, max);
  bool decades = type == kRangeInt || type == kRangeFlt || type == kRangeEng;
  EchoMeta(key, decades);
}

void TTavikGraph::WriteMenuRangeStep(const std::string& key, int type, double min, double max,
                                     double step, double stepMax) {
  SetMenuRangeStep(settings_, key, type, min, max, step, stepMax);
  EchoMeta(key, true);
}

void TTavikGraph::EchoMeta(const std::string& key, bool withSteps) {
  if (!OnChangeMenuValue) return;
  std::vector<std::string> names{key + ":_Range_"};
  if (withSteps)
    for (const char* suffix : {":_Step_:_Range_", ":_Step_", ":_Scroll_"}) names.push_back(key + suffix);
  for (const std::string& name : names)
    if (settings_.IndexOfName(name) >= 0) OnChangeMenuValue(*this, name, settings_.Value(name));
}

void TTavikGraph::UpdateMenu() {
  if (OnUpdateMenu) OnUpdateMenu(*this);
}

bool TTavikGraph::LeaveUpdate() {
  --updateCount_;
  return updateCount_ == 0;
}

std::string TTavikGraph::ReadHeader(int trace, std::string_view key) {
  std::string value;
  DoGetHeader(trace, std::string(key), value);
  return value;
}

bool TTavikGraph::HeaderDiffers(int trace, std::string_view key, std::string_view kept) {
  return ReadHeader(trace, key) != kept;
}

bool TTavikGraph::GroupDiffers(
    int trace, std::initializer_list<std::pair<const char*, const std::string*>> keys) {
  for (const auto& [key, kept] : keys)
    if (HeaderDiffers(trace, key, *kept)) return true;
  return false;
}

TTavikGraph::ReasonScope::ReasonScope(TTavikGraph& graph, int code)
    : graph_(graph), code_(code), owner_(graph.reason_ == REASON_NONE) {
  if (owner_) graph_.reason_ = code_;
}

TTavikGraph::ReasonScope::~ReasonScope() {
  if (owner_ && graph_.reason_ == code_) graph_.reason_ = REASON_NONE;
}

TTavikGraph::TimestampScope::TimestampScope(TTavikGraph& graph)
    : graph_(graph), previous_(graph.reason_) {
  graph_.reason_ = REASON_TIMESTAMP;
}

TTavikGraph::TimestampScope::~TimestampScope() { graph_.reason_ = previous_; }

}  // namespace tavik::graphs
