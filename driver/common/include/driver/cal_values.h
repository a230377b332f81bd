#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace driver {

// The instrument's identification and option flags as the information
// values show them.
struct CalIdentity {
  std::string calibrationFolder;
  std::string hardware;
  std::string product;
  std::string copyright;
  std::string serial;
  std::string options;
  int32_t startupState = 0;
  bool basebandInput = false, iqInput = false, longDataMemory = false, extendedTrigger = false,
       digitalIqOutput = false, removableHardDiskDrive = false, lux = false, luxFrontPanel = false;
};

// The few values of a calibration record that the run, the acquisition
// memory, the block start, the frame data and the information values work
// with, whichever calibration record holds them.
class CalValues {
 public:
  virtual CalIdentity Identity() const = 0;
  // Frames of the acquisition memory and the largest block.
  virtual uint32_t AcqFrameSlots() const = 0;
  virtual uint32_t MaxBlockSize() const = 0;
  // The digital board carries the newer programmable logic.
  virtual bool FpgaVp30() const = 0;
  virtual bool TrigDelayComp() const = 0;
  virtual bool AutoCal() const = 0;
  // The board temperature last read, and the millisecond clock of the
  // reading while acquiring.
  virtual double BoardTemperature() const = 0;
  virtual void SetBoardTemperature(double celsius) = 0;
  virtual uint32_t TemperatureTicks() const = 0;
  virtual void SetTemperatureTicks(uint32_t ticks) = 0;
  // The temperature of the last self gain calibration of a gain slot; a
  // record with one calibration temperature answers it for every slot.
  virtual double CalTemperature(size_t slot) const = 0;

 protected:
  ~CalValues() = default;
};

}  // namespace driver
