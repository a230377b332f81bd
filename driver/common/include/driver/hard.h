#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/a40_model.h"
#include "driver/access.h"
#include "driver/cal.h"
#include "driver/clock.h"
#include "driver/hard_calibration.h"
#include "driver/instrument_info.h"
#include "driver/lux.h"
#include "driver/register_values.h"
#include "driver/rf_baseband_boards.h"
#include "driver/rf_serial.h"
#include "driver/run_control.h"
#include "driver/setup_record.h"

namespace driver {

// The last values written to the boards' write-only registers, with the
// steps of the values that have one.
struct HardRegisterImage {
  uint32_t rf0 = 0, rf0Step = 0;
  uint32_t rf1 = 0, nStep = 0, lStep = 0, mStep = 0;
  uint32_t rf2 = 0;
  uint32_t rf3 = 0, calDacStep = 0, ytfDacStep = 0;
  uint32_t ytfPullBackWait = 0, ytfPullBackWaitStep = 0;
  double refDdsFrequency = 0, refDdsFrequencyStep = 0;
  uint32_t ocxoDac = 0, ocxoDacStep = 0;
  uint32_t syntheFrequency = 0;  // whole MHz
  uint32_t a10LcdControl = 0, a10LcdControlStep = 0;
  uint32_t a10StepAmpWord = 0;
  uint32_t a10IOffset = 0, a10IOffsetStep = 0;
  uint32_t a10QOffset = 0, a10QOffsetStep = 0;
  uint32_t a10Control = 0;
  std::string a40FpgaVersion;  // up to 130 characters
  double a40DdsStep = 0;
  uint8_t a100Modulation = 0;
  std::string savedSimulationFile;
  uint8_t a10IqAttIndex = 0;   // 5 dB steps
  uint8_t a10BbStepIndex = 0;  // 10 dB steps
  uint8_t rfAttIndex = 0;      // 5 dB steps
  uint8_t ifStepIndex = 0;     // 12 dB steps
  int32_t residualIfGain = 0;  // dB
  double ifBoost = 0;          // dB
};

// What the board model works with.
struct HardHost {
  TAccess& access;
  TLux& lux;
  const CalValues& cal;  // the identification and options of the information values
  SetupRecords& records;
  Clock& clock;
  const A40Model& a40 = TwoClockA40();
  const InstrumentInfoModel& info = FamilyAInfo();
  bool a100 = true;  // the modulation board A100 is fitted
  // Family A's calibration record, which its own RF, A10 and A100 boards
  // work with; or the RF and baseband boards of another board model, which
  // then answer the RF and A10 names, start up and take their part of every
  // setup in place of family A's own. Exactly one of the two.
  TCal* boardCal = nullptr;
  RfBasebandBoards* rfBaseband = nullptr;
};

// One 16-bit write of the slave's I/O queue.
struct SlaveIoWord {
  int32_t address;
  uint16_t value;
};

// The family-A boards (RF board, baseband board A10, digital IF board A40,
// modulation board A100): every register by name, the instrument information
// and commands, the boards' initialisation and the application of a setup
// record. Without hardware access writes change only the image and live
// reads give 0. Called from the thread of the driver's exports only.
class THard {
 public:
  static constexpr int32_t kUnknownName = -100;
  static constexpr uint32_t kPanelTimeoutMs = 3000;

  explicit THard(HardHost host);
  THard(const THard&) = delete;
  THard& operator=(const THard&) = delete;

  // The parts that other units fill in; null for none.
  void AttachRunControl(RunControl* run) { run_ = run; }
  void AttachCalibration(HardCalibration* calibration) { calibration_ = calibration; }

  // 0 with the text, or -100 with an empty text for a name nobody knows.
  int32_t GetHWValue(const std::string& name, std::string& value);
  // 0, -220 (value refused) or -100 (name unknown).
  int32_t SetHWValue(const std::string& name, const std::string& value);

  void InitBoards();
  // Brings the boards in line with the setup and copies it over the hardware
  // setup. A setup whose synthesizer frequency or reference level lies outside
  // the calibration tables is refused with a warning: false, nothing written.
  bool ApplySetup(bool force, TSetupRecord& setup);

  // The synthesizer scan: the current setup moved by mhz; 0 or -220.
  int32_t SyntheScan(int32_t mhz);
  // Patches one synthesizer table entry and reprograms the dividers.
  void SetSynthe(int32_t mhz, int32_t l, int32_t m, int32_t n, int32_t lStep);

  // Sets the IF attenuator to setting index (0 to 62, 0.5 dB each) and sends
  // the RF control word.
  void SetIfAttenuatorIndex(int index);

  // A40 board routines.
  void A40Reset();
  void A40Hold();
  void A40Release();
  void A40Command(uint16_t code, uint16_t argument);
  void WaitSlaveIdle();
  std::string A40ReadText(int block);
  void ReloadA10();

  const HardRegisterImage& Image() const { return image_; }
  HardRegisterImage& Image() { return image_; }

  // 0 (narrow) only for the RF bands with a narrow IF bandwidth, else 1.
  static int IfPathOf(uint8_t band, uint8_t ifBandWidth);
  // 0 for Baseband, IQ and Cal25M; 1 for the RF bands.
  static int BandIndex(uint8_t band);
  // 0 to 5: the frequency range of the RF band (0 for the others).
  static int FreqRangeIndex(uint8_t band, double frequency);

 private:
  // Queues the words and flushes the queue.
  void Queue(std::initializer_list<SlaveIoWord> words);
  void Queue(const std::vector<SlaveIoWord>& words);
  bool HasAccess() const { return host_.access.HasActiveWindow(); }
  TSetupRecord& Hw() { return host_.records.hardware; }
  TCal& BoardCal() const { return *host_.boardCal; }
  CalStatus& Status(CalGroup group) { return BoardCal().Record().Status(group); }
  std::string RefusalOf(const TSetupRecord& setup) const;

  // Info values and commands.
  bool GetInfoValue(const std::string& name, std::string& value);
  bool DoCommand(const std::string& name, const std::string& value, int32_t& status);
  void SwitchHardwareAccess(const std::string& value);

  // RF board.
  RegisterValues BuildRfValues();
  void SendRf(int16_t reg);
  void SetRf2Field(uint32_t mask, uint32_t bits);
  void Rf4Line(uint8_t state) { host_.access.SlaveSendSerial(4, state); }
  RfSerialLine Rf4();
  void RefDdsInit();
  void SetRefDdsFrequency(double hz);
  void SetOcxoDac(int32_t value);
  void RfWriteYtfDac(int64_t value);
  void YtfPullBack();
  void InitRfBoard();
  void ApplyRfSetup(bool forced, const TSetupRecord& setup);
  bool SyntheUnchanged(bool forced, const TSetupRecord& setup);
  void SetSyntheDividers(bool forced, const TSetupRecord& setup);
  void SetYtoDac(bool forced, const TSetupRecord& setup);
  void ApplyRfControl(bool forced, const TSetupRecord& setup);
  void ApplyCalYtfDacs(bool forced, const TSetupRecord& setup);
  void ApplyRefDds(bool forced, const TSetupRecord& setup);
  uint16_t DacWord(double code);
  std::array<int32_t, 4> CalDacs() const;

  // Baseband board A10.
  RegisterValues BuildA10Values();
  void SetA10StepAmp(uint8_t index);
  void SetA10Offset(bool i, uint32_t value);
  void WriteA10Control();
  void InitA10Board();
  void ApplyA10Setup(bool forced, const TSetupRecord& setup);
  void ApplyA10Offsets(bool forced, const TSetupRecord& setup);
  void ApplyA10Control(bool forced, const TSetupRecord& setup);

  // Digital IF board A40.
  RegisterValues BuildA40Values();
  uint32_t ReadSlave32(int32_t low, int32_t high);
  void WriteSlave32(int32_t low, int32_t high, uint32_t value);
  void DifpDone();
  const A40Rate& ByNameRate() const;
  const A40Rate& SetupRate(const TSetupRecord& setup) const;
  void InitA40Board();
  void ApplyA40Setup(bool forced, TSetupRecord& setup);
  void FeedSimulatedTuning(const TSetupRecord& setup);
  bool A40Unchanged(bool forced, const TSetupRecord& setup);
  void ApplyIqTrigger(bool forced, const TSetupRecord& setup);
  void ApplyA40Path(bool forced, const TSetupRecord& setup);
  void ApplyA40Tuning(bool forced, const TSetupRecord& setup);
  void ApplyA40Span(bool forced, const TSetupRecord& setup);
  void ApplyA40Frequency(bool forced, const TSetupRecord& setup);
  void ApplyExternalTriggerLevel(bool forced, const TSetupRecord& setup);
  void ApplyLuxBandFlag(bool forced, const TSetupRecord& setup);

  // Modulation board A100.
  RegisterValues BuildA100Values();
  void SetA100Modulation(bool on);
  void A100LoadData(const std::string& hostPath);
  void A100SendData(const std::vector<int32_t>& i, const std::vector<int32_t>& q);
  void InitA100Board();

  HardHost host_;
  RunControl* run_ = nullptr;
  HardCalibration* calibration_ = nullptr;
  HardRegisterImage image_;
  // Set while a DIFP value is written under its "WithoutDone" name.
  bool withoutDone_ = false;
  // Set when a DAC code of the synthesizer path left the 32-bit range.
  bool codeOverflow_ = false;
  // The CAL DAC values of the calibration record last taken by the
  // synthesizer path: a change of them counts as raised defaults.
  std::array<int32_t, 4> appliedCalDacs_{};
  bool calDacsApplied_ = false;
  RegisterValues rfValues_;
  RegisterValues a10Values_;
  RegisterValues a40Values_;
  RegisterValues a100Values_;
};

}  // namespace driver
