#pragma once

#include <cstdint>
#include <string>

#include "driver/setup_record.h"

namespace driver {

// The RF and baseband boards of an instrument when another board model
// drives them in place of the family-A board model's own: their values by
// name, their initialisation, their part of a setup and the synthesizer
// entry points.
class RfBasebandBoards {
 public:
  virtual ~RfBasebandBoards() = default;
  // The reader and writer convention of the board model: false for a name
  // the boards do not know.
  virtual bool GetValue(const std::string& name, std::string& value) = 0;
  virtual bool SetValue(const std::string& name, const std::string& value, int32_t& status) = 0;
  virtual void InitBoards() = 0;
  // The RF part, then the baseband part of a setup.
  virtual void ApplySetup(bool forced, TSetupRecord& setup) = 0;
  // The synthesizer scan of the current setup moved by mhz: 0 or -220.
  virtual int32_t SyntheScan(int32_t mhz) = 0;
  // Patches one synthesizer table entry and reprograms the dividers.
  virtual void SetSynthe(int32_t mhz, int32_t l, int32_t m, int32_t n, int32_t lStep) = 0;
};

}  // namespace driver
