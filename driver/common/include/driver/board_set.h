#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/access.h"
#include "driver/cal_values.h"
#include "driver/clock.h"
#include "driver/debug_log.h"
#include "driver/hard_calibration.h"
#include "driver/run.h"
#include "driver/rf_baseband_boards.h"
#include "driver/setup_record.h"

namespace driver {

// What a board set of another family works with in the family-A frame.
struct BoardSetHost {
  TAccess& access;
  Clock& clock;
  DebugLog* log;
  SetupRecords& records;
  std::string programFolder;  // host folder of the host program, ending in '/'
  // The digital IF board A40 of the family-A board model: reset, held and
  // released around the baseband board's control register.
  std::function<void()> a40Reset, a40Hold, a40Release;
  // Applies a setup through the whole board model (the family-A frame).
  std::function<void(TSetupRecord& setup)> applySetup;
  // Fills a record with the defaults of a band and span.
  std::function<void(uint8_t band, TSetupRecord& record, double span)> initSetup;
  // Arms one calibration acquisition: true when it did not end in time.
  std::function<bool()> armTimedOut;
  // The 1024 I and Q samples of calibration frame n (0 to 9).
  std::function<void(int32_t n, double* i, double* q)> readCalFrame;
};

// The calibration record, the RF and baseband boards with their calibration
// part, and the self gain calibration of another board family, which a
// family-A model is built on in place of family A's own.
class BoardSet {
 public:
  virtual ~BoardSet() = default;
  virtual CalValues& Cal() = 0;
  virtual RfBasebandBoards& Boards() = 0;
  virtual HardCalibration& Calibration() = 0;
  virtual SelfGainCalibration& SelfGainCal() = 0;
};

// Builds a model's board set: at load, where the calibration record is made.
using BoardSetFactory = std::unique_ptr<BoardSet> (*)(BoardSetHost host);

}  // namespace driver
