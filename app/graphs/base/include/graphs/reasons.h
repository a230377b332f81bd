#pragma once

// The codes of the operation a graph has in progress, as the scripts see them.

namespace tavik::graphs {

enum Reason : int {
  REASON_NONE = 0,
  REASON_USER = 1,
  REASON_ROLL = 2,
  REASON_BLOCK = 3,
  REASON_OPEN = 4,
  REASON_OPEN2 = 5,
  REASON_Z = 6,
  REASON_Z2 = 7,
  REASON_ENDUPDATE = 8,
  REASON_RESIZE = 9,
  REASON_VISIBLE = 10,
  REASON_MONITOR = 11,
  REASON_TIMESTAMP = 12,
};

// Result codes of the settings owners.
inline constexpr int kMenuDone = 0;
inline constexpr int kMenuUnknownKey = -100;
inline constexpr int kMenuNotAvailable = -200;
inline constexpr int kMenuNotAccepted = -220;

}  // namespace tavik::graphs
