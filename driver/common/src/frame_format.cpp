#include "driver/frame_format.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "tavik/eng_format.h"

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

bool FormatAxisValue(char letter, std::string_view name, double level, std::string& value) {
  // The voltage into 50 ohms at the reference level, raised to the 1-2-5 series.
  const double v = double(tavik::Trunc1_2_5(std::sqrt(std::pow(10.0, level / 10) * 0.001 * 50)));
  struct Row {
    std::string scale, start, unit, middle;
  };
  Row row;
  switch (letter) {
    case 'A': row = {"100", tavik::FloatToEng(level - 100), "dBm", "dB"}; break;
    case 'P': row = {"450", "-270", "deg", "deg"}; break;
    case 'I':
    case 'Q': row = {tavik::FloatToEng(2 * v), tavik::FloatToEng(-v), "V", "V"}; break;
    case 'N':
    case 'U': row = {"65536", "-32768", "", ""}; break;
    case 'S': row = {"16", "0", "", ""}; break;
    case 'C': row = {"16777216", "0", "", ""}; break;
    default: return false;
  }
  if (name == "yscale") value = row.scale;
  else if (name == "ystart") value = row.start;
  else if (name == "yunit") value = row.unit;
  else value = row.middle;
  return true;
}

FrameMinMax ExtremesOf(std::span<const uint32_t> samples) {
  FrameMinMax m;
  int64_t smallest = 0, largest = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t hi = SampleI(samples[i]), lo = SampleQ(samples[i]);
    const int64_t power = hi * hi + lo * lo;
    if (m.minIndex < 0 || power < smallest) {
      smallest = power;
      m.minIndex = static_cast<int32_t>(i);
      m.minI = SampleI(samples[i]);
      m.minQ = SampleQ(samples[i]);
    }
    if (m.maxIndex < 0 || power > largest) {
      largest = power;
      m.maxIndex = static_cast<int32_t>(i);
      m.maxI = SampleI(samples[i]);
      m.maxQ = SampleQ(samples[i]);
    }
  }
  return m;
}

int32_t TriggerPosition(int32_t blockSize, int32_t distance, int32_t sample) {
  if (distance >= kNoTriggerDistance) return kFftPoints * blockSize;
  return kFftPoints * blockSize - 1 - distance * kFftPoints - sample;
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
