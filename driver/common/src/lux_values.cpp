// The "LUX:" values of the persistence engine: one row per name with its
// reader, writer and meta answers, and the conversions between the engine's
// register words and the values callers see.
#include <cmath>
#include <cstdio>
#include <limits>

#include "driver/lux.h"
#include "driver/named_settings.h"
#include "pci/card_layout.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver {

using namespace pci::engine_reg;

namespace {

// In the decay factor register this value stands for a factor of exactly 1, so it is also the word
// of kDecayInfinite, 0x40000000.
constexpr double kTwo30 = 1073741824.0;
constexpr double kTwo32 = 4294967296.0;
// Register units of the vertical offset and scale: (2^31 - 1) / 64.
constexpr double kVerticalUnit = 33554431.984375;
constexpr double kScaleFactor = 12.0412;
// After n frames of the decay a hit has faded to this fraction (1 / (2^17 - 2)).
constexpr double kFadeFraction = 7.62951094834821088e-6;
constexpr double kGainUnit = 16384.0;        // G1 and G2 count 2^-14
constexpr double kDigitalGainUnit = 512.0;   // the digital gain counts 2^-9
constexpr double kMinFrameRate = 5.0;
constexpr double kMaxFrameRate = 100.0;
constexpr uint32_t kWaveformsPerFrameMask = 0x7FFF;
constexpr uint32_t kFirTapsMask = 0x03FF0000;
constexpr uint32_t kFirCoefBitsMask = 0x0000FC00;
constexpr uint32_t kTestModeMask = 0x7;
constexpr uint32_t kDecayInfinite = 0x40000000;

// The position of a name is the number stored in the test mode field, so the order must not
// change.
const char* const kTestModes[] = {"Disable", "Increment", "DP Ramp", "Sine PRN", "Generic Incr"};

double SixDecibels() { return 20.0 * std::log10(2.0); }

// The nearest integer, ties to the even one, within the 64-bit range;
// not-a-number gives 0.
int64_t RoundToInt64(double x) {
  if (std::isnan(x)) return 0;
  // std::round takes halves away from zero, so an exact half is halved first, rounded and doubled:
  // 2.5 becomes 1.25, 1 and then 2, while 3.5 becomes 1.75, 2 and then 4.
  const double r = std::fabs(x - std::trunc(x)) == 0.5 ? 2 * std::round(x / 2) : std::round(x);
  // As a double this literal is 2^63, one past the largest int64_t, so the test must be >= to keep
  // the cast below in range; positive infinity ends here too.
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// The integer part within the 32-bit range; not-a-number gives 0.
int32_t TruncToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

uint32_t Word(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value)); }
int32_t Signed(uint32_t word) { return static_cast<int32_t>(word); }

// Text that is not a number counts as 0 here and in Integer, so the writers below store 0 instead
// of reporting an error.
double Real(const std::string& text) { return static_cast<double>(tavik::EngToFloatDef(text, 0)); }
int32_t Integer(const std::string& text) { return tavik::StrToIntDef(text, 0); }
bool IsOn(const std::string& text) { return tavik::SameText(text, "On"); }
std::string OnOff(bool on) { return on ? "On" : "Off"; }

std::string Printf(const char* format, double a, double b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string IntRange(int64_t low, int64_t high) {
  return "INT," + std::to_string(low) + "," + std::to_string(high);
}

// Meta answers of the plain register values: every 32-bit integer.
std::vector<RegisterMeta> FullIntegerMeta() {
  return {{kRangeSuffix, IntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())},
          {kStepSuffix, "1"},
          {kStepRangeSuffix, "INT,1,1"},
          {kScrollSuffix, "1"},
          {kUnitSuffix, ""}};
}

std::vector<RegisterMeta> ItemsMeta(std::string items) { return {{kItemsSuffix, std::move(items)}, {kUnitSuffix, ""}}; }

}  // namespace

// Divides the waveform rate by the waveforms per frame. A zero in either gives 0, which DecayTime
// and SetDecayTime take to mean that no frame period is known.
double TLux::FrameRate() {
  const int32_t rate = Signed(ReadRegister(kWaveformRate));
  const uint32_t perFrame = ReadField(kFrameControl, kWaveformsPerFrameMask, 0);
  return rate != 0 && perFrame != 0 ? static_cast<double>(rate) / perFrame : 0.0;
}

void TLux::SetFrameRate(double rate) {
  // The negated test also catches not-a-number, which would slip through both plain comparisons
  // and reach the division.
  if (!(rate >= kMinFrameRate)) rate = kMinFrameRate;
  if (rate > kMaxFrameRate) rate = kMaxFrameRate;
  // A frame holds a whole number of waveforms, so the rate read back can differ from the request:
  // with a waveform rate of 3000, 70 gives 42.86, rounded to 43, and reads back as 69.8.
  const int64_t perFrame = RoundToInt64(Signed(ReadRegister(kWaveformRate)) / rate);
  // The count goes into the upper half of the word, and the subtraction sets bit 31 for counts
  // below 32768: 100 becomes 0x80640000. FrameRate takes the count from the low 15 bits of the
  // same register.
  WriteRegister(kFrameControl, Word(perFrame * 65536 - 0x80000000LL));
}

// Without a frame rate there is no frame period: the decay time reads 0.
double TLux::DecayTime() {
  const double rate = FrameRate();
  if (rate == 0) return 0;
  const double period = 1.0 / rate;
  const double factor = std::min<double>(ReadRegister(kDecayFactor), kTwo30) / kTwo30;
  // A factor of 1 never fades and its logarithm is 0, which would divide by zero below, so it
  // reads as 2^32 frame periods.
  if (factor >= 1) return period * kTwo32;
  if (factor == 0) return 0;
  // Solves factor^n = kFadeFraction for n and rounds to whole frames. A factor of 0.5 gives 17
  // frames, which at 50 frames per second is 0.34 s.
  const double frames = std::max(0.0, std::trunc(std::log10(kFadeFraction) / std::log10(factor) + 0.5));
  return period * frames;
}

// The inverse of DecayTime, based on the frame rate at the time of the call. The register holds a
// factor per frame, so a later change of the frame rate changes the decay time in seconds.
void TLux::SetDecayTime(double seconds) {
  const double rate = FrameRate();
  const double period = rate != 0 ? 1.0 / rate : std::numeric_limits<double>::infinity();
  double factor = 0;
  // Times under one frame and not-a-number give factor 0, and so does a finite time without a
  // frame rate, as the period is then infinite.
  if (!(seconds >= period)) {
    factor = 0;
  } else if (seconds >= period * kTwo32) {
    factor = 1;
  } else {
    const double frames = std::trunc(seconds / period + 0.5);
    // The n-th root of kFadeFraction, taken through logarithms; the time is at least one period
    // here, so frames is never 0. 17 frames give a factor of about 0.5.
    factor = std::min(1.0, std::pow(10.0, std::log10(kFadeFraction) / frames));
  }
  WriteRegister(kDecayFactor, static_cast<uint32_t>(std::trunc(factor * kTwo30 + 0.5)));
}

// A signed word covers about -64 to 64 units of 6.02 dB, and 34 units are added, so a word of 0
// reads about 204.7 dB.
double TLux::VerticalOffset() { return (Signed(ReadRegister(kVerticalOffset)) / kVerticalUnit + 34) * SixDecibels(); }

void TLux::SetVerticalOffset(double dB) {
  // 0 dB needs -34 units, stored as -1140850687 once the fraction is dropped. TruncToInt32
  // saturates, so a large request ends at the limit of the register instead of wrapping.
  WriteRegister(kVerticalOffset, Word(TruncToInt32((dB / SixDecibels() - 34) * kVerticalUnit)));
}

double TLux::VerticalScale() {
  const double r = Signed(ReadRegister(kVerticalScale)) / kVerticalUnit;
  return r > 0 ? 100 / r * kScaleFactor : 0;
}

void TLux::SetVerticalScale(double dB) {
  // A smaller scale needs a larger word: 100 dB is 12.0412 units and 20 dB, the low end of the
  // range given for LUX:VerticalScale, is 60.206, still under the 64 a signed word can hold.
  WriteRegister(kVerticalScale, Word(tavik::RoundHalfEven(100 / dB * kScaleFactor * kVerticalUnit)));
}

double TLux::DigitalGain() {
  const uint64_t word = (uint64_t{ReadRegister(kDigitalGainHigh)} << 32) | ReadRegister(kDigitalGainLow);
  return static_cast<double>(static_cast<int64_t>(word)) / kDigitalGainUnit;
}

void TLux::SetDigitalGain(double gain) {
  // One word is too short: gains run up to nearly 2^26, which at 2^-9 per count is 2^35. The
  // halves form one two's complement number, so 1.5 gives 768 and 0, and -1 gives 0xFFFFFE00 and
  // 0xFFFFFFFF.
  const uint64_t word = static_cast<uint64_t>(RoundToInt64(gain * kDigitalGainUnit));
  WriteRegister(kDigitalGainLow, static_cast<uint32_t>(word));
  WriteRegister(kDigitalGainHigh, static_cast<uint32_t>(word >> 32));
}

// The handlers hold this, so the returned rows must not be used after the object is gone. They
// copy the arguments of the helpers below, which end with this call. A null reader or writer
// leaves that direction without a handler.
RegisterValues TLux::BuildValues() {
  // A register written and read as a signed integer.
  auto integer = [this](const char* name, uint32_t offset, std::vector<RegisterMeta> meta) {
    return RegisterValueRow{name, [this, offset] { return std::to_string(Signed(ReadRegister(offset))); },
                            [this, offset](const std::string& v) {
                              WriteRegister(offset, Word(Integer(v)));
                              return kValueWritten;
                            },
                            std::move(meta)};
  };
  // A read-only bit field in decimal.
  auto field = [this](const char* name, uint32_t offset, uint32_t mask, uint32_t shift) {
    return RegisterValueRow{name, [this, offset, mask, shift] { return std::to_string(ReadField(offset, mask, shift)); }};
  };
  // One bit as "On" / "Off".
  auto bit = [this](const char* name, uint32_t offset, uint32_t mask) {
    return RegisterValueRow{name, [this, offset, mask] { return OnOff(ReadBit(offset, mask)); },
                            [this, offset, mask](const std::string& v) {
                              WriteBit(offset, mask, IsOn(v));
                              return kValueWritten;
                            },
                            ItemsMeta("Off,On")};
  };
  // A real value through its conversions, read back by a picture.
  using Get = double (TLux::*)();
  using Put = void (TLux::*)(double);
  auto real = [this](const char* name, Get get, Put put, const char* picture, std::vector<RegisterMeta> meta) {
    return RegisterValueRow{name, [this, get, picture] { return tavik::FormatFloat(picture, (this->*get)()); },
                            [this, put](const std::string& v) {
                              (this->*put)(Real(v));
                              return kValueWritten;
                            },
                            std::move(meta)};
  };
  // An operation with a status.
  auto command = [](const char* name, std::function<int32_t()> run) {
    return RegisterValueRow{name, nullptr, [run](const std::string&) { return run(); }};
  };
  // A gain in 2^-14 units.
  auto gain = [this](const char* name, uint32_t offset) {
    return RegisterValueRow{
        name, [this, offset] { return tavik::FormatFloat("0.#####", Signed(ReadRegister(offset)) / kGainUnit); },
        [this, offset](const std::string& v) {
          // A gain of 1 is 16384 counts. The range below is that of a signed 32-bit word: -2^31 /
          // 2^14 is -131072, and the top is one count below 131072.
          WriteRegister(offset, Word(tavik::RoundHalfEven(Real(v) * kGainUnit)));
          return kValueWritten;
        },
        {{kRangeSuffix, Printf("FLT,%.5f,%.5f", -131072.0, 131072.0 - 1 / kGainUnit)},
         {kStepSuffix, "0.0001"},
         {kStepRangeSuffix, "FLT,0.0001,0.1"},
         {kScrollSuffix, "0.0001"},
         {kUnitSuffix, ""}}};
  };

  std::string testModes;
  for (const char* mode : kTestModes) {
    if (!testModes.empty()) testModes += ',';
    testModes += mode;
  }

  return RegisterValues({
      {"LUX:ErrorCount", [this] { return std::to_string(errorCount_); },
       [this](const std::string& v) {
         errorCount_ = Integer(v);
         return kValueWritten;
       }},
      field("LUX:FIRTaps", kFirControl, kFirTapsMask, 16),
      field("LUX:FIRCoefBits", kFirControl, kFirCoefBitsMask, 10),
      {"LUX:IsFrameDataAvailable", [this] { return OnOff(IsFrameDataAvailable()); }, nullptr, ItemsMeta("Off,On")},
      {"LUX:DecayTime", [this] { return tavik::FloatToStr(DecayTime()); },
       [this](const std::string& v) {
         SetDecayTime(Real(v));
         return kValueWritten;
       },
       {{kRangeSuffix, "FLT,0,100"},
        {kStepSuffix, "0.1"},
        {kStepRangeSuffix, "FLT,0.1,0.1"},
        {kScrollSuffix, "0.1"},
        {kUnitSuffix, "s"}}},
      {"LUX:DecayTimeInfinite", nullptr,
       [this](const std::string&) {
         // The written text is ignored. LUX:DecayTime then reads 2^32 frame periods, about 85.9
         // million seconds at 50 frames per second.
         WriteRegister(kDecayFactor, kDecayInfinite);
         return kValueWritten;
       }},
      integer("LUX:DPScale", kDpScale,
              {{kRangeSuffix, IntRange(1, 4095)},
               {kStepSuffix, "1"},
               {kStepRangeSuffix, "INT,1,1"},
               {kScrollSuffix, "1"},
               {kUnitSuffix, ""}}),
      field("LUX:WaveformsPerFrame", kFrameControl, kWaveformsPerFrameMask, 0),
      real("LUX:FramesPerSecond", &TLux::FrameRate, &TLux::SetFrameRate, "0.#",
           {{kRangeSuffix, Printf("FLT,%.1f,%.1f", kMinFrameRate, kMaxFrameRate)},
            {kStepSuffix, "1"},
            {kStepRangeSuffix, "FLT,1,1"},
            {kScrollSuffix, "0.1"},
            {kUnitSuffix, ""}}),
      gain("LUX:G1", kG1),
      gain("LUX:G2", kG2),
      bit("LUX:EnableMaxMinHold", kRunControl, kMaxMinHold),
      bit("LUX:EnableSwapIQ", kControl, kSwapIq),
      integer("LUX:PhaseIncrement", kPhaseIncrement, FullIntegerMeta()),
      integer("LUX:PhaseNSteps", kPhaseStepCount, FullIntegerMeta()),
      integer("LUX:PhaseStepSize", kPhaseStepSize, FullIntegerMeta()),
      {"LUX:TestMode",
       [this] {
         const uint32_t mode = ReadField(kTestMode, kTestModeMask, 0);
         // The three-bit field can also hold 5 to 7, which have no name and read as Disable; the
         // writer likewise turns an unknown name into mode 0.
         return std::string(mode < std::size(kTestModes) ? kTestModes[mode] : kTestModes[0]);
       },
       [this](const std::string& v) {
         uint32_t mode = 0;
         for (uint32_t i = 0; i < std::size(kTestModes); ++i)
           if (tavik::SameText(v, kTestModes[i])) mode = i;
         WriteField(kTestMode, kTestModeMask, 0, mode);
         return kValueWritten;
       },
       ItemsMeta(testModes)},
      real("LUX:VerticalOffset", &TLux::VerticalOffset, &TLux::SetVerticalOffset, "0.###",
           {{kRangeSuffix, "FLT,-100,100"},
            {kStepSuffix, "10"},
            {kStepRangeSuffix, "FLT,0.1,10"},
            {kScrollSuffix, "1"},
            {kUnitSuffix, "dB"}}),
      real("LUX:VerticalScale", &TLux::VerticalScale, &TLux::SetVerticalScale, "0.###",
           {{kRangeSuffix, "FLT,20,100"},
            {kStepSuffix, "10"},
            {kStepRangeSuffix, "FLT,0.1,10"},
            {kScrollSuffix, "1"},
            {kUnitSuffix, "dB"}}),
      integer("LUX:WindowGain", kWindowGain, FullIntegerMeta()),
      real("LUX:DigitalGain", &TLux::DigitalGain, &TLux::SetDigitalGain, "0.###",
           {{kRangeSuffix, Printf("FLT,%.5f,%.5f", 0.0, 67108864.0 - 1 / kDigitalGainUnit)},
            {kStepSuffix, "1.0"},
            {kStepRangeSuffix, "FLT,0.001,10.0"},
            {kScrollSuffix, "0.1"},
            {kUnitSuffix, ""}}),
      command("LUX:FlushKELMFrame", [this] {
        FlushFrame();
        return kValueWritten;
      }),
      command("LUX:ResetAndStart", [this] { return ResetAndStart() ? kValueWritten : kResetFailed; }),
      command("LUX:Reset", [this] { return ResetIqClock() ? kValueWritten : kResetFailed; }),
      command("LUX:Start", [this] {
        Start();
        return kValueWritten;
      }),
      command("LUX:Stop", [this] {
        Stop();
        return kValueWritten;
      }),
  });
}

}  // namespace driver
