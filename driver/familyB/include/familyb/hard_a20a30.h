#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/register_values.h"
#include "familyb/board_io.h"
#include "familyb/coefficient_tables.h"
#include "familyb/hard_board.h"

namespace driver::familyb {

// The digital side's part of the HardState block of the MZR410/MZR460.
struct A20A30State {
  // Down-converter A20.
  double A20Mixer1Freq, A20Mixer1FreqStep;
  int32_t A20Mixer1Phase;
  uint32_t A20Mixer1PhaseStep;
  double A20Mixer2Freq, A20Mixer2FreqStep;
  int32_t A20Mixer2Phase;
  uint32_t A20Mixer2PhaseStep;
  uint16_t A20TrigLevel, A20TrigLevelStep;
  uint16_t A20ControlWord;
  uint32_t A20CoefficientStore[kCoefficientStoreEntries];  // the tables one after the other, each ended by 0
  int32_t A20TableStarts[kCoefficientTables];              // -1: not loaded
  // IQ trigger board A30: value and step of each register, and the window table.
  struct A30Register {
    uint16_t Value, Step;
  } A30Registers[9];
  uint32_t A30WindowTable[1024];
  uint16_t AcquisitionControlWord;  // handed to the slave at each block start
};

// The digital side of the MZR410/MZR460: the down-converter A20 (mixers, IF
// trigger level, control register, coefficient tables chosen by the span),
// the IQ trigger board A30 (window and reference tables) and the acquisition
// control word that carries the block start's trigger bits.
class TA20A30Boards final : public THardBoard {
 public:
  TA20A30Boards(BoardHost host, A20A30State& state);

  bool GetValue(const std::string& name, std::string& value) override;
  bool SetValue(const std::string& name, const std::string& value, int32_t& status) override;
  void InitBoards() override;
  bool ApplySetup(bool force, const TSetupRecord& setup) override;
  uint16_t& TriggerControlWord() override { return st_.AcquisitionControlWord; }

  const A20A30State& State() const { return st_; }
  // The store index of the table a code names (-1 for none).
  int32_t A20TableStart(const std::string& code) const;

 private:
  void SendIo(const std::vector<IoWrite>& writes) { SendIoBatch(host_.access.Slave(), writes); }
  RegisterValues BuildA20Values();
  RegisterValues BuildA30Values();
  bool MixerWords(int mixer, double hz, std::vector<IoWrite>& writes);
  void A30LoadWindowTable();
  void InitA20Board();
  void InitA30Board();
  void InitAcquisitionControl();
  void ApplyA20Setup(bool force, const TSetupRecord& setup);
  void ApplyA20SpanCode(bool force, const TSetupRecord& setup);
  void ApplyA20Mixers(bool force, const TSetupRecord& setup);
  void ApplyA20TriggerLevel(bool force, const TSetupRecord& setup);
  void ApplyA20Mode(bool force, const TSetupRecord& setup);
  void ApplyA30Setup(bool force, const TSetupRecord& setup);
  void ApplyAcquisitionSpan(bool force, const TSetupRecord& setup);
  void SetA30(int register_, uint16_t value, std::vector<IoWrite>& writes);

  BoardHost host_;
  A20A30State& st_;
  RegisterValues a20Values_;
  RegisterValues a30Values_;
  bool overflow_ = false;
};

}  // namespace driver::familyb
