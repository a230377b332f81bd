#pragma once

#include <array>
#include <memory>
#include <span>

#include "driver/debug_log.h"
#include "driver/frame_file_library.h"
#include "driver/recv_thread.h"
#include "driver/win_host.h"
#include "familyb/access.h"
#include "familyb/cal.h"
#include "familyb/frame_data.h"
#include "familyb/hard.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/self_gain_cal.h"
#include "familyb/setup.h"
#include "familyb/setup_table.h"
#include "familyb/start.h"

namespace driver::familyb {

// What the models of family B differ in: their calibration record, the
// acquisition memory of their card, the variant of their RF and baseband
// boards, the boards behind them and their settings.
struct FamilyBModel {
  const CalModel& cal;
  const AcquisitionLayout& layout;
  FamilyBBoardVariant (*boardVariant)();
  const BoardSet& boards;
  SetupProfile (*setupProfile)(std::string hardware, int32_t maxBlockSize, int32_t maxFrameSlots);
};

// The model of the library this code is linked into; each family-B driver
// library defines it once.
const FamilyBModel& ThisDriverModel();

// The units of a family-B driver with its whole state in shared blocks:
// created in the load order, freed in the unload order. A block that cannot
// be used refuses the whole load.
class FamilyBDriver {
 public:
  enum Table { kSetup, kSave, kCurrent, kHardware, kCalibration };

  // Throws BlockRefused (after freeing what it had made) when a block cannot
  // be used, std::runtime_error when a board table cannot be read.
  FamilyBDriver(DebugLog& log, const FamilyBModel& model);
  ~FamilyBDriver();
  FamilyBDriver(const FamilyBDriver&) = delete;
  FamilyBDriver& operator=(const FamilyBDriver&) = delete;

  TSetupRecord& Record(Table t) { return tables_[t]->Record(); }
  TAccess& Access() { return *access_; }
  TCal& Cal() { return *cal_; }
  // The front panel's receive thread; null without a panel link.
  TRecvThread* Panel() { return panel_.get(); }
  THard& Hard() { return *hard_; }
  TRun& Run() { return *run_; }
  TSetup& Setup() { return *setup_; }
  TData66& Data() { return *data_; }
  // The host path of a file name the caller gave; "" when it is refused.
  std::string HostPath(const std::string& name) const;

 private:
  void Open(DebugLog& log, const FamilyBModel& model);
  void StartFrontPanel(DebugLog& log);
  void Free();
  // A frame table of the run as entries of its kind.
  template <typename Entry>
  std::span<Entry> TableOf(TRun::TableIndex i);

  WinClock clock_;
  std::array<std::unique_ptr<TSharedSetupTable>, 5> tables_;
  std::unique_ptr<TAccess> access_;
  std::unique_ptr<TRecvThread> panel_;
  std::unique_ptr<TCal> cal_;
  std::unique_ptr<THard> hard_;
  std::unique_ptr<TMemControl> memory_;
  std::unique_ptr<TStart> start_;
  std::unique_ptr<TRun> run_;
  std::unique_ptr<TSetup> setup_;
  std::unique_ptr<FrameFileLibrary> files_;
  std::unique_ptr<TData66> data_;
  std::unique_ptr<TSelfGainCal> selfGainCal_;
};

// The driver of this process while the library is loaded and its load was not
// refused, else null.
FamilyBDriver* LoadedDriver();

}  // namespace driver::familyb
