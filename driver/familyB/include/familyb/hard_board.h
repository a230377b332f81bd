#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "driver/clock.h"
#include "driver/debug_log.h"
#include "familyb/access.h"
#include "familyb/cal.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// What a board of the digital side works with: the card access, the
// calibration object (for the SYS folder), the setup last applied to the
// hardware, the debug log (null for none) and the clock of the settling
// waits (null: no wait).
struct BoardHost {
  BoardAccess& access;
  TCal& cal;
  const TSetupRecord& hardware;
  DebugLog* log = nullptr;
  Clock* clock = nullptr;
};

// The digital side of a family-B board set: the boards behind the RF and
// baseband boards, asked by name after them and applied after them. Their
// images live in the HardState block behind the RF and baseband part.
class THardBoard {
 public:
  virtual ~THardBoard() = default;

  // The reader and writer convention of the board model: false for a name
  // the boards do not know.
  virtual bool GetValue(const std::string& name, std::string& value) = 0;
  virtual bool SetValue(const std::string& name, const std::string& value, int32_t& status) = 0;
  // The initial values, sent by the process that creates the block; throws
  // std::runtime_error (logged) when a board table cannot be read.
  virtual void InitBoards() = 0;
  // The digital side's part of a setup, after the RF and baseband parts;
  // false when a register word left its range (logged; the rest was sent).
  virtual bool ApplySetup(bool force, const TSetupRecord& setup) = 0;
  // The board word whose trigger bits each block start sets.
  virtual uint16_t& TriggerControlWord() = 0;
  // What the digital side adds to the amplitude correction of a setup (the
  // first FFTPoints entries); nothing unless it says otherwise.
  virtual void AddSpanFlatness(const TSetupRecord&, std::span<double>) const {}
};

}  // namespace driver::familyb
