#pragma once

// What the digital IF boards A40 of the family-A drivers differ in: their
// clocks with the decimation of each span, the range of the DDS phase
// increment and the names they answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver {

// One decimation of a clock: the span text written by name (null for a
// setup's span only), the setup's span and whether the text is offered.
struct A40SpanRow {
  const char* text;
  double span;
  uint32_t decimation;
  bool listed = true;
};

// One clock of the board with its IF offset and span table. A decimation
// reads as the text of its first listed row, as empty when it is one of
// unnamed, else as the last row's text; an unknown span or text takes the
// last row.
struct A40Rate {
  double clock;     // Hz
  double ifOffset;  // Hz the RF bands' IF lies above the baseband tuning
  std::vector<A40SpanRow> spans;
  std::vector<uint32_t> unnamed{};
};

struct A40Model {
  // The narrow IF path's clock, which a board without the wide path also
  // runs the bands outside the RF section at.
  A40Rate narrow;
  // The wide IF path's clock, also that of the bands outside the RF section.
  std::optional<A40Rate> wide;
  const char* decimationItems;
  const char* phaseIncrementRange;
  // The phase increments a written frequency may give; the register takes
  // their low 32 bits.
  int64_t lowestIncrement, highestIncrement;
  bool digitalIqOutput;  // the SDRAM control's bit 0 by name
  bool ecr30645;         // the name "ECR30645" reads "On"
  // A name that contains "WithoutDone" in any letter case skips the wait for
  // the processor; else only in exactly that case.
  bool withoutDoneAnyCase;
};

// KTV5200/KTV5210: 102.4 MHz on the wide path, 51.2 MHz on the narrow one.
const A40Model& TwoClockA40();
// MZR410/MZR460 with the newer board set: one 51.2 MHz clock.
const A40Model& SingleClockA40();

// The text a decimation reads as, and the decimation of a written text or a
// setup's span.
std::string SpanTextOf(const A40Rate& rate, uint32_t decimation);
uint32_t DecimationOfText(const A40Rate& rate, const std::string& text);
uint32_t DecimationOfSpan(const A40Rate& rate, double span);
// The offered span texts.
std::string SpanItems(const A40Rate& rate);

}  // namespace driver
