#pragma once

// What the instruments built on the family-B RF and baseband boards set
// differently: where the A10 registers sit, the IF step amplifier's
// thresholds, which span the PLL gain follows, whether the slave I/O queue
// brackets the serial and reference-voltage writes, the divider ranges and
// names the RF board adds. The defaults are those of the MZR410/MZR460.

#include <cstdint>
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
