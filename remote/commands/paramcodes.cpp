#include "paramcodes.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "enumtablerows.h"
#include "paramfactories.h"
#include "unitlistrows.h"

namespace vond {
namespace {

constexpr ParamSlot kNumberSlots[] = {{&MakeNumberParameter}};
constexpr ParamSlot kEmptyNumberSlots[] = {{&MakeEmptyNumberParameter}};
constexpr ParamSlot kBoolSlots[] = {{&MakeBoolParameter}};
constexpr ParamSlot kStringSlots[] = {{&MakeStringParameter}};
constexpr ParamSlot kBlockSlots[] = {{&MakeBlockParameter}};
constexpr ParamSlot kThreeNumberSlots[] = {{&MakeNumberParameter}, {&MakeNumberParameter}, {&MakeNumberParameter}};
constexpr ParamSlot kTwoStringSlots[] = {{&MakeStringParameter}, {&MakeStringParameter}};
constexpr ParamSlot kStringNumberSlots[] = {{&MakeStringParameter}, {&MakeNumberParameter}};
constexpr int32_t kDataFormatTable = 130;
constexpr int32_t kDecibelList = 1;

// The codes whose record is spelled out here. Built on first use, so a
// lookup made during static initialisation finds every factory in place.
struct NamedGrammar {
  std::string_view code;
  ParamGrammar grammar;
};
struct NamedGrammars {
  const ParamSlot dataFormatSlots[2] = {{EnumFactory(kDataFormatTable)}, {&MakeNumberParameter}};
  const ParamSlot numberAndLevelSlots[3] = {
      {&MakeNumberParameter}, {&MakeNumberParameter}, {UnitFactory(kDecibelList)}};
  const NamedGrammar grammars[11] = {
      {"N", {"d", kNumberSlots}},
      {"N0", {"d", kEmptyNumberSlots}},
      {"B", {"d", kBoolSlots}},
      {"T", {"d", kStringSlots}},
      {"K", {"d", kBlockSlots}},
      {"[N]", {"Od", kNumberSlots}},
      {"N,N,N", {"Q3ddd", kThreeNumberSlots}},
      {"T,T", {"Q2dd", kTwoStringSlots}},
      {"T,N", {"Q2dd", kStringNumberSlots}},
      {"E130,[N]", {"Q2dOd", dataFormatSlots}},
      {"N,N(DB)", {"Q2dSdd", numberAndLevelSlots}},
  };
};

// One "d" record per enumeration table with a factory.
struct EnumGrammars {
  EnumGrammars() {
    for (int32_t label = 1; label <= kEnumTableCount; ++label) {
      slots[label] = {EnumFactory(label)};
      grammars[label] = {"d", std::span<const ParamSlot>(&slots[label], 1)};
    }
  }
  std::array<ParamSlot, kEnumTableCount + 1> slots{};
  std::array<ParamGrammar, kEnumTableCount + 1> grammars{};
};

// One "Sdd" record per unit list: the number, then the unit.
struct UnitGrammars {
  UnitGrammars() {
    for (int32_t index = 0; index < kUnitListCount; ++index) {
      slots[index] = {{{&MakeNumberParameter}, {UnitFactory(index)}}};
      grammars[index] = {"Sdd", slots[index]};
      for (const char* name : UnitListRows()[index].names) {
        if (name == nullptr) break;
        if (!codes[index].empty()) codes[index] += '|';
        codes[index] += name;
      }
      codes[index] = "N(" + codes[index] + ")";
    }
  }
  std::array<std::array<ParamSlot, 2>, kUnitListCount> slots{};
  std::array<ParamGrammar, kUnitListCount> grammars{};
  std::array<std::string, kUnitListCount> codes;
};

const NamedGrammars& NamedRecords() {
  static const NamedGrammars records;
  return records;
}

const EnumGrammars& EnumRecords() {
  static const EnumGrammars records;
  return records;
}

const UnitGrammars& UnitRecords() {
  static const UnitGrammars records;
  return records;
}

}  // namespace

int32_t EnumCodeLabel(std::string_view code) {
  if (code.size() < 2 || code[0] != 'E' || code[1] == '0') return 0;
  int32_t label = 0;
  const char* end = code.data() + code.size();
  const auto [at, error] = std::from_chars(code.data() + 1, end, label);
  if (error != std::errc() || at != end || label < 1 || label > kEnumTableCount) return 0;
  return label;
}

const ParamGrammar* FindParamGrammar(std::string_view code) {
  for (const NamedGrammar& named : NamedRecords().grammars) {
    if (named.code == code) return &named.grammar;
  }
  if (const int32_t label = EnumCodeLabel(code); label != 0) {
    const ParamGrammar& grammar = EnumRecords().grammars[static_cast<std::size_t>(label)];
    return grammar.slots[0].factory != nullptr ? &grammar : nullptr;
  }
  const UnitGrammars& units = UnitRecords();
  for (int32_t index = 0; index < kUnitListCount; ++index) {
    if (units.codes[static_cast<std::size_t>(index)] == code) return &units.grammars[static_cast<std::size_t>(index)];
  }
  return nullptr;
}

}  // namespace vond
