// Generated once from the command set's vocabularies; edited by hand from
// then on. One row per unit list: its unit names in stored order.
#include "unitlistrows.h"

namespace vond {

constexpr UnitListRow kUnitListRows[] = {
    {{"HZ"}},
    {{"DB"}},
    {{"S"}},
    {{"DBM"}},
    {{"DB", "DBM", "V", "PCT", "HZ", "DEG"}},
    {{"S", "HZ"}},
    {{"PCT"}},
    {{"DB", "DBM"}},
    {{"W"}},
    {{"SPS"}},
    {{"V"}},
};

std::span<const UnitListRow> UnitListRows() { return kUnitListRows; }

}  // namespace vond
