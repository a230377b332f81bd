#pragma once

// What the instruments built on the family-B RF and baseband boards set
// differently: where the A10 registers sit, the IF step amplifier's
// thresholds, which span the PLL gain follows, whether the slave I/O queue
// brackets the serial and reference-voltage writes, the divider ranges and
// names the RF board adds. The defaults are those of the MZR410/MZR460.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/clock.h"
#include "driver/register_values.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

struct FamilyBBoardVariant {
  // The register images in the shared block "HardState" (every process
  // drives the same images), else in each process's own memory.
  bool sharedState = true;
  // Images in process memory get their initial values when the board model
  // is made; off: when its owner calls InitBoards (a family-A frame does,
  // after its own start-up checks).
  bool initialiseOnCreation = true;

  // A10 I/O registers: baseband step amplifier, and IQ coupling, IQ
  // attenuator, IF bandwidth, I/Q outputs and A/D input.
  int32_t a10StepAmpAddress = 0xf50004;
  int32_t a10ControlAddress = 0xf50006;

  // IF step amplifier: with b = ReferenceLevel - RFAtt - 5 the gain is 0 dB
  // from the band's threshold up and 10 dB more per 10 dB below it (50 dB at
  // most). One threshold for bands RF1 and Cal, one for RF2 and RF3.
  int32_t ifStepThresholdRf1Cal = -6;
  int32_t ifStepThresholdRf2Rf3 = -4;

  // The setup's span that selects the PLL gain: "1" above 200 kHz, else "2".
  double TSetupRecord::*pllGainSpan = &TSetupRecord::BBSpan;

  // The reference DDS sequences and the A10 LCD and reference-voltage
  // writes go between clearing and flushing the slave I/O queue.
  bool bracketSerialWrites = true;

  // ":_Range_" answers of the N and M dividers.
  std::string rf1NRange = "INT,50,75";
  std::string rf1MRange = "INT,5,40";

  // Further names of the RF board, asked after its own.
  std::vector<RegisterValueRow> extraRfRows{};

  // The RF board's initialisation of the YTF DAC, and what follows its
  // reference DDS, written by name through the setter they are given. None:
  // Rf3YtfDac "0", and nothing after the DDS.
  using NameSetter = std::function<void(const char* name, const std::string& value)>;
  std::function<void(const NameSetter&)> initYtf{};
  std::function<void(const NameSetter&)> afterRfInit{};

  // A setup that leaves the RF bands for Baseband or IQ sets the CAL and YTF
  // DACs to code 0.
  bool zeroDacsOffRf = false;

  // The value last written to the OCXO DAC by name, its low 16 bits. None:
  // the RF board has no OCXO DAC.
  std::function<uint16_t()> ocxoDacWritten{};

  // The digital board beside the A10: reset before the initialisation's
  // write of the A10 control register, held and released around that write
  // and around each a setup makes (by-name writes are not bracketed). None:
  // nothing around them.
  std::function<void()> a40Reset{}, a40Hold{}, a40Release{};
};

// The RF values that the family-A models with the newer board set keep
// beside family B's: the YTF DAC's pull-back wait (ms) and the OCXO DAC
// word, each with its step.
struct NewBoardRfValues {
  int32_t ytfPullBackWait = 0, ytfPullBackWaitStep = 0;
  int32_t ocxoDac = 0, ocxoDacStep = 0;
};

// What the newer board set's RF and A10 boards work with.
struct NewBoardHost {
  std::shared_ptr<NewBoardRfValues> values;
  std::function<void(uint8_t)> rf4;   // one state of the RF serial line
  Clock* clock = nullptr;             // the YTF pull-back waits; null: none
  std::function<uint16_t()> ocxoDac{};  // the calibrated OCXO DAC word; empty: 0
  std::function<void()> a40Reset{}, a40Hold{}, a40Release{};  // the digital board A40
};

// The MZR410/MZR460 with the newer board set: A10 at 0xe50004 and 0xe50006,
// the PLL gain following the span, no queue around the serial writes,
// family A's divider ranges, the YTF pull-back wait and the OCXO DAC by
// name, the YTF DAC exercised at initialisation (each write followed by the
// pull-back wait) and left at mid-scale, the OCXO DAC set to its calibrated
// word, both DACs at code 0 off the RF bands, and the A40 board reset, held
// and released around the A10 control register.
FamilyBBoardVariant NewBoardVariant(NewBoardHost host);

// KTV410/KTV460: the A10 registers at 0xf10004 and 0xf10006, and the RF2
// and RF3 thresholds of the IF step amplifier on every RF band.
inline FamilyBBoardVariant Ktv460BoardVariant() {
  FamilyBBoardVariant variant;
  variant.a10StepAmpAddress = 0xf10004;
  variant.a10ControlAddress = 0xf10006;
  variant.ifStepThresholdRf1Cal = variant.ifStepThresholdRf2Rf3;
  return variant;
}

}  // namespace driver::familyb
