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

// The units of the MZR410/MZR460 driver with its whole state in shared
// blocks: created in the load order, freed in the unload order. A block that
// cannot be used refuses the whole load.
class Mzr460Driver {
 public:
  enum Table { kSetup, kSave, kCurrent, kHardware, kCalibration };

  // Throws BlockRefused (after freeing what it had made) when a block cannot
  // be used.
  explicit Mzr460Driver(DebugLog& log);
  ~Mzr460Driver();
  Mzr460Driver(const Mzr460Driver&) = delete;
  Mzr460Driver& operator=(const Mzr460Driver&) = delete;

  TSetupRecord& Record(Table t) { return tables_[t]->Record(); }
  TAccess& Access() { return *access_; }
  TCal& Cal() { return *cal_; }
  // The front panel's receive thread; null without a panel link.
  TRecvThread* Panel() { return panel_.get(); }
  THard& Hard() { return *hard_; }
  TRun& Run() { return *run_; }
  TSetup& Setup() { return *setup_; }
  TData66& Data() { return *data_; }
  // The host path of a file name the caller gave (drive letters mapped).
  std::string HostPath(const std::string& name) const;

 private:
  void Open(DebugLog& log);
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
Mzr460Driver* LoadedDriver();

}  // namespace driver::familyb
