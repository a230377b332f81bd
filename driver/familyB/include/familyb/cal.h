#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "driver/cal_values.h"
#include "driver/drive_map.h"
#include "familyb/cal_record.h"
#include "familyb/shared_block.h"

namespace driver::familyb {

// What the calibration object takes from its host.
struct CalHost {
  DriveMap drives;
  std::string driverFolder;   // host folder of the driver holding "SYS/", ending in '/'
  std::string programFolder;  // host folder of the host program, ending in '/'
  int32_t hardwareState = 0;  // the card's 16-bit hardware word, 0 without a card
  uint32_t nowMs = 0;         // millisecond clock at creation
  // Gives the front-panel link the window title it looks for; empty while
  // the link does not run.
  std::function<void(const std::string& title)> setPanelTitle;
};

// The logical bands and the record row each model keeps them in.
struct CalBandRows {
  int baseband, rf1, rf2, rf3, iq;
  int cal = -1;  // the Cal row, a copy of RF1 after every read; -1 for none
};

// What the models of the family-B calibration differ in.
struct CalModel {
  bool sharedRecord = true;        // the record in the block CalState, else in this process
  const char* hardware = "";       // model name at creation
  const char* productName = "";    // product text before the family title at creation
  int32_t maxFrameSlots = 0;
  int32_t maxBlockSize = 0;
  int ifFirst = 0, ifLast = 0;     // index range of the IF flatness and phase files
  CalBandRows rows{};
  bool deleteOffsetFiles = false;  // creation deletes the three offset files first
  bool ocxoDac = false;            // "Dac.cal" carries OcxoDac; gain resets mark the calibrator DAC
  bool fpgaVp30 = false;           // "Option:FpgaVp30" sets FpgaVp30
  bool panelFolderSearch = false;  // with the front-panel link the folder search runs from Z: over removable drives
  bool luxOptions = false;         // the Lux and Lux front-panel options are present
};

// MZR410/MZR460.
inline constexpr CalModel kMzr460Cal{.hardware = "MZR460",
                                     .productName = "MZR460A",
                                     .maxFrameSlots = 64006,
                                     .maxBlockSize = 64000,
                                     .ifFirst = -340,
                                     .ifLast = 300,
                                     .rows = {1, 2, 3, 4, 5, 6}};
// KTV410/KTV460: wider IF tables, the short acquisition memory.
inline constexpr CalModel kKtv460Cal{.hardware = "KTV460",
                                     .productName = "KTV460A",
                                     .maxFrameSlots = 500,
                                     .maxBlockSize = 500,
                                     .ifFirst = -480,
                                     .ifLast = 400,
                                     .rows = {1, 2, 3, 4, 5, 6}};
// MZR410/MZR460 with the newer board set: a record per process in the
// family-A band rows without a Cal copy, offset files that never survive a
// load, the OCXO DAC value and the programmable-logic option.
inline constexpr CalModel kMzr460NewCal{.sharedRecord = false,
                                        .hardware = "MZR460",
                                        .productName = "MZR460A",
                                        .maxFrameSlots = 64000,
                                        .maxBlockSize = 64000,
                                        .ifFirst = -340,
                                        .ifLast = 300,
                                        .rows = {0, 1, 2, 3, 4, -1},
                                        .deleteOffsetFiles = true,
                                        .ocxoDac = true,
                                        .fpgaVp30 = true,
                                        .panelFolderSearch = true,
                                        .luxOptions = true};

// The calibration object of the family-B drivers: the instrument's
// calibration folder, product identification and calibration tables in one
// record. The first process to create it reads every file; a later one that
// finds the shared record takes it as it is. A missing or malformed file
// leaves defaults. The family-A units that the newer board set keeps read
// its values through CalValues.
class TCal final : public CalValues {
 public:
  // Throws BlockRefused when a shared record cannot be used.
  TCal(CalHost host, const CalModel& model);
  ~TCal();
  TCal(const TCal&) = delete;
  TCal& operator=(const TCal&) = delete;

  CalRecord& Record() { return *record_; }
  const CalRecord& Record() const { return *record_; }
  // Whether this object created the record (and so read the files).
  bool Created() const { return created_; }

  CalIdentity Identity() const override;
  uint32_t AcqFrameSlots() const override { return static_cast<uint32_t>(std::max(record_->MaxFrameSlots, 0)); }
  uint32_t MaxBlockSize() const override { return static_cast<uint32_t>(std::max(record_->MaxBlockSize, 0)); }
  bool FpgaVp30() const override { return record_->FpgaVp30 != 0; }
  bool TrigDelayComp() const override { return record_->CalTrigDelayComp != 0; }
  bool AutoCal() const override { return record_->CalAutoCal != 0; }
  double BoardTemperature() const override { return record_->Temperature; }
  void SetBoardTemperature(double celsius) override { record_->Temperature = celsius; }
  uint32_t TemperatureTicks() const override { return record_->TemperatureTime; }
  void SetTemperatureTicks(uint32_t ticks) override { record_->TemperatureTime = ticks; }
  // One calibration temperature serves every band.
  double CalTemperature(size_t) const override { return record_->CalTemperature; }

  // A file of the calibration folder as a drive path.
  std::string CalFilePath(const std::string& name) const;
  // A file of the driver's SYS folder as a host path.
  std::string SysFilePath(const std::string& name) const;

  void ReadSerial();
  void ReadProductInfo();
  void ReadSyntheTables();
  void ReadYtoYtf();
  void DefaultCenterOffset();
  void ReadCenterOffset();
  void WriteCenterOffset();
  void DefaultDcOffset();
  void ReadDcOffset();
  void WriteDcOffset();
  void DefaultIqOffset();
  void ReadIqOffset();
  void WriteIqOffset();
  // Stores OcxoDac in "Dac.cal"; nothing without a readable "Dac.cal".
  void WriteOcxoDac();
  // The centre, DC and I/Q offsets back to their defaults: a model whose
  // offset files never survive a load deletes the files, the others write
  // the defaults to them; then each is read again.
  void RestoreDefaultOffsets();
  void DeleteCenterOffset();
  void DeleteDcOffset();
  void DeleteIqOffset();
  void DefaultGains();
  void ReadGains();
  void DefaultBbFlatness();
  void ReadBbFlatness();
  void DefaultIfFlatness();
  void ReadIfFlatness();
  void DefaultIfPhaseLinearity();
  void ReadIfPhaseLinearity();
  void DefaultRfFlatness();
  void ReadRfFlatness();

 private:
  void Initialise();
  void FindFolder();
  std::string CalHostPath(const std::string& name) const { return host_.drives.Resolve(CalFilePath(name)); }
  bool SingleRfModel() const;
  bool HighBandModel() const;
  // The part of an IF table row that the model's files cover.
  std::span<double> IfRange(double (&row)[kIfTableEntries]) const;
  void ReadGainFile(int row, const std::string& path);
  void ReadGainSupplement(int row, const std::string& path);
  void CopyRf1ToCalRow();

  CalHost host_;
  CalModel model_;
  std::unique_ptr<SharedRecord<CalRecord>> shared_;
  std::unique_ptr<CalRecord> own_;
  CalRecord* record_ = nullptr;
  bool created_ = false;
};

}  // namespace driver::familyb
