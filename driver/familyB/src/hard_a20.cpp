// The digital side of the MZR410/MZR460 and its down-converter A20: mixers,
// IF trigger level, control register and the coefficient tables chosen by
// the span; their initial values and the A20 part of a setup.
#include <cmath>
#include <memory>
#include <stdexcept>

#include "driver/cal_files.h"
#include "driver/value_helpers.h"
#include "familyb/coefficient_tables.h"
#include "familyb/hard.h"
#include "familyb/hard_a20a30.h"
#include "hard_fields.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

using driver::hard::FieldChoice;
using driver::hard::Integer;
using driver::hard::Real;

namespace {

constexpr int32_t kMixer1Low = 0xF50080, kMixer1High = 0xF50082, kMixer1Phase = 0xF50084;
constexpr int32_t kMixer2Low = 0xF50088, kMixer2High = 0xF5008A, kMixer2Phase = 0xF5008C;
constexpr int32_t kTrigLevelAddress = 0xF50098;
constexpr int32_t kControlAddress = 0xF500A0;
// 0x380 sets bits 7, 8 and 9: filter reset and start are inactive and the external output is
// disabled. The zeros select the 15M path, Normal mode and an enabled output.
constexpr uint16_t kControlInitial = 0x380;
constexpr uint16_t kTrigLevelInitial = 304;
// Both bits act when low, as the field table shows with Reset and Start at code 0. They therefore
// rest at 1.
constexpr uint16_t kDdfResetBit = 1u << 7, kDdfStartBit = 1u << 9;
constexpr uint16_t kPathMask = 0xF, kModeShift = 4, kModeMask = 3u << kModeShift;
// The second mixer runs at half the clock, so the same frequency gives it a word twice as large
// and its usable range is half as wide.
constexpr double kMixerClock[] = {51.2e6, 25.6e6};
constexpr double kIfOffset = 13.2e6;
constexpr int32_t kMixerFailed = -220;

constexpr size_t kStoreSize = std::size(A20A30State{}.A20CoefficientStore);
// The array in the state and the loader's entry count are declared separately, and the build stops
// if they drift apart.
static_assert(kStoreSize == kCoefficientStoreEntries);

// The coefficient register of each table selector.
int32_t CoefficientAddress(uint32_t selector) {
  switch (selector) {
    case 177: return 0xF50090;
    case 179: return 0xF50092;
    case 181: return 0xF50094;
    case 183: return 0xF50096;
    // A selector outside the four known ones is taken as the register address itself.
    default: return static_cast<int32_t>(selector);
  }
}

const std::vector<FieldChoice>& ControlChoices() {
  // Path codes 8 to 15 all read as Disable, and 8 is the one used for writing it. Mode code 2,
  // External, has a text although the item list does not offer it.
  static const std::vector<FieldChoice> choices = {
    {"A20CntrPath", 0, 4,
     {"15M", "10M", "5M", "2M", "1M", "500k", "2x", "4x", "Disable", "Disable", "Disable", "Disable", "Disable",
      "Disable", "Disable", "Disable"},
     {{"15M", 0}, {"10M", 1}, {"5M", 2}, {"2M", 3}, {"1M", 4}, {"500k", 5}, {"2x", 6}, {"4x", 7}}, 8,
     "15M,10M,5M,2M,1M,500k,2x,4x,Disable"},
    {"A20CntrMode", 4, 2, {"Normal", "Zoom", "External", "IQ"}, {{"Normal", 0}, {"Zoom", 1}, {"External", 2}}, 3,
     "Normal,Zoom,IQ"},
    {"A20CntrOutEna", 6, 1, {"Enable", "Disable"}, {{"Enable", 0}}, 1, "Enable,Disable"},
    {"A20CntrDdfReset", 7, 1, {"Reset", "Normal"}, {{"Reset", 0}}, 1, "Normal,Reset"},
    {"A20CntrExtOutEna", 8, 1, {"Enable", "Disable"}, {{"Enable", 0}}, 1, "Enable,Disable"},
    {"A20CntrDdfStart", 9, 1, {"Start", "Normal"}, {{"Start", 0}}, 1, "Normal,Start"},
  };
  return choices;
}

bool Same(double a, double b) { return CompareCoarse(a, b) == 0; }

// The MZR410/MZR460 block keeps the size the family's other programs know.
constexpr size_t kMzr460BlockSize = 37176;
// The state sits at a fixed offset inside a block of fixed size, so a new field that pushes it
// past the end stops the build.
static_assert(kDigitalSideOffset + sizeof(A20A30State) <= kMzr460BlockSize);

static_assert(alignof(A20A30State) <= kDigitalSideAlignment);

// The cast is unchecked, so state must point at a live A20A30State.
std::unique_ptr<THardBoard> MakeA20A30(BoardHost host, void* state) {
  return std::make_unique<TA20A30Boards>(host, *static_cast<A20A30State*>(state));
}

}  // namespace

const BoardSet kMzr460Boards{kMzr460BlockSize, MakeA20A30, kMzr460HardCal};

// Both tables take pointers into st_, so st_ must be declared before them in the class: members
// are initialised in declaration order, not in the order of this list. The rows also capture this,
// which ties them to the object's address.
TA20A30Boards::TA20A30Boards(BoardHost host, A20A30State& state)
    : host_(host), st_(state), a20Values_(BuildA20Values()), a30Values_(BuildA30Values()) {}

// The A30 rows are asked when the A20 rows return false. The name prefixes keep the two sets
// apart.
bool TA20A30Boards::GetValue(const std::string& name, std::string& value) {
  return a20Values_.Get(name, value) || a30Values_.Get(name, value);
}

bool TA20A30Boards::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return a20Values_.Set(name, value, status) || a30Values_.Set(name, value, status);
}

// Must run before the first ApplySetup, which reads the coefficient and window tables loaded here.
void TA20A30Boards::InitBoards() {
  InitA20Board();
  InitA30Board();
  InitAcquisitionControl();
}

// MixerWords reports a frequency that does not fit through overflow_, so the flag is cleared first
// to drop any leftover from an earlier write by name. The later stages still run after an
// overflow, and the result is then false.
bool TA20A30Boards::ApplySetup(bool force, const TSetupRecord& setup) {
  overflow_ = false;
  ApplyA20Setup(force, setup);
  ApplyA30Setup(force, setup);
  ApplyAcquisitionSpan(force, setup);
  return !overflow_;
}

int32_t TA20A30Boards::A20TableStart(const std::string& code) const {
  return CoefficientTableStart(st_.A20TableStarts, code);
}

// The 32-bit word of a mixer frequency, high half first; false (nothing
// added) when the word leaves the 32-bit range.
bool TA20A30Boards::MixerWords(int mixer, double hz, std::vector<IoWrite>& writes) {
  // The word is the negated frequency as a fraction of the mixer clock, scaled to 2^32 and rounded
  // down. For mixer 0, 12.8 MHz is a quarter of 51.2 MHz and gives -2^30, or 0xC0000000, while 1
  // Hz gives -83.9, rounded to -84.
  const double word = std::floor(-hz * 4294967296.0 / kMixerClock[mixer]);
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  if (!(word >= -2147483648.0 && word <= 2147483647.0)) {
    overflow_ = true;
    return false;
  }
  // Goes through int32_t because converting a negative double straight to an unsigned type is
  // undefined. The second cast keeps the two's complement bits.
  const uint32_t w = static_cast<uint32_t>(static_cast<int32_t>(word));
  writes.push_back({mixer == 0 ? kMixer1High : kMixer2High, static_cast<uint16_t>(w >> 16)});
  writes.push_back({mixer == 0 ? kMixer1Low : kMixer2Low, static_cast<uint16_t>(w & 0xFFFF)});
  return true;
}

RegisterValues TA20A30Boards::BuildA20Values() {
  std::vector<RegisterValueRow> rows;
  A20A30State* st = &st_;
  struct Mixer {
    const char* name;
    double* freq;
    double* freqStep;
    const char* range;
    const char* phaseName;
    int32_t* phase;
    uint32_t* phaseStep;
    int32_t phaseAddress;
  };
  const Mixer mixers[] = {
    {"A20Mixer1Freq", &st->A20Mixer1Freq, &st->A20Mixer1FreqStep, "ENG,-25.6M,25.5M", "A20Mixer1Phase",
     &st->A20Mixer1Phase, &st->A20Mixer1PhaseStep, kMixer1Phase},
    {"A20Mixer2Freq", &st->A20Mixer2Freq, &st->A20Mixer2FreqStep, "ENG,-12.8M,12.7M", "A20Mixer2Phase",
     &st->A20Mixer2Phase, &st->A20Mixer2PhaseStep, kMixer2Phase},
  };
  for (int k = 0; k < 2; ++k) {
    // The lambdas capture this copy by value, since the local array is gone once the rows are in
    // use. The pointers in it lead to the board state.
    const Mixer m = mixers[k];
    rows.push_back({m.name, [m] { return tavik::FloatToEng(*m.freq); },
                    [this, m, k](const std::string& v) {
                      *m.freq = Real(v);
                      std::vector<IoWrite> writes;
                      // A word out of range sends nothing, and the caller gets kMixerFailed
                      // instead of kValueWritten.
                      if (!MixerWords(k, *m.freq, writes)) return kMixerFailed;
                      SendIo(writes);
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kRangeSuffix, m.range}, {kStepRangeSuffix, "ENG,0.1,1M"}, {kUnitSuffix, "Hz"}})});
    rows.push_back(hard::RealStepRow(m.name, *m.freqStep));
    rows.push_back({m.phaseName, [m] { return std::to_string(*m.phase); },
                    [this, m](const std::string& v) {
                      *m.phase = Integer(v);
                      // The register takes the low 16 bits, so a negative phase wraps: -1 is sent
                      // as 0xFFFF.
                      SendIo({{m.phaseAddress, static_cast<uint16_t>(*m.phase & 0xFFFF)}});
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,256"}})});
    rows.push_back(hard::StepRow(m.phaseName, *m.phaseStep));
  }
  rows.push_back({"A20TrigLevel", [st] { return std::to_string(st->A20TrigLevel); },
                  [this](const std::string& v) {
                    st_.A20TrigLevel = static_cast<uint16_t>(Integer(v));
                    // The register field is 14 bits wide, matching the 0 to 16383 range given
                    // below.
                    SendIo({{kTrigLevelAddress, static_cast<uint16_t>(st_.A20TrigLevel & 0x3FFF)}});
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,16383"}, {kStepRangeSuffix, "HEX,1,256"}})});
  rows.push_back(hard::StepRow("A20TrigLevel", st->A20TrigLevelStep));
  for (const FieldChoice& field : ControlChoices())
    rows.push_back(hard::ChoiceRow(field, [st] { return uint32_t{st->A20ControlWord}; }, [this](uint32_t w) {
      st_.A20ControlWord = static_cast<uint16_t>(w);
      SendIo({{kControlAddress, st_.A20ControlWord}});
    }));
  return RegisterValues(std::move(rows));
}

void TA20A30Boards::InitA20Board() {
  // Fills the coefficient store and the table starts that ApplyA20SpanCode looks up later.
  LoadCoefficientTables([this](const std::string& name) { return host_.cal.SysFilePath(name); },
                        st_.A20CoefficientStore, st_.A20TableStarts, host_.log);
  int32_t status = 0;
  // Going through the rows updates the stored value and the mixer registers together.
  auto set = [&](const char* name, const char* value) { a20Values_.Set(name, value, status); };
  st_.A20Mixer1FreqStep = 100e3;
  set("A20Mixer1Freq", "0");
  st_.A20Mixer1PhaseStep = 1;
  set("A20Mixer1Phase", "0");
  st_.A20Mixer2FreqStep = 100e3;
  set("A20Mixer2Freq", "0");
  st_.A20Mixer2PhaseStep = 1;
  set("A20Mixer2Phase", "0");
  st_.A20ControlWord = kControlInitial;
  st_.A20TrigLevel = kTrigLevelInitial;
  st_.A20TrigLevelStep = 1;
  SendIo({{kControlAddress, kControlInitial}, {kTrigLevelAddress, kTrigLevelInitial}});
}

// The span code and the mode edit different bits of the same control word, and each keeps the bits
// of the other.
void TA20A30Boards::ApplyA20Setup(bool force, const TSetupRecord& setup) {
  ApplyA20SpanCode(force, setup);
  ApplyA20Mixers(force, setup);
  ApplyA20TriggerLevel(force, setup);
  ApplyA20Mode(force, setup);
}

void TA20A30Boards::ApplyA20SpanCode(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  // While the zoom is held, the loaded coefficients and the path stay as they are.
  if (setup.ZoomHold) return;
  // ZoomHold is false from here on, so comparing it with the previous setup forces a reload when a
  // hold has just ended, even if the span did not change.
  if (!force && hw.Band != kBandNone && Same(setup.BBSpan, hw.BBSpan) && setup.ZoomHold == hw.ZoomHold &&
      setup.ZoomFactor == hw.ZoomFactor)
    return;
  const int32_t start = A20TableStart(CoefficientSpanCode(setup.BBSpan));
  // A negative start means the table is not there. Leaving before the control word is touched
  // keeps path and coefficients consistent with each other.
  if (start < 0 || A20TableStart("SPN500K") < 0) return;
  // Path 5, 500k, serves spans that are not listed. 20 MHz shares path 0 with 15 MHz.
  uint16_t path = 5;
  const std::pair<double, uint16_t> paths[] = {{20e6, 0}, {15e6, 0}, {10e6, 1}, {5e6, 2}, {2e6, 3}, {1e6, 4}};
  for (const auto& [span, code] : paths)
    if (Same(setup.BBSpan, span)) path = code;
  uint16_t& word = st_.A20ControlWord;
  word = static_cast<uint16_t>((word & ~kPathMask) | path);
  // Pulses the reset bit low and then high, with the new path already in both words. For 5 MHz and
  // a word of 0x380, the path makes it 0x382, and the writes are 0x302 and 0x382.
  SendIo({{kControlAddress, static_cast<uint16_t>(word & ~kDdfResetBit)},
          {kControlAddress, static_cast<uint16_t>(word | kDdfResetBit)}});
  // The image must keep the bit at 1, or the next control write would assert the reset again.
  word |= kDdfResetBit;
  SendIo(CoefficientWrites(st_.A20CoefficientStore, start, CoefficientAddress));
  // The start pulse comes after the coefficients so that the filter starts with the complete new
  // set. In the 5 MHz example the writes are 0x182 and 0x382.
  SendIo({{kControlAddress, static_cast<uint16_t>(word & ~kDdfStartBit)},
          {kControlAddress, static_cast<uint16_t>(word | kDdfStartBit)}});
  word |= kDdfStartBit;
}

void TA20A30Boards::ApplyA20Mixers(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && hw.Band != kBandNone && setup.Band == hw.Band && Same(setup.BBSpan, hw.BBSpan) &&
      Same(setup.BBCenterFrequency, hw.BBCenterFrequency) && Same(setup.CenterFrequency, hw.CenterFrequency))
    return;
  const bool rf = setup.Band == kBandRf1 || setup.Band == kBandRf2 || setup.Band == kBandRf3 || setup.Band == kBandCal;
  // IQ needs no shift. The RF and calibration bands add the 13.2 MHz offset to the baseband
  // centre, and any other band uses the centre frequency directly. With a baseband centre of 0,
  // 13.2 MHz becomes the word 0xBE000000.
  st_.A20Mixer1Freq = setup.Band == kBandIq ? 0 : rf ? setup.BBCenterFrequency + kIfOffset : setup.CenterFrequency;
  st_.A20Mixer2Freq = 0;
  std::vector<IoWrite> writes;
  // Leaves before SendIo, so an overflow sends none of the mixer registers. ApplySetup reports it
  // through overflow_.
  if (!MixerWords(0, st_.A20Mixer1Freq, writes)) return;
  writes.push_back({kMixer1Phase, static_cast<uint16_t>(st_.A20Mixer1Phase & 0xFFFF)});
  // A frequency of 0 always fits, so the result needs no test.
  MixerWords(1, 0, writes);
  writes.push_back({kMixer2Phase, static_cast<uint16_t>(st_.A20Mixer2Phase & 0xFFFF)});
  SendIo(writes);
}

void TA20A30Boards::ApplyA20TriggerLevel(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && hw.Band != kBandNone && setup.IFTriggerLevel == hw.IFTriggerLevel) return;
  // The level is a percentage and 100 maps to 8192, so 50 gives 4096 and 1 gives 81 after
  // truncation. The product is formed in 64 bits because it could exceed 32 bits for large levels.
  st_.A20TrigLevel = static_cast<uint16_t>(int64_t{setup.IFTriggerLevel} * 8192 / 100);
  SendIo({{kTrigLevelAddress, st_.A20TrigLevel}});
}

void TA20A30Boards::ApplyA20Mode(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && hw.Band != kBandNone && setup.Band == hw.Band) return;
  // Mode 3 is IQ and 0 is Normal, as in the A20CntrMode field.
  const uint16_t mode = setup.Band == kBandIq ? 3 : 0;
  st_.A20ControlWord = static_cast<uint16_t>((st_.A20ControlWord & ~kModeMask) | (mode << kModeShift));
  SendIo({{kControlAddress, st_.A20ControlWord}});
}

}  // namespace driver::familyb
