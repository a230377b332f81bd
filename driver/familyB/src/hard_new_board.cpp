// The family-B boards of the MZR410/MZR460 with the newer board set: the RF
// and baseband boards only. The digital IF board of that set belongs to the
// family-A side, so no digital-side name answers here, a setup ends with the
// baseband board and no acquisition control word is written.
#include "familyb/hard.h"

namespace driver::familyb {
namespace {

class TNoDigitalSide final : public THardBoard {
 public:
  bool GetValue(const std::string&, std::string&) override { return false; }
  bool SetValue(const std::string&, const std::string&, int32_t&) override { return false; }
  void InitBoards() override {}
  bool ApplySetup(bool, const TSetupRecord&) override { return true; }
  // The block start's trigger bits go to no board.
  uint16_t& TriggerControlWord() override { return unusedTriggerControl_; }

 private:
  uint16_t unusedTriggerControl_ = 0;
};

std::unique_ptr<THardBoard> MakeNoDigitalSide(BoardHost, void*) { return std::make_unique<TNoDigitalSide>(); }

}  // namespace

const BoardSet kNewBoardBoards{kDigitalSideOffset, MakeNoDigitalSide, kNewBoardHardCal};

}  // namespace driver::familyb
