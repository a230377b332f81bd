#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "driver/cal_record.h"
#include "driver/cal_values.h"
#include "driver/drive_map.h"
#include "driver/panel_link.h"
#include "driver/product_info.h"

namespace driver {

// The hardware version "high.low" of the card's hardware-present word.
std::string HardwareVersionText(int32_t word);

// What the calibration unit takes from its host.
struct CalHost {
  DriveMap drives;
  std::string driverFolder;   // host folder of the driver holding "SYS/", ending in '/'
  std::string programFolder;  // host folder of the host program, ending in '/'
  int32_t hardwareState = 0;  // hardware-present word of the card
  PanelLink* panel = nullptr; // the front panel's texts while its receive thread runs
  uint32_t startTicks = 0;    // millisecond clock at creation
};

// The instrument's calibration folder, product identification and every
// calibration table, read at creation; the reload and write operations
// serve self calibration. A missing or malformed file leaves defaults.
class TCal final : public CalValues {
 public:
  explicit TCal(CalHost host);
  ~TCal();
  TCal(const TCal&) = delete;
  TCal& operator=(const TCal&) = delete;

  CalRecord& Record() { return *record_; }
  const CalRecord& Record() const { return *record_; }

  CalIdentity Identity() const override;
  uint32_t AcqFrameSlots() const override { return record_->acqFrameSlots; }
  uint32_t MaxBlockSize() const override { return record_->maxBlockSize; }
  bool FpgaVp30() const override { return record_->fpgaVp30 != 0; }
  bool TrigDelayComp() const override { return record_->calTrigDelayComp != 0; }
  bool AutoCal() const override { return record_->calAutoCal != 0; }
  double BoardTemperature() const override { return record_->boardTemperature; }
  void SetBoardTemperature(double celsius) override { record_->boardTemperature = celsius; }
  uint32_t TemperatureTicks() const override { return record_->calStartTicks; }
  void SetTemperatureTicks(uint32_t ticks) override { record_->calStartTicks = ticks; }
  // Outside the gain slots: the first slot's.
  double CalTemperature(size_t slot) const override {
    return record_->gainCalTemperature[slot < record_->gainCalTemperature.size() ? slot : 0];
  }

  // A file of the calibration folder as a drive path.
  std::string CalFilePath(const std::string& name) const;
  // A file of the driver's SYS folder as a host path.
  std::string SysFilePath(const std::string& name) const;
  // The product text up to its first comma: the main window's title.
  std::string ProductTitle() const;

  void ReadSerial();
  void ReadProductInfo();
  void ReadSyntheTables();
  void ReadYtoYtf();
  void DefaultCenterOffset();
  void ReadCenterOffset();
  void DefaultDcOffset();
  void ReadDcOffset();
  void DefaultIqOffset();
  void ReadIqOffset();
  void DefaultGains();
  void ReadGains();
  void DefaultBbFlatness();
  void ReadBbFlatness();
  void DefaultIqFlatness();
  void ReadIqFlatness();
  void DefaultIfFlatness();
  void ReadIfFlatness();
  void DefaultIfFineFlatness();
  void ReadIfUserFlatness();
  void DefaultRfFlatness();
  void ReadRfFlatness();

  // Writers of what self calibration changes; failures are ignored.
  void WriteOcxoDac();
  void WriteCenterOffset();
  void WriteDcOffset();
  void WriteIqOffset();
  void DeleteCenterOffset();
  void DeleteDcOffset();
  void DeleteIqOffset();
  void DeleteIfUserFlatness();

 private:
  std::string CalHostPath(const std::string& name) const { return host_.drives.Resolve(CalFilePath(name)); }
  bool SingleRfModel() const;
  bool HighBandModel() const;
  void FindFolder();
  // Sets a group's defaults state: switch off, change mark set, no markers.
  void ResetStatus(CalGroup group);
  // Looks for a file: its marker goes to expected and to found or missing.
  bool LookFor(CalGroup group, std::string_view marker, const std::string& hostPath);
  bool ReadFineTable(CalGroup group, std::string_view marker, const std::string& hostPath, FineTable& table);
  bool NewIfFormat() const;

  CalHost host_;
  std::unique_ptr<CalRecord> record_;
};

}  // namespace driver
