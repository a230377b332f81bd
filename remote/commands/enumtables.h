#pragma once

#include <cstdint>

namespace vond {

class EnumTable;

// The table labelled E<label>, 1 to 174 (any other label is an internal
// fault). The tables are built from the committed pair rows by the static
// initialisation before main, never change, and live until the program
// exits; each keeps its first reference for ever, so the enumeration values
// that share it never delete it.
EnumTable& EnumTableAt(int32_t label);

}  // namespace vond
