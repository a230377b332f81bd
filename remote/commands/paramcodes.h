#pragma once

#include <cstdint>
#include <string_view>

#include "paramgrammar.h"

namespace vond {

// The parameter grammar that a parameter code of the command listings
// stands for:
//   N         "d"      a number              N0      "d"  a number made as NAN
//   B         "d"      a boolean             T       "d"  a string
//   K         "d"      a block               E<n>    "d"  a mnemonic of table E<n>
//   [N]       "Od"     at most one number
//   N(<units>) "Sdd"   a number with a unit of the list, names joined by "|",
//                      as N(HZ), N(S|HZ) or N(DB|DBM|V|PCT|HZ|DEG)
//   N,N,N     "Q3ddd"  three numbers         T,T     "Q2dd" two strings
//   T,N       "Q2dd"   a string and a number
//   E130,[N]  "Q2dOd"  a mnemonic of E130, then at most one number
//   N,N(DB)   "Q2dSdd" a number, then a number with the unit DB
// None for any other code, and for E<n> of a table without a factory. The
// records are constant and shared by every command with the same code.
const ParamGrammar* FindParamGrammar(std::string_view code);

// n for a code "E<n>" naming one of the 174 enumeration tables (no leading
// zero); 0 for any other code.
int32_t EnumCodeLabel(std::string_view code);

}  // namespace vond
