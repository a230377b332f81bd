// qvDrvCKtv460: the family-B units built for the KTV410/KTV460 with the A41
// down-converter, the wider IF tables, the narrower receiver and the
// 500-frame memory in the card window.
#include "familyb_driver.h"

namespace driver::familyb {

const FamilyBModel& ThisDriverModel() {
  static const FamilyBModel model{kKtv460Cal, kKtv460Layout, Ktv460BoardVariant, kKtv460Boards,
                                  Ktv460SetupProfile};
  return model;
}

}  // namespace driver::familyb
