#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "driver/register_values.h"
#include "familyb/board_io.h"
#include "familyb/coefficient_tables.h"
#include "familyb/hard_board.h"

namespace driver::familyb {

// The A41 part of the HardState block of the KTV410/KTV460 boards.
struct A41State {
  double MixerFreq, MixerFreqStep;  // Hz
  uint16_t TrigLevel, TrigLevelStep;
  // A41DtFreq1 .. A41DtFreq4 (the mixer word's bytes 0 .. 3), A41DtSync,
  // A41DtDecReg, A41DtGf, A41DtShiftReg, A41DtOutm, A41DtOuts.
  struct Register {
    uint16_t Value, Step;
  } Dt[10];
  uint16_t Misc, MiscStep;  // control register
  uint32_t CoefficientStore[kCoefficientStoreEntries];
  int32_t TableStarts[kCoefficientTables];  // -1: not loaded
  // Span flatness per frame bin in dB (zero frequency first, the negative
  // frequencies in the upper half) of the 20, 10 and 5 MHz spans.
  double Flatness[3][1024];
};

// The digital down-converter A41 of the KTV410/KTV460: one numerically
// controlled mixer, the decimating filter chain with its span-chosen
// coefficient tables and filter band, the IF trigger level and the control
// register A41Misc (which also carries the block start's trigger bits), and
// the span flatness tables that the amplitude correction adds.
class TA41Board final : public THardBoard {
 public:
  static constexpr int32_t kMixerFailed = -220;
  static constexpr size_t kFlatnessBins = 1024;
  // The span flatness files of the SYS folder, in the order of their tables.
  static constexpr const char* kFlatnessFiles[3] = {"ktvflatness20m.txt", "ktvflatness10m.txt", "ktvflatness5m.txt"};

  TA41Board(BoardHost host, A41State& state);

  bool GetValue(const std::string& name, std::string& value) override;
  bool SetValue(const std::string& name, const std::string& value, int32_t& status) override;
  // InitA41Board, then the span flatness tables.
  void InitBoards() override;
  bool ApplySetup(bool force, const TSetupRecord& setup) override;
  uint16_t& TriggerControlWord() override { return st_.Misc; }

  void InitA41Board();
  // Reads the three span flatness files; a missing file throws
  // std::runtime_error (logged), a malformed line is skipped.
  void LoadFlatnessTables();
  // Adds the span flatness of the setup's baseband span (20, 10 or 5 MHz;
  // other spans add nothing) to the first FFTPoints entries of amplitude.
  void AddSpanFlatness(const TSetupRecord& setup, std::span<double> amplitude) const override;

  // The mixer word of a frequency, Floor(f × 2^28 / 51.2 MHz); false when
  // it leaves the signed 32-bit range.
  static bool MixerWord(double hz, int32_t& word);

  const A41State& State() const { return st_; }

 private:
  RegisterValues BuildValues();
  void Send(const std::vector<IoWrite>& writes) { SendIoBatch(host_.access.Slave(), writes); }
  // The four byte registers of the mixer word added to writes; false (none
  // added) when the word leaves 32 bits.
  bool MixerWrites(double hz, std::vector<IoWrite>& writes);
  void SetDt(int index, uint16_t value, std::vector<IoWrite>& writes);
  bool HardwareValid() const { return host_.hardware.Band != kBandNone; }

  void ApplySpanCode(bool force, const TSetupRecord& setup);
  bool ApplyMixer(bool force, const TSetupRecord& setup);
  void ApplyFilter(bool force, const TSetupRecord& setup);
  void ApplyTriggerLevel(bool force, const TSetupRecord& setup);

  BoardHost host_;
  A41State& st_;
  RegisterValues values_;
};

}  // namespace driver::familyb
