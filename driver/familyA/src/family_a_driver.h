#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/a40_model.h"
#include "driver/access.h"
#include "driver/board_set.h"
#include "driver/cal.h"
#include "driver/debug_log.h"
#include "driver/frame_data.h"
#include "driver/frame_file_library.h"
#include "driver/hard.h"
#include "driver/hard_cal.h"
#include "driver/lux.h"
#include "driver/mem_control.h"
#include "driver/receiver_rules.h"
#include "driver/run.h"
#include "driver/self_gain_cal.h"
#include "driver/setup.h"
#include "driver/setup_record.h"
#include "driver/start.h"
#include "driver/win_host.h"

namespace driver {

// What the family-A drivers differ in: the receiver behind the settings, the
// digital IF board, the temperature rules, the trigger delays and the band
// names of the frame headers and of the information values.
struct FamilyAModel {
  // The settings' receiver; none: family A's own.
  std::optional<receiver::Profile> receiver;
  const A40Model& a40;
  const InstrumentInfoModel& info;
  bool a100;  // the modulation board A100
  TemperaturePolicy temperature;
  BlockStatusModel blockStatus;
  std::vector<std::string> bandNames;
  // The A10 control word is sent again right after the board model exists.
  bool resendA10AtLoad;
  // The calibration record, RF and baseband boards and self gain
  // calibration of another board family; none: family A's own.
  BoardSetFactory boardSet = nullptr;
};

// The model of the library this file is built into.
const FamilyAModel& LibraryModel();

// The units of a family-A driver, created when the library is loaded and
// freed in reverse order when it is unloaded.
class FamilyADriver {
 public:
  explicit FamilyADriver(const FamilyAModel& model);
  ~FamilyADriver();
  FamilyADriver(const FamilyADriver&) = delete;
  FamilyADriver& operator=(const FamilyADriver&) = delete;

  TAccess& Access() { return *access_; }
  TLux& Lux() { return *lux_; }
  DebugLog& Log() { return *log_; }
  CalValues& Cal() { return *calValues_; }
  TSetup& Setup() { return *setup_; }
  THard& Hard() { return *hard_; }
  TStart& Start() { return *start_; }
  TRun& Run() { return *run_; }
  SetupRecords& Records() { return records_; }
  TData66& Data() { return *data_; }
  // The host path of a file name the caller gave; "" when it is refused.
  std::string HostPath(const std::string& name) const;

 private:
  void StartFrontPanel();
  void StartPersistenceEngine();

  WinClock clock_;
  std::unique_ptr<DebugLog> log_;
  std::unique_ptr<TAccess> access_;
  std::unique_ptr<TLux> lux_;
  // Family A's calibration record, or the board set that replaces it.
  std::unique_ptr<TCal> cal_;
  std::unique_ptr<BoardSet> boardSet_;
  CalValues* calValues_ = nullptr;
  SetupRecords records_;
  std::unique_ptr<THard> hard_;
  std::unique_ptr<THardCal> hardCal_;
  std::unique_ptr<TStart> start_;
  std::unique_ptr<TRun> run_;
  std::unique_ptr<TSetup> setup_;
  std::unique_ptr<FrameFileLibrary> files_;
  std::unique_ptr<TData66> data_;
  std::unique_ptr<TSelfGainCal> selfGainCal_;
};

// The driver of this process while the library is loaded, else null.
FamilyADriver* LoadedDriver();

}  // namespace driver
