// qvDrvCMzr460: the family-B units with the MZR410/MZR460's own choices.
#include "familyb_driver.h"

namespace driver::familyb {

const FamilyBModel& ThisDriverModel() {
  static const FamilyBModel model{kMzr460Cal, kMzr460Layout, [] { return FamilyBBoardVariant{}; }, kMzr460Boards,
                                  Mzr460SetupProfile};
  return model;
}

}  // namespace driver::familyb
