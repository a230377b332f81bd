#include "driver/frame_format.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace driver {

namespace {

constexpr int16_t kValidWord = -1;

// I' and Q' with the floor for A and S: both below one count become 0.5.
double PowerCounts(double iPrime, double qPrime) {
  if (std::fabs(iPrime) < 1 && std::fabs(qPrime) < 1) iPrime = qPrime = 0.5;
  return iPrime * iPrime + qPrime * qPrime;
}

// A and S relative to the floor power; the offsets are added only to a
// logarithm that did not fault.
double LevelDb(double power, double offsets) {
  const double db = 10 * std::log10(power);
  return std::isfinite(db) ? db + offsets : -200;
}

}  // namespace

char FormatLetter(std::string_view formatName) {
  if (formatName.size() < 5) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(formatName[4])));
}

bool FormatValid(char letter, const FrameAttr& attr) {
  const bool i = attr.iValid == kValidWord;
  const bool q = attr.qValid == kValidWord;
  switch (letter) {
    case 'I':
    case 'N':
      return i;
    case 'Q':
    case 'U':
      return q;
    case 'A':
    case 'S':
    case 'R':
    case 'P':
      return i && q;
    case 'C':
      return i || q;
    default:
      return false;
  }
}

double FormatFill(char letter, const SampleScaling& scaling) {
  return letter == 'A' ? scaling.referenceLevel + scaling.levelOffset - 200 : 0;
}

double FrameCode(const FrameAttr& attr) {
  const uint32_t distance = static_cast<uint32_t>(attr.triggerDistance) & 0xFFFF;
  const uint32_t word = attr.attribute;
  if (word & 0x10) return double(0x10000000u + distance * 2048 + ((word >> 5) & 0x7FF));
  return double(distance * 256 + ((word >> 8) & 0xFF));
}

double IqToPowerDb(int16_t i, int16_t q, const SampleScaling& scaling) {
  return LevelDb(PowerCounts(i - scaling.iOffset, q - scaling.qOffset),
                 scaling.gainOffset + scaling.referenceLevel + scaling.levelOffset);
}

double PhaseDegrees(double y, double x) { return std::atan2(y, x) * 180 / std::numbers::pi; }

double TickDelta(uint32_t ticks, uint32_t refTicks, double period) {
  double d = double(ticks) - double(refTicks);
  if (d > 0) d -= 4294967296.0;
  return d * period;
}

double SampleQuantity(char letter, uint32_t word, const FrameAttr& attr,
                      const SampleScaling& scaling) {
  const bool valid = FormatValid(letter, attr);
  const double iRaw = SampleI(word), qRaw = SampleQ(word);
  const double iPrime = iRaw - scaling.iOffset, qPrime = qRaw - scaling.qOffset;
  const double floorPower = PowerCounts(0, 0);
  switch (letter) {
    case 'A':
      return LevelDb(valid ? PowerCounts(iPrime, qPrime) : floorPower,
                     scaling.gainOffset + scaling.referenceLevel + scaling.levelOffset);
    case 'S':
      return LevelDb(valid ? PowerCounts(iPrime, qPrime) : floorPower, scaling.gainOffset);
    default:
      break;
  }
  if (!valid) return 0;
  switch (letter) {
    case 'I':
      return iPrime * scaling.iqScale;
    case 'Q':
      return qPrime * scaling.iqScale;
    case 'R':
      return iPrime * iPrime + qPrime * qPrime;
    case 'P':
      return PhaseDegrees(qPrime, iPrime);
    case 'N':
      return iRaw;
    case 'U':
      return qRaw;
    case 'C':
      return FrameCode(attr);
    default:
      return 0;
  }
}

}  // namespace driver
