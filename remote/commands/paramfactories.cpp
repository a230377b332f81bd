#include "paramfactories.h"

#include <array>
#include <new>
#include <utility>

#include "blockdto.h"
#include "booldto.h"
#include "enumdto.h"
#include "enumtablerows.h"
#include "enumtables.h"
#include "numericdto.h"
#include "stringdto.h"
#include "suffixdto.h"
#include "unitlistrows.h"

namespace vond {
namespace {

// Tables that only answer queries, or that no command uses.
constexpr bool HasFactory(int32_t label) { return label != 26 && label != 73 && label != 79 && label != 143; }

template <int32_t Label>
BaseDto* MakeEnumParameter() {
  return new (std::nothrow) EnumDto(&EnumTableAt(Label));
}

// The names of a unit list are capitalised once, into a value that is never
// dropped; each parameter takes them from it.
template <int32_t Index>
BaseDto* MakeUnitParameter() {
  static const SuffixDto* const names = [] {
    const UnitListRow& row = UnitListRows()[Index];
    return new SuffixDto(row.names[0], row.names[1], row.names[2], row.names[3], row.names[4], row.names[5]);
  }();
  return new (std::nothrow) SuffixDto(SuffixDto::NamesOf{}, *names);
}

// Index 0 stands for no label.
template <int32_t... Labels>
constexpr std::array<ParamFactory, sizeof...(Labels)> EnumFactories(std::integer_sequence<int32_t, Labels...>) {
  return {(Labels != 0 && HasFactory(Labels) ? &MakeEnumParameter<Labels> : nullptr)...};
}
constexpr auto kEnumFactories = EnumFactories(std::make_integer_sequence<int32_t, kEnumTableCount + 1>());

template <int32_t... Indexes>
constexpr std::array<ParamFactory, sizeof...(Indexes)> UnitFactories(std::integer_sequence<int32_t, Indexes...>) {
  return {&MakeUnitParameter<Indexes>...};
}
constexpr auto kUnitFactories = UnitFactories(std::make_integer_sequence<int32_t, kUnitListCount>());

}  // namespace

BaseDto* MakeNumberParameter() { return new (std::nothrow) NumericDto(0.0, NrfDto::kExponentialFormat); }
BaseDto* MakeEmptyNumberParameter() { return new (std::nothrow) NumericDto(); }
BaseDto* MakeBoolParameter() { return new (std::nothrow) BoolDto(0); }
BaseDto* MakeStringParameter() { return new (std::nothrow) StringDto(kStringParameterCapacity); }
BaseDto* MakeBlockParameter() { return new (std::nothrow) BlockDto(nullptr, kBlockParameterCapacity, true, true); }

ParamFactory EnumFactory(int32_t label) {
  if (label < 1 || label > kEnumTableCount) return nullptr;
  return kEnumFactories[static_cast<std::size_t>(label)];
}

ParamFactory UnitFactory(int32_t index) {
  if (index < 0 || index >= kUnitListCount) return nullptr;
  return kUnitFactories[static_cast<std::size_t>(index)];
}

}  // namespace vond
