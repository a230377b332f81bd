#pragma once

namespace Sorrel {

// Output unit of the spectrum classes. 0 is decibels everywhere; what the
// other values mean is stated by each class.
enum PowerUnit {
  POWER_UNIT_DB = 0,
  POWER_UNIT_DB_PLUS_10 = 1,
  POWER_UNIT_LINEAR = 2,
};

}  // namespace Sorrel
