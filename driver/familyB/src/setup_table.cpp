#include "familyb/setup_table.h"

namespace driver::familyb {

TSharedSetupTable::TSharedSetupTable(const std::string& name) : record_(name) {
  if (!record_.Created()) return;
  record_->Band = kBandNone;
  record_->ZoomHold = 0;
}

}  // namespace driver::familyb
