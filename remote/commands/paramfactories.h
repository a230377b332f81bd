#pragma once

#include <cstdint>

#include "basedto.h"

namespace vond {

// The value factories of the command set's parameter grammars. Each call
// makes a fresh object on the heap, owned by the caller, so a parameter
// never sees the value of an earlier command; none when memory is exhausted.

inline constexpr int32_t kStringParameterCapacity = 255;
inline constexpr int32_t kBlockParameterCapacity = 98304;

// A plain number 0.0 in real format.
BaseDto* MakeNumberParameter();
// A number made without a value: NAN in real format ("*ESE", "*SRE").
BaseDto* MakeEmptyNumberParameter();
// A boolean, initially false; ONCE is not accepted.
BaseDto* MakeBoolParameter();
// A string with a buffer of its own of 255 bytes.
BaseDto* MakeStringParameter();
// A block without data and a buffer of its own of 98304 bytes.
BaseDto* MakeBlockParameter();

// The factory of an enumeration over the table labelled E<label>, with no
// initial mnemonic; none for a label without one (E26, E73, E79 and E143,
// and any label outside 1 to 174).
ParamFactory EnumFactory(int32_t label);
// The factory of the unit suffix over unit list index (0 to 10, as the
// unit list rows); none outside.
ParamFactory UnitFactory(int32_t index);

}  // namespace vond
