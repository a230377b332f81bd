#include "sorrel/AudioDemodSupport.h"
#include "sorrel/PassBandFilters.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace Sorrel {
namespace {

struct ChainCase {
  const char* name;
  AcqBoardTypeTag board;
  double fs;
  float ifBandwidth;
  int threshold, narrowBits, wideBits;
  bool manual;
  float audio;
  // expected
  long long decimation;
  float decimatedRate, actualIF, actualAudio;
  int ratio;
  double fs0;
  float cutoff, ifGain;  // ifGain 0: not checked
  int ifWordBits;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class AudioDemodSetUps : public ::testing::TestWithParam<ChainCase> {};

TEST_P(AudioDemodSetUps, ComputeTheChain) {
  const ChainCase& c = GetParam();
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, c.board, c.fs, 0, c.ifBandwidth, 0, c.threshold, c.narrowBits, c.wideBits,
                  c.manual, c.audio, false, 0, false, 0);
  long long decimation = 0;
  float rate = 0, audio = 0, gain = 0;
  int ratio = 0;
  double fs0 = 0;
  s.GetIFDecimationFactor(decimation, rate);
  s.GetActualAudioBW(audio);
  s.GetActualUpsamplingRatio(ratio);
  s.GetActualSamplingFrequency0(fs0);
  EXPECT_EQ(decimation, c.decimation);
  EXPECT_EQ(rate, c.decimatedRate);
  EXPECT_EQ(s.GetActualIFBW(), c.actualIF);
  EXPECT_EQ(audio, c.actualAudio);
  EXPECT_EQ(ratio, c.ratio);
  EXPECT_EQ(fs0, c.fs0);
  EXPECT_EQ(s.GetFilter0Cutoff(), c.cutoff);
  VecUInt32 words;
  s.GetIFFilterVector(words, gain);
  ASSERT_EQ(words.GetSize(), 40);
  if (c.ifGain != 0) {
    EXPECT_EQ(gain, c.ifGain);
  }
  // Words are two's complement modulo 2^bits: 18-bit words all lie below
  // 2^18, 32-bit words of the same taps reach far beyond.
  unsigned largest = 0;
  for (int i = 0; i < 40; ++i) largest = std::max(largest, words[i]);
  EXPECT_EQ(largest < (1u << 18), c.ifWordBits == 18) << largest;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AudioDemodSetUps,
    ::testing::Values(
        ChainCase{"NarrowbandTypical", ACQ_BOARD_NARROWBAND, 5e7, 150000, 128, 18, 18, true, 50000,  //
              32, 1562500, 150000, 5000, 1, 1562500, 43945.3125f, 0, 18},
        ChainCase{"WidebandAboveThreshold", ACQ_BOARD_WIDEBAND, 1.5e8, 50000, 128, 18, 32, true, 5000,  //
              256, 585937.5f, 50000, 5000, 1, 585937.5, 43945.3125f, 4, 32},
        ChainCase{"WidebandAutomaticAudio", ACQ_BOARD_WIDEBAND, 1.5e8, 10000, 128, 18, 18, false, 0,  //
              1024, 146484.375f, 10000, 300, 2, 292968.75, 36621.09375f, 0, 18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDemodSupport, PhaseIncrementOfTheTuningOscillator) {
  AudioDemodSupport s;
  int increment = 0;
  for (const auto& [offset, expected] : {std::pair{3.75e7, -1073741824}, std::pair{-3.75e7, 1073741824}, std::pair{0.0, 0}}) {
    s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, offset, 50000, 0, true, 5000, false, 0, false, 0);
    s.GetPhaseIncForNCO(increment);
    EXPECT_EQ(increment, expected) << offset;
  }
}

TEST(AudioDemodSupport, StaticLimits) {
  EXPECT_EQ(AudioDemodSupport::GetMaxIFBW(ACQ_BOARD_NARROWBAND, 2.5e7), 2.5e6f);
  EXPECT_EQ(AudioDemodSupport::GetMaxIFBW(ACQ_BOARD_WIDEBAND, 1.5e8), 6e7f);
  EXPECT_EQ(AudioDemodSupport::EstimateMaxTuningOffset(5e7, 1e6), 1.9e7);
  EXPECT_EQ(AudioDemodSupport::EstimateMaxTuningOffset(1e6, 1e6), 0);
  AudioDemodSupport s;
  float low = 0, high = 0, dc = 0;
  s.GetIFRangeSpec(low, high);
  s.GetActualDCCutFreq(dc);
  EXPECT_EQ(low, 1000);
  EXPECT_EQ(high, 500000);
  EXPECT_EQ(dc, 250);
}

TEST(AudioDemodSupport, ModulationTypesEstimateTheAudioBandwidth) {
  AudioDemodSupport s;
  float audio = 0;
  // Type 0: half the IF bandwidth.
  s.SetParameters(AUDIO_MODULATION_HALF_IF, ACQ_BOARD_NARROWBAND, 5e7, 0, 6000, 0, false, 0, false, 0, false, 0);
  s.GetActualAudioBW(audio);
  EXPECT_EQ(audio, 3000);
  // Any other type estimates 0, raised to 300; large estimates are cut to 5000.
  s.SetParameters(static_cast<AudioModulationTypeTag>(5), ACQ_BOARD_NARROWBAND, 5e7, 0, 6000, 0, false, 0, false, 0,
                  false, 0);
  s.GetActualAudioBW(audio);
  EXPECT_EQ(audio, 300);
  s.SetParameters(AUDIO_MODULATION_HALF_IF, ACQ_BOARD_NARROWBAND, 5e7, 0, 150000, 0, false, 0, false, 0, false, 0);
  s.GetActualAudioBW(audio);
  EXPECT_EQ(audio, 5000);
}

TEST(AudioDemodSupport, AudioFilterWordsAreEighteenBitAndScaled) {
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_NARROWBAND, 5e7, 0, 150000, 0, true, 3000, false, 0, false, 0);
  VecInt32 low, band;
  float lowGain = 0, bandGain = 0;
  s.GetFilter0Vector(low, lowGain);
  s.GetFilter1Vector(band, bandGain);
  ASSERT_EQ(low.GetSize(), 1024);
  ASSERT_EQ(band.GetSize(), 1024);
  // Left-aligned 18-bit words: the low 14 bits are clear, and the taps use
  // the range.
  int largest = 0;
  for (int i = 0; i < 1024; ++i) {
    EXPECT_EQ(low[i] & 0x3FFF, 0) << i;
    EXPECT_EQ(band[i] & 0x3FFF, 0) << i;
    largest = std::max(largest, std::abs(low[i]));
  }
  EXPECT_GT(largest, 1 << 28);
  // The gain is a power of two over 1024.
  EXPECT_EQ(std::exp2(std::round(std::log2(lowGain * 1024))), lowGain * 1024);
  EXPECT_EQ(std::exp2(std::round(std::log2(bandGain * 1024))), bandGain * 1024);
}

TEST(AudioDemodSupport, IFFilterGettersNeedASetUpAndCopiesOwnTheirFilters) {
  AudioDemodSupport s;
  VecUInt32 words;
  float gain = 0, delay = 0;
  EXPECT_THROW(s.GetIFFilterVector(words, gain), SorrelException);
  EXPECT_THROW(s.GetMaxIFBW(), SorrelException);
  EXPECT_THROW(s.GetDefaultProperties(gain, delay), SorrelException);
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_NARROWBAND, 5e7, 0, 150000, 0, true, 3000, false, 0, false, 0);
  EXPECT_EQ(s.GetMaxIFBW(), 2e7f);
  s.GetDefaultProperties(gain, delay);
  EXPECT_EQ(gain, 1);
  auto* copy = new AudioDemodSupport(s);
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, 0, 10000, 0, false, 0, false, 0, false, 0);
  long long decimation = 0;
  float rate = 0;
  copy->GetIFDecimationFactor(decimation, rate);
  EXPECT_EQ(decimation, 32);
  copy->GetIFFilterVector(words, gain);
  EXPECT_EQ(words.GetSize(), 40);
  delete copy;
  s.GetIFFilterVector(words, gain);
  EXPECT_EQ(words.GetSize(), 40);
}

}  // namespace
}  // namespace Sorrel
