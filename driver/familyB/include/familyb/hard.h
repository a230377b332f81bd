#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/clock.h"
#include "driver/debug_log.h"
#include "driver/register_values.h"
#include "driver/rf_serial.h"
#include "familyb/access.h"
#include "familyb/board_io.h"
#include "familyb/board_variant.h"
#include "familyb/cal.h"
#include "familyb/hard_board.h"
#include "familyb/hard_cal.h"
#include "familyb/run.h"
#include "familyb/setup_table.h"
#include "familyb/shared_block.h"

namespace driver::familyb {

// The head of the shared block "HardState": the RF and baseband boards'
// register images with the steps of the values that have one, and the
// positions of the attenuators and step amplifiers that the gain step reads.
// The digital side's images follow it in the block.
struct HardState {
  // RF board.
  uint32_t Rf0, Rf0YtoDacStep;
  uint32_t Rf1, Rf1NStep, Rf1LStep, Rf1MStep;
  uint32_t Rf2;
  uint32_t Rf3, Rf3CalDacStep, Rf3YtfDacStep;
  double Rf4RefDdsFreq, Rf4RefDdsFreqStep;
  int32_t SynthTableIndex;
  // Baseband board A10.
  int32_t LcdControl;
  uint32_t LcdControlStep;
  uint32_t F50004;
  int32_t IOffset;
  uint32_t IOffsetStep;
  int32_t QOffset;
  uint32_t QOffsetStep;
  int32_t IFDist;
  uint32_t IFDistStep;
  uint32_t F50006;
  // Positions.
  uint8_t IqAttIndex, BbStepAmpIndex;
  uint8_t RfAttIndex, RfFineAttIndex, IfStepAmpIndex;
  int32_t IfLevelRemainder;
  double IfBoost;
};

// The boards a model of the family is built from beyond the RF and
// baseband boards: the size of the HardState block, the digital side made
// over its share of the block (behind HardState) and the calibration steps'
// choices.
struct BoardSet {
  size_t blockSize;
  std::unique_ptr<THardBoard> (*makeDigitalSide)(BoardHost host, void* state);
  HardCalModel calibration;
};
// MZR410/MZR460: the down-converter A20, the IQ trigger board A30 and the
// acquisition control word.
extern const BoardSet kMzr460Boards;
// KTV410/KTV460: the digital down-converter A41.
extern const BoardSet kKtv460Boards;
// MZR410/MZR460 with the newer board set: no digital side here (its digital
// IF board is driven by the family-A side).
extern const BoardSet kNewBoardBoards;

// The offset of the digital side's images in the HardState block: the head
// rounded to the 8 bytes of the widest field the images hold.
inline constexpr size_t kDigitalSideAlignment = alignof(double);
inline constexpr size_t kDigitalSideOffset =
    (sizeof(HardState) + kDigitalSideAlignment - 1) / kDigitalSideAlignment * kDigitalSideAlignment;

// What the board model works with: the card access, the calibration record,
// the live setup, the setup last applied to the hardware, the debug log
// (null for none), the variant of the RF and baseband boards the instrument
// is built on and the boards behind them.
struct HardHost {
  BoardAccess& access;
  TCal& cal;
  TSetupRecord& current;
  TSetupRecord& hardware;
  DebugLog* log = nullptr;
  Clock* clock = nullptr;  // for the settling waits; null: no wait
  FamilyBBoardVariant variant{};
  const BoardSet* boards = &kMzr460Boards;
  // The live setup's gain residual (dB), for a setup record that keeps it
  // beside this fixed one: the gain step of the IF boost and of the
  // synthesizer scan stores it there. Null: not kept.
  double* currentGainResidual = nullptr;
};

// The family-B boards' register images in the shared block "HardState":
// registers by name and the application of a setup record. The process that
// creates the block sends the initial values; later ones take the images as
// they stand. Without a card window writes change only the images.
class THard {
 public:
  static constexpr int32_t kUnknownName = -100;

  explicit THard(HardHost host);
  ~THard();
  THard(const THard&) = delete;
  THard& operator=(const THard&) = delete;

  bool CreatedState() const { return !block_ || block_->Created(); }
  // The run whose requests and status word the commands reach; null for none.
  void AttachRun(TRun* run) { run_ = run; }

  // 0 with the text, or -100 with an empty text for a name nobody knows.
  int32_t GetHWValue(const std::string& name, std::string& value);
  // 0, -220 (synthesizer scan failed) or -100 (name unknown).
  int32_t SetHWValue(const std::string& name, const std::string& value);

  void InitBoards();
  // Brings the boards in line with the setup (band 0: nothing) and stores it
  // as the hardware setup. False when a DAC code left the 32-bit range (the
  // parts before it were sent, the setup is still stored).
  bool ApplySetup(bool force, TSetupRecord& setup);
  // Retunes the synthesizer to the live setup moved by steps MHz; false when
  // a DAC code left the 32-bit range.
  bool SyntheScan(int32_t steps);

  // The RF and baseband boards alone, for a board model that dispatches and
  // orders its own parts around them: their values by name (false for a
  // name they do not know) and their part of a setup, RF then A10, each
  // step comparing with the hardware setup.
  bool GetBoardValue(const std::string& name, std::string& value);
  bool SetBoardValue(const std::string& name, const std::string& value, int32_t& status);
  void ApplyBoardSetup(bool force, const TSetupRecord& setup);
  double* CurrentGainResidual() { return host_.currentGainResidual; }

  const HardState& Rf() const { return *rf_; }
  HardState& State() { return *rf_; }
  // The digital side behind the RF and baseband boards.
  THardBoard& DigitalSide() { return *digital_; }

  // The calibration part, asked last by name and around every setup.
  THardCal& Calibration() { return *calibration_; }
  // Sets the IF attenuator to position u (u / 2 dB, 0 to 62) and sends the
  // RF control word.
  void SetIfAttenuatorIndex(int u);
  // Stores the four synthesizer bytes (L, M, N, L step) at table index
  // (0 to 3500, else nothing) of the table of the hardware setup's band and
  // programs the dividers again.
  void SetSynthe(int32_t index, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  // The low 16 bits of the value last written to the OCXO DAC by name; 0 on
  // boards without one.
  uint16_t OcxoDacWritten() const { return host_.variant.ocxoDacWritten ? host_.variant.ocxoDacWritten() : 0; }
  // The board word whose trigger bits each block start sets.
  uint16_t& TriggerControlWord() { return digital_->TriggerControlWord(); }

 private:
  void SendRf(int16_t reg);
  void SetRf2Field(uint32_t mask, uint32_t bits) { rf_->Rf2 = (rf_->Rf2 & ~mask) | (bits & mask); }
  RfSerialLine Rf4();
  RegisterValues BuildRfValues();
  bool GetInfoValue(const std::string& name, std::string& value);
  bool DoCommand(const std::string& name, const std::string& value);

  // Baseband board A10.
  RegisterValues BuildA10Values();
  void SendA10(int32_t address, uint32_t image);
  // The control register, with the variant's digital-board hold around it.
  void SendA10Control();
  void SetBbStepAmp(uint8_t index);
  void InitA10Board();
  void ApplyA10Setup(bool force, const TSetupRecord& setup);
  void ApplyA10Offsets(bool force, const TSetupRecord& setup);
  void ApplyA10Control(bool force, const TSetupRecord& setup);

  // One batch of the slave I/O queue: cleared, filled, flushed.
  void SendIo(const std::vector<IoWrite>& writes) { SendIoBatch(host_.access.Slave(), writes); }

  void InitRfBoard();
  void ApplyRfSetup(bool force, const TSetupRecord& setup);
  bool SyntheUnchanged(bool force, const TSetupRecord& setup) const;
  void SetSyntheDividers(bool force, const TSetupRecord& setup);
  void SetYtoDac(bool force, const TSetupRecord& setup);
  void ApplyRfControl(bool force, const TSetupRecord& setup);
  void ApplyCalYtfDacs(bool force, const TSetupRecord& setup);
  uint16_t CheckedDac(double code);
  // True when no DAC code overflowed since the flag was cleared; logs it otherwise.
  bool NoOverflow(const char* operation);

  // The start of the images: the shared block's or this process's own.
  std::byte* StateBytes() { return block_ ? static_cast<std::byte*>(block_->Data()) : own_.get(); }

  HardHost host_;
  TRun* run_ = nullptr;
  // The images in the shared block, or in this process when the board
  // variant keeps them per process.
  std::optional<SharedBlock> block_;
  std::unique_ptr<std::byte[]> own_;
  HardState* rf_;
  RegisterValues rfValues_;
  RegisterValues a10Values_;
  std::unique_ptr<THardBoard> digital_;
  bool codeOverflow_ = false;
  std::unique_ptr<THardCal> calibration_;
};

}  // namespace driver::familyb
