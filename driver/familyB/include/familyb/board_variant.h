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

#include "driver/register_values.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

struct FamilyBBoardVariant {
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
};

// The RF values that the family-A models with the newer board set keep
// beside family B's: the YTF DAC's pull-back wait (ms) and the OCXO DAC
// word, each with its step.
struct NewBoardRfValues {
  int32_t ytfPullBackWait = 0, ytfPullBackWaitStep = 0;
  int32_t ocxoDac = 0, ocxoDacStep = 0;
};

// The MZR410/MZR460 with the newer board set: A10 at 0xe50004 and 0xe50006,
// the PLL gain following the span, no queue around the serial writes,
// family A's divider ranges, and the YTF pull-back wait and OCXO DAC by name
// (stored in values; the OCXO word goes out on rf4, the RF serial line).
FamilyBBoardVariant NewBoardVariant(std::shared_ptr<NewBoardRfValues> values, std::function<void(uint8_t)> rf4);

}  // namespace driver::familyb
