// The KTV5200/KTV5210: family A's receiver, the two-clock digital IF board.
#include "family_a_driver.h"

namespace driver {

const FamilyAModel& LibraryModel() {
  static const FamilyAModel model{.receiver = std::nullopt,
                                  .a40 = TwoClockA40(),
                                  .info = FamilyAInfo(),
                                  .a100 = true,
                                  .temperature = {},
                                  .blockStatus = {},
                                  .bandNames = FamilyABandNames(),
                                  .resendA10AtLoad = true};
  return model;
}

}  // namespace driver
