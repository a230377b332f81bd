#pragma once

#include <memory>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/debug_log.h"
#include "driver/frame_data.h"
#include "driver/frame_file_library.h"
#include "driver/hard.h"
#include "driver/lux.h"
#include "driver/run.h"
#include "driver/setup.h"
#include "driver/setup_record.h"
#include "driver/start.h"
#include "driver/win_host.h"

namespace driver {

// The units of the KTV5200/KTV5210 driver, created when the library is loaded
// and freed in reverse order when it is unloaded.
class Ktv5210Driver {
 public:
  Ktv5210Driver();
  ~Ktv5210Driver();
  Ktv5210Driver(const Ktv5210Driver&) = delete;
  Ktv5210Driver& operator=(const Ktv5210Driver&) = delete;

  TAccess& Access() { return *access_; }
  TLux& Lux() { return *lux_; }
  DebugLog& Log() { return *log_; }
  TCal& Cal() { return *cal_; }
  TSetup& Setup() { return *setup_; }
  THard& Hard() { return *hard_; }
  TStart& Start() { return *start_; }
  TRun& Run() { return *run_; }
  SetupRecords& Records() { return records_; }
  TData66& Data() { return *data_; }
  // Drive paths of file names as host paths; other names unchanged.
  std::string HostPath(const std::string& name) const;

 private:
  void StartFrontPanel();
  void StartPersistenceEngine();

  WinClock clock_;
  std::unique_ptr<DebugLog> log_;
  std::unique_ptr<TAccess> access_;
  std::unique_ptr<TLux> lux_;
  std::unique_ptr<TCal> cal_;
  SetupRecords records_;
  std::unique_ptr<THard> hard_;
  std::unique_ptr<TStart> start_;
  std::unique_ptr<TRun> run_;
  std::unique_ptr<TSetup> setup_;
  std::unique_ptr<FrameFileLibrary> files_;
  std::unique_ptr<TData66> data_;
};

// The driver of this process while the library is loaded, else null.
Ktv5210Driver* LoadedDriver();

}  // namespace driver
