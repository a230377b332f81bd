// The MZR410/MZR460 with the newer board set: family B's receiver and the
// one-clock digital IF board, one calibration temperature for every band and
// no drift outside the RF section, the board set's trigger delays and band
// names, and the family-B calibration, RF and baseband boards of that set.
#include "family_a_driver.h"
#include "familyb/new_board_set.h"

namespace driver {

const FamilyAModel& LibraryModel() {
  static const FamilyAModel model{
      .receiver = receiver::WideRfProfile(),
      .a40 = SingleClockA40(),
      .info = NewBoardInfo(),
      .a100 = false,
      .temperature = {.bandsWithoutDrift = {kBandBaseband, kBandIq, kBandCal25M}, .oneCalTemperature = true},
      .blockStatus = {.triggerDelays = NewBoardTriggerDelays(), .vp30Status = false},
      .bandNames = NewBoardBandNames(),
      .resendA10AtLoad = false,
      .boardSet = familyb::MakeNewBoardSet};
  return model;
}

}  // namespace driver
