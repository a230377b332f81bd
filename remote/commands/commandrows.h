#pragma once

#include <cstdint>
#include <span>

namespace vond {

// The identifier of a command that the scripts never see.
inline constexpr int32_t kNoCommandId = 0;

// One command of the command set as its listing writes it: the header
// pattern, the command identifier (kNoCommandId for none), the handler code
// and parameter code of each direction ("" where the command has no such
// direction or no grammar for it), how many header suffixes its handlers
// collect, and whether another command carries the same identifier.
//
// Set codes: I, R, B, E<n>, T, TT, TR, IR, RK, BORD, DFMT and L (answered in
// the server). Query codes: I, I3, IP, H3, R, B, E<n>, T, A, TL, R(T), T(T),
// R(N), RK, IK, F0, F1, FE0, FE1 (table in the parameter code), FS, BORD,
// DFMT and L. Parameter codes are those FindParamGrammar knows.
struct CommandRow {
  const char* pattern;
  int32_t id;
  const char* set;
  const char* setParams;
  const char* query;
  const char* queryParams;
  int32_t suffixCount;
  bool sharedId;
};

// Every command in registration order.
std::span<const CommandRow> CommandRows();

}  // namespace vond
