// Despreading, spreading-factor detection, the channel walk and the error
// measures of a timeslot, on chips built from chosen channels.

#include "TDSCDMA_ChannelWalk.h"
#include "TDSCDMA_CodeTables.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Sorrel;
using C = std::complex<double>;

namespace {

// 704 is 2 x 352, the two data fields of a timeslot, and divides evenly by each spreading factor
// used here: 44 symbols at SF16, 176 at SF4, 704 at SF1.
constexpr int kDataChips = 704;

// One code channel of a test signal. A channel may start with no symbols; Spread then draws them
// and stores them here, so a test can compare measured symbols with the ones sent. When given,
// there must be at least 704 / sf of them, since Spread reads that many without checking.
struct Channel {
  int sf, code;
  double amplitude;
  std::vector<C> symbols;
};

// QPSK symbols (on the axes) of the given amplitude.
std::vector<C> Qpsk(int n, double amplitude, std::mt19937& rng) {
  // Unit-magnitude points, so amplitude is the magnitude of each symbol and its square is the
  // exact mean symbol power, whichever points the generator picks.
  const C points[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  std::vector<C> s(n);
  for (C& x : s) x = amplitude * points[rng() % 4];
  return s;
}

// The 704 data chips carrying the channels (their symbols, drawn when a
// channel has none yet): each symbol times the code's
// multiplier times its unit-energy code, plus complex Gaussian noise of rms
// sigma (with it the true spreading factor despreads with the highest
// signal-to-noise ratio, as in a received signal).
VecCplx32 Spread(std::vector<Channel>& channels, std::mt19937& rng, double sigma = 0.0) {
  std::vector<C> chips(kDataChips);
  // Each component gets sigma / sqrt(2), which makes the complex rms equal to sigma. The tiny
  // addend keeps the standard deviation above zero, as the distribution requires, because the
  // object is built even when sigma is 0.
  std::normal_distribution<double> noise(0.0, sigma / std::sqrt(2.0) + 1e-300);
  if (sigma > 0)
    for (C& x : chips) x = C(noise(rng), noise(rng));
  for (Channel& ch : channels) {
    // The drawn symbols go back to the caller's channel. A second Spread of the same channel
    // therefore repeats its symbols and takes no new ones from the generator.
    if (ch.symbols.empty()) ch.symbols = Qpsk(kDataChips / ch.sf, ch.amplitude, rng);
    float code[16];
    tds::GenOVSFCode_Normalized(ch.sf, ch.code, code);
    const Cplx32 w = tds::ChannelisationMultiplier(ch.sf, ch.code);
    // Symbol j fills chips j * sf to j * sf + sf - 1, and the channels add up in the same chips.
    // At SF4, symbol 2 lies on chips 8 to 11.
    for (int j = 0; j < kDataChips / ch.sf; ++j)
      for (int i = 0; i < ch.sf; ++i) chips[j * ch.sf + i] += ch.symbols[j] * C(w.re, w.im) * double(code[i]);
  }
  // The sum is built in double and rounded to float once at the end, so the rounding stays far
  // below the tolerances of the tests.
  VecCplx32 v(kDataChips);
  for (int k = 0; k < kDataChips; ++k) v[k] = {float(chips[k].real()), float(chips[k].imag())};
  return v;
}

// Two SF4 codes share the same chips, so recovering both sets of symbols shows that the
// despreading separates orthogonal codes and undoes the multiplier of each.
TEST(TdscdmaCodeDomain, DespreadingRecoversSymbolsAndWeightedPowers) {
  std::mt19937 rng(7);
  std::vector<Channel> channels = {{4, 1, 0.5, {}}, {4, 3, 0.25, {}}};
  VecCplx32 chips = Spread(channels, rng);
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  StructCDP& cdp = probe.CodeDomain().scratch;
  EXPECT_EQ(probe.ComputeCDP(cdp, chips, 4), TDS_OK);
  for (const Channel& ch : channels) {
    EXPECT_EQ(cdp.symbolCount[ch.code], 176);
    for (int j = 0; j < 176; ++j) {
      EXPECT_NEAR(cdp.re[ch.code][j], ch.symbols[j].real(), 1e-5);
      EXPECT_NEAR(cdp.im[ch.code][j], ch.symbols[j].imag(), 1e-5);
    }
    // Weight 16 / SF times the mean symbol power.
    EXPECT_NEAR(cdp.absPower[ch.code], 4 * ch.amplitude * ch.amplitude, 1e-5);
  }
  // Code 0 carries nothing and the signal has no noise, so orthogonality leaves only rounding
  // error in it.
  EXPECT_NEAR(cdp.absPower[0], 0.0, 1e-9);
  // The weighted powers are 4 x 0.25 = 1 and 4 x 0.0625 = 0.25, giving a total of 1.25. Code 1
  // holds 1 / 1.25 = 0.8 of it; the factor 4 cancels in the ratio below.
  EXPECT_NEAR(cdp.totalPower, 4 * (0.25 + 0.0625), 1e-5);
  EXPECT_NEAR(cdp.relPower[1], 0.25 / 0.3125, 1e-5);
}

TEST(TdscdmaCodeDomain, ShortChipVectorIsRefused) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 chips(100);
  // 100 chips are fewer than the 704 that the despreading reads, and the refusal is an exception,
  // not a returned status.
  EXPECT_ANY_THROW(probe.ComputeCDP(probe.CodeDomain().scratch, chips, 16));
}

// A channel of spreading factor SF covers 16 / SF neighbouring SF16 positions starting at code x
// 16 / SF. SF4 code 1 thus takes positions 4 to 7 and SF8 code 5 takes 10 and 11. The table has
// one entry per channel, not per position: 16 - 3 - 1 = 12 entries.
TEST(TdscdmaCodeDomain, DetectionFindsSpreadingFactorsCodesAndPowers) {
  std::mt19937 rng(11);
  std::vector<Channel> channels = {{4, 1, 1.0, {}}, {8, 5, 0.5, {}}, {16, 0, 0.3, {}}};
  VecCplx32 chips = Spread(channels, rng, 0.01);
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  EXPECT_EQ(probe.AutoSFDetect(chips), TDS_OK);
  const StructCDP& t = probe.CodeDomain().channels;
  // Positions 0 (SF16 code 0), 1..3 inactive, 4..7 SF4, 8..9 inactive,
  // 10..11 SF8, 12..15 inactive.
  const int sf[] = {16, 16, 16, 16, 4, 16, 16, 8, 16, 16, 16, 16};
  // An inactive position is listed as SF16 with the position as its code. After the SF4 entry the
  // codes therefore jump from 1 to 8, and after the SF8 entry from 5 to 12.
  const int code[] = {0, 1, 2, 3, 1, 8, 9, 5, 12, 13, 14, 15};
  ASSERT_EQ(t.channelCount, 12);
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(t.spreadingFactor[c], sf[c]) << c;
    EXPECT_EQ(t.codeNumber[c], code[c]) << c;
    EXPECT_EQ(t.modulation[c], 4);
  }
  // Active channels are given as indices into the table, not as codes: entry 7 is the SF8 channel
  // whose code is 5.
  ASSERT_EQ(t.activeChannelCount, 3);
  EXPECT_EQ(t.activeChannels[0], 0);
  EXPECT_EQ(t.activeChannels[1], 4);
  EXPECT_EQ(t.activeChannels[2], 7);
  // Powers relative to the SF16 total: 16/SF x amplitude^2 over their sum.
  const double total = 1.0 * 1.0 * 4 + 0.25 * 2 + 0.09 * 1;
  // The total is 4 + 0.5 + 0.09 = 4.59, so the expected levels are about -0.6 dB for SF4, -9.6 dB
  // for SF8 and -17.1 dB for SF16.
  EXPECT_NEAR(10 * std::log10(t.relPower[4]), 10 * std::log10(4 / total), 0.1);
  EXPECT_NEAR(10 * std::log10(t.relPower[7]), 10 * std::log10(0.5 / total), 0.1);
  EXPECT_NEAR(10 * std::log10(t.relPower[0]), 10 * std::log10(0.09 / total), 0.1);
  EXPECT_EQ(t.symbolCount[4], 176);
  EXPECT_EQ(t.symbolCount[7], 88);
  // Table entry 7 is the second element of channels. The tolerance of 0.05 is several times the
  // noise rms of 0.01 that was added to the chips.
  EXPECT_NEAR(t.re[7][3], channels[1].symbols[3].real(), 0.05);
  EXPECT_NEAR(t.im[7][3], channels[1].symbols[3].imag(), 0.05);
}

TEST(TdscdmaCodeDomain, DetectionOfEdgeSignals) {
  std::mt19937 rng(3);
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  std::vector<Channel> single = {{1, 0, 1.0, {}}};
  VecCplx32 chips = Spread(single, rng, 0.01);
  probe.AutoSFDetect(chips);
  // This is a reference into the analysis, so the checks after the second detection below read the
  // new contents of the table.
  const StructCDP& t = probe.CodeDomain().channels;
  ASSERT_EQ(t.channelCount, 1);
  EXPECT_EQ(t.spreadingFactor[0], 1);
  EXPECT_EQ(t.codeNumber[0], 0);
  EXPECT_EQ(t.activeChannelCount, 1);

  // Every SF16 position under a threshold above 0 dB: 16 inactive SF16 channels.
  analysis.SetAnalysisThreshold(1.0f);
  // A channel's power relative to the total cannot exceed 0 dB, so no position passes a threshold
  // of 1 dB, not even with the strong SF1 signal still in the chips.
  probe.AutoSFDetect(chips);
  ASSERT_EQ(t.channelCount, 16);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(t.spreadingFactor[c], 16);
    EXPECT_EQ(t.codeNumber[c], c);
  }
  EXPECT_EQ(t.activeChannelCount, 0);
}

// One input of the channel walk and its expected outcome. positionSF must hold 16 entries, one per
// SF16 code position, because the walk receives only a pointer to them. tooLarge stands for a
// channel that would run past position 15, ambiguous for positions of one channel that name
// different spreading factors.
struct WalkCase {
  const char* name;
  std::vector<int> positionSF;
  std::vector<std::pair<int, int>> channels;  // {SF, code}
  bool tooLarge, ambiguous;
};

TEST(TdscdmaCodeDomain, ChannelWalkCases) {
  std::vector<std::pair<int, int>> sixteen;
  for (int p = 0; p < 16; ++p) sixteen.push_back({16, p});
  // This list has the same content as sixteen: position 0 is SF16 by itself, and each later
  // position falls back to SF16 because an SF1 channel starting there needs 16 positions. From
  // position 1 it would end at 16, one past the last.
  std::vector<std::pair<int, int>> afterFirst = {{16, 0}};
  for (int p = 1; p < 16; ++p) afterFirst.push_back({16, p});
  // With g = 16 / SF positions per channel, the code is the integer quotient p / g. The unaligned
  // SF4 channel at position 2 gets 2 / 4 = 0 and the walk resumes at 6. In the last case positions
  // 4 to 7 read 4, 4, 4, 16, so they become four SF16 channels, and the SF2 channel at 8 gets code
  // 8 / 8 = 1.
  const std::vector<WalkCase> cases = {
      {"all SF16", std::vector<int>(16, 16), sixteen, false, false},
      {"one SF1", std::vector<int>(16, 1), {{1, 0}}, false, false},
      {"SF4 not aligned takes p / g",
       {16, 16, 4, 4, 4, 4, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16},
       {{16, 0}, {16, 1}, {4, 0}, {16, 6}, {16, 7}, {16, 8}, {16, 9}, {16, 10}, {16, 11}, {16, 12}, {16, 13},
        {16, 14}, {16, 15}},
       false, false},
      {"SF1 at position 1 is too large",
       {16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       afterFirst,
       true, false},
      {"disagreeing positions become SF16, walk goes on",
       {8, 8, 16, 16, 4, 4, 4, 16, 2, 2, 2, 2, 2, 2, 2, 2},
       {{8, 0}, {16, 2}, {16, 3}, {16, 4}, {16, 5}, {16, 6}, {16, 7}, {2, 1}},
       false, true},
  };
  for (const WalkCase& wc : cases) {
    const tds::ChannelWalk walk = tds::WalkSpreadingFactors(wc.positionSF.data());
    // A wrong count must stop the test here, since the loop below indexes the expected list with
    // the walk's count.
    ASSERT_EQ(walk.count, int(wc.channels.size())) << wc.name;
    for (int c = 0; c < walk.count; ++c) {
      EXPECT_EQ(walk.spreadingFactor[c], wc.channels[c].first) << wc.name << " channel " << c;
      EXPECT_EQ(walk.codeNumber[c], wc.channels[c].second) << wc.name << " channel " << c;
    }
    EXPECT_EQ(walk.tooLarge, wc.tooLarge) << wc.name;
    EXPECT_EQ(walk.ambiguous, wc.ambiguous) << wc.name;
  }
}

// The SF4 entry at position 2 claims positions 2 to 5, but position 5 says SF16, so the whole
// group is forced to SF16. The mark stored for a forced position is its own number, and positions
// that were not forced read 0.
TEST(TdscdmaCodeDomain, ForcedPositionsAreMarked) {
  const int positions[] = {16, 16, 4, 4, 4, 16, 16, 16, 8, 8, 8, 8, 8, 8, 8, 8};
  const tds::ChannelWalk walk = tds::WalkSpreadingFactors(positions);
  // Positions 2..5 disagree and are forced; 8..15 form SF8 channels.
  EXPECT_EQ(walk.forcedSF16[2], 2);
  EXPECT_EQ(walk.forcedSF16[5], 5);
  EXPECT_EQ(walk.forcedSF16[6], 0);
  EXPECT_EQ(walk.forcedSF16[9], 0);
  // Positions 0 to 7 give eight SF16 channels and positions 8 to 15 give four SF8 channels, 12 in
  // total. Channel 8 starts at position 8, so its code is 8 / 2 = 4.
  EXPECT_EQ(walk.count, 12);
  EXPECT_EQ(walk.spreadingFactor[8], 8);
  EXPECT_EQ(walk.codeNumber[8], 4);
}

VecCplx32 Vec(std::initializer_list<C> values) {
  VecCplx32 v(int(values.size()));
  int k = 0;
  for (const C& x : values) v[k++] = {float(x.real()), float(x.imag())};
  return v;
}

// The magnitudes differ from the reference by +0.1, -0.2 and 0, so the mean square is 0.05 / 3 and
// the rms about 12.9 %. The second and third symbols are turned against their references on
// purpose: a phase difference must not count.
TEST(TdscdmaCodeDomain, MagnitudeErrorRmsAndPeak) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.SetTimeslot(2);
  probe.MagError(Vec({{1.1, 0}, {0, -0.8}, {1, 0}}), Vec({{1, 0}, {0, 1}, {0, -1}}));
  const SymbolQualityRecord& q = probe.CodeDomain().quality;
  EXPECT_NEAR(q.magErrorRms, 100 * std::sqrt(0.05 / 3), 1e-3);
  // The largest deviation is -0.2, yet the peak is reported as +20 %, so it is a magnitude without
  // sign.
  EXPECT_NEAR(q.magErrorPeak, 20.0, 1e-3);
  EXPECT_EQ(q.magErrorPeakIndex, 1);
  // The values must also reach the results under the timeslot chosen by SetTimeslot, index 2 here.
  EXPECT_EQ(analysis.GetResults()->magErrorRms[2], q.magErrorRms);
  EXPECT_EQ(analysis.GetResults()->magErrorPeak[2], q.magErrorPeak);
}

TEST(TdscdmaCodeDomain, PhaseErrorWrapsOnceIntoHalfOpenRange) {
  struct Case {
    C meas;
    double expectedDeg;
  };
  const Case cases[] = {
      {std::polar(1.0, 3.2), (3.2 - 2 * M_PI) * 180 / M_PI},  // -176.7 degrees
      {C(-1.0, -0.0), 180.0},                                 // exactly -pi becomes +pi
      {std::polar(1.0, -0.5), -0.5 * 180 / M_PI},
  };
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    probe.SetTimeslot(1);
    probe.PhaseError(Vec({c.meas, {1, 0}}), Vec({{1, 0}, {1, 0}}));
    const SymbolQualityRecord& q = probe.CodeDomain().quality;
    // The peak keeps the sign of the error, unlike the magnitude error's peak. The second symbol
    // has no error, so the rms over two symbols is the absolute error divided by sqrt(2).
    EXPECT_NEAR(q.phaseErrorPeak, c.expectedDeg, 1e-3);
    EXPECT_EQ(q.phaseErrorPeakIndex, 0);
    EXPECT_NEAR(q.phaseErrorRms, std::fabs(c.expectedDeg) / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(analysis.GetResults()->phaseErrorPeak[1], q.phaseErrorPeak);
  }
}

// 848 chips with the 704 data chips in the two data fields, midamble zero.
VecCplx32 TimeslotFromData(const VecCplx32& data) {
  VecCplx32 slot(848);
  for (int k = 0; k < 848; ++k) slot[k] = {0, 0};
  // The fields sit at chips 0 to 351 and 496 to 847. The 144 chips between them, 352 to 495, are
  // the midamble and stay zero.
  for (int k = 0; k < 352; ++k) {
    slot[k] = data[k];
    slot[496 + k] = data[352 + k];
  }
  return slot;
}

// The error signal lives in a single SF16 code, so its power must show up at that code and nowhere
// else. Code 5 lies inside the active SF8 channel, which makes it count for the peak code-domain
// error as well as for the peak over all codes.
TEST(TdscdmaCodeDomain, CodeDomainErrorOfOneErroneousCode) {
  std::mt19937 rng(5);
  std::vector<Channel> error = {{16, 5, 0.1, {}}};
  VecCplx32 data = Spread(error, rng);
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  // The same scrambling number is used to build the error chips below. With a different one the
  // error would not collapse into code 5 when Pcde despreads it.
  probe.SetScramblingCode(9);
  VecCplx32 scrambled;
  probe.Scramble(scrambled, data, 9, true);
  VecCplx32 err = TimeslotFromData(scrambled);

  // The table is filled by hand because no detection runs here. Pcde takes the reference power
  // from totalPower and the channels to consider from the active list.
  StructCDP& table = probe.CodeDomain().channels;
  table.totalPower = 2.0f;
  table.channelCount = 1;
  table.spreadingFactor[0] = 8;
  table.codeNumber[0] = 2;  // positions 4 and 5
  table.activeChannelCount = 1;
  table.activeChannels[0] = 0;
  probe.Pcde(err);
  const SymbolQualityRecord& q = probe.CodeDomain().quality;
  // The error power at SF16 is 0.1 squared = 0.01 with weight 1. Against the total of 2 this is
  // 0.005, or about -23 dB.
  const double expectedDb = 10 * std::log10(0.01 / 2.0);
  EXPECT_EQ(q.cdePeakCodeAll, 5);
  EXPECT_NEAR(q.cdePeakAllDb, expectedDb, 0.01);
  EXPECT_NEAR(q.errorRmsPerCode[5], 0.1, 1e-4);
  EXPECT_NEAR(q.cdeRelPerCode[5], 0.005, 1e-5);
  EXPECT_EQ(q.pcdeCode, 5);
  // The peak is named by its SF16 code, not by the SF8 code 2 of the channel that contains it.
  EXPECT_EQ(q.pcdeCodeNumber, 5);
  EXPECT_EQ(q.pcdeSpreadingFactor, 16);
  EXPECT_NEAR(q.pcdeDb, expectedDb, 0.01);

  // Without an active channel the peak code-domain error stays not measured.
  probe.ResetCodeDomain();
  // The reset removes the active channel and the earlier results. The total power is set again
  // because the errors are still expressed relative to it. The peak over all codes does not depend
  // on the active list and is found as before.
  probe.CodeDomain().channels.totalPower = 2.0f;
  probe.Pcde(err);
  EXPECT_EQ(q.cdePeakCodeAll, 5);
  EXPECT_EQ(q.pcdeCode, -1000);
  EXPECT_EQ(q.pcdeDb, -1000.0f);
}

// Scalar measures reset to -1000, the mark for not measured, whereas the arrays per code and per
// symbol reset to zero. The indices 15 and 703 check the last element of the bit table.
TEST(TdscdmaCodeDomain, QualityRecordResetValues) {
  SymbolQualityRecord q;
  q.Reset();
  EXPECT_EQ(q.evmRms, -1000.0f);
  EXPECT_EQ(q.cdePeakCodeAll, -1000);
  EXPECT_EQ(q.phaseErrorPeakIndex, -1000);
  EXPECT_EQ(q.errorRmsPerCode[3], 0.0f);
  EXPECT_EQ(q.symbolBits[15][703], 0);
}

}  // namespace

namespace {

// A channel table of an SF4 channel (code 1) and an SF16 channel (code 0)
// active, the rest inactive, as the detection leaves it.
void FillTable(StructCDP& t) {
  // The 13 entries cover the 16 positions once. Entries 0 to 3 are codes 0 to 3, entry 4 spans
  // positions 4 to 7, and from there the code is the entry plus 3, so entry 12 is code 15.
  t.Clear();
  const int sf[] = {16, 16, 16, 16, 4, 16, 16, 16, 16, 16, 16, 16, 16};
  for (int c = 0; c < 13; ++c) {
    t.spreadingFactor[c] = sf[c];
    t.codeNumber[c] = sf[c] == 4 ? 1 : (c < 4 ? c : c + 3);
    t.relPower[c] = c == 4 ? 0.5f : (c == 0 ? 0.25f : 0.001f);
    t.symbolCount[c] = kDataChips / sf[c];
    for (int j = 0; j < t.symbolCount[c]; ++j) {
      // The symbols encode their origin: the real part is the entry plus 1 and the imaginary part
      // is minus the symbol index. A test can tell from a copied value which channel and symbol it
      // came from.
      t.re[c][j] = float(c + 1);
      t.im[c][j] = -float(j);
    }
  }
  t.channelCount = 13;
  t.totalPower = 10.0f;
  t.activeChannelCount = 2;
  t.activeChannels[0] = 0;
  t.activeChannels[1] = 4;
}

}  // namespace

// The results list the active channels first and the inactive ones after them, so the order
// differs from the table: table entry 4 becomes result entry 1, and table entry 1 becomes result
// entry 2.
TEST(TdscdmaCodeDomain, ChannelTableGoesToTheResults) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.SetTimeslot(3);
  FillTable(probe.CodeDomain().channels);
  probe.CreateResultsCDP();
  const TDSCDMA_Results& r = *analysis.GetResults();
  EXPECT_EQ(r.activeChannelCount[3], 2);
  EXPECT_EQ(r.channelCount[3], 13);
  EXPECT_EQ(r.channelSpreadingFactor[3][1], 4);
  EXPECT_EQ(r.channelCode[3][1], 4);  // first SF16 position of SF4 code 1
  EXPECT_EQ(r.channelActive[3][1], 1);
  EXPECT_NEAR(r.channelPowerDb[3][1], 10 * std::log10(0.5), 1e-4);
  // The level of a channel is repeated at each SF16 position it covers, not divided among them.
  for (int p = 4; p < 8; ++p) EXPECT_NEAR(r.codePowerDb[3][p], 10 * std::log10(0.5), 1e-4);
  EXPECT_NEAR(r.totalPowerDb, 10.0, 1e-4);
  // Inactive channels follow, one position each.
  EXPECT_EQ(r.channelActive[3][2], 0);
  EXPECT_EQ(r.channelCode[3][2], 1);
  EXPECT_EQ(r.channelCode[3][12], 15);
  EXPECT_NEAR(r.codePowerDb[3][15], -30.0, 1e-3);
}

// Without a completed demodulation the call must return its error and leave the results untouched.
// Afterwards the single channel table serves all ten slots checked here.
TEST(TdscdmaCodeDomain, RunMeasurementsListsEverySlotFromTheChannelTable) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  FillTable(probe.CodeDomain().channels);
  EXPECT_EQ(probe.RunMeasurements(), TDS_ERR_DEMOD_NOT_COMPLETED);
  EXPECT_EQ(analysis.GetResults()->channelCount[0], 0);

  // These levels differ from the 0.001 that FillTable gives to inactive channels, so the checks
  // show which source is used for free positions. Code 8 gets 0.09, about -10.5 dB.
  for (int k = 0; k < 16; ++k) probe.CodeDomain().sf16.relPower[k] = 0.01f * float(k + 1);
  probe.SetDemodCompleted(true);
  ASSERT_EQ(probe.RunMeasurements(), TDS_OK);
  const TDSCDMA_Results& r = *analysis.GetResults();
  for (int s = 0; s < 10; ++s) {
    // The two active channels (SF16 code 0, SF4 code 1 over positions 4..7),
    // then the 11 free positions as SF16 entries at their SF16 levels.
    EXPECT_EQ(r.activeChannelCount[s], 2);
    EXPECT_EQ(r.channelCount[s], 13);
    EXPECT_EQ(r.channelSpreadingFactor[s][1], 4);
    EXPECT_EQ(r.channelCode[s][1], 4);
    for (int p = 4; p < 8; ++p) EXPECT_NEAR(r.codePowerDb[s][p], 10 * std::log10(0.5), 1e-4);
    const int freeCodes[] = {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int e = 2; e < 13; ++e) {
      const int k = freeCodes[e - 2];
      EXPECT_EQ(r.channelCode[s][e], k);
      EXPECT_EQ(r.channelSpreadingFactor[s][e], 16);
      EXPECT_EQ(r.channelActive[s][e], 0);
      EXPECT_NEAR(r.channelPowerDb[s][e], 10 * std::log10(0.01 * (k + 1)), 1e-4);
      EXPECT_NEAR(r.codePowerDb[s][k], r.channelPowerDb[s][e], 1e-6);
    }
  }
}

// The call reports its status without searching, and the midamble code detected earlier must
// survive it.
TEST(TdscdmaCodeDomain, SearchOverEveryBasicMidambleIsNotProvided) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 source(3000);
  source.SetZero();
  const int code = analysis.autoP.detectedMidambleCode;
  EXPECT_EQ(probe.Search4BMC(source), TDS_ERR_MEMORY);
  EXPECT_EQ(analysis.autoP.detectedMidambleCode, code);
}

namespace {

// The commands the analysis's plot link sends while the test runs, through
// the scripted engine that writes them down.
class RecordedPlots {
 public:
  // The process number in the name keeps test processes running in parallel from writing to the
  // same log. A log left behind is deleted first, since the plot test counts commands. The object
  // must exist before the plot link is opened, because the engine is chosen through these
  // environment variables.
  RecordedPlots() : m_log(std::filesystem::temp_directory_path() / ("tds_plots_" + std::to_string(getpid()))) {
    std::filesystem::remove(m_log);
    setenv("TAVIK_MATLAB", "octave", 1);
    setenv("TAVIK_OCTAVE", RECORDING_ENGINE, 1);
    setenv("TAVIK_ENGINE_LOG", m_log.c_str(), 1);
  }
  ~RecordedPlots() {
    unsetenv("TAVIK_MATLAB");
    unsetenv("TAVIK_OCTAVE");
    unsetenv("TAVIK_ENGINE_LOG");
    std::filesystem::remove(m_log);
  }
  // Returns one string per line of the log. If nothing was sent and the file does not exist, the
  // list is empty, with no error.
  std::vector<std::string> Commands() const {
    std::ifstream in(m_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path m_log;
};

// Compares whole lines, so "figure" does not match "figure(65)".
bool Has(const std::vector<std::string>& commands, const std::string& command) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace

TEST(TdscdmaCodeDomain, CodeDomainPlotDrawsEveryPositionInItsSpreadingFactorsColour) {
  RecordedPlots plots;
  for (const bool plot : {false, true}) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    // Bit 8 of the debug mask switches the code-domain plot on. The pass with the mask at 0 makes
    // the same calls and must add nothing to the log.
    analysis.SetDebug(plot ? 1 << 8 : 0);
    analysis.ModuleAllocate();
    StructCDP& t = probe.CodeDomain().channels;
    FillTable(t);
    // The second argument is the floor from which the bars are drawn. The first call names figure
    // 65; the second passes -1 and gets a new figure without a number. Both forms are looked for
    // below.
    probe.PlotCDP(t, -60, 65);
    probe.PlotCDP(t, -40, -1);
    analysis.ModuleDeallocate();
  }
  const std::vector<std::string> c = plots.Commands();
  ASSERT_TRUE(Has(c, "figure(65)")) << c.size();
  EXPECT_TRUE(Has(c, "figure"));
  EXPECT_TRUE(Has(c, "hold on"));
  // SF16 code 0 at -6.02 dB in blue, SF4 code 1 over positions 4..7 at
  // -3.01 dB in red, SF16 code 15 (last entry) at -30 dB.
  EXPECT_TRUE(Has(c, "plot([0 0],[-60 -6.0206], 'b', 'LineWidth' , 24);"));
  for (int x = 4; x < 8; ++x) {
    const std::string position = std::to_string(x) + " " + std::to_string(x);
    EXPECT_TRUE(Has(c, "plot([" + position + "],[-60 -3.0103], 'r', 'LineWidth' , 24);")) << x;
  }
  // The floor of -40 identifies this bar as drawn by the second call.
  EXPECT_TRUE(Has(c, "plot([15 15],[-40 -30.0000], 'b', 'LineWidth' , 24);"));
  // The double backslash keeps the line break as the two characters the engine's sprintf
  // interprets, so the command stays on one line of the log.
  EXPECT_TRUE(Has(c, "xLabz = sprintf('OVSF Code Number\\nBlue: SF=16, Green: SF=8, Red: SF=4, Yellow: SF=2, "
                     "Magenta: SF=1');"));
  EXPECT_TRUE(Has(c, "ylabel('CDP (dB)')"));
  EXPECT_TRUE(Has(c, "hold off"));
  // Only the run with plots on drew: each plot command once per call.
  EXPECT_EQ(std::count(c.begin(), c.end(), "hold off"), 2);
}

TEST(TdscdmaCodeDomain, StoreResultsListsSymbolsAndFillsTheRest) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.SetTimeslot(2);
  FillTable(probe.CodeDomain().channels);
  SymbolQualityRecord& q = probe.CodeDomain().quality;
  // The quality arrays are indexed by active position, not by table entry: index 1 belongs to
  // table entry 4, the SF4 channel.
  q.channelAmplitude[0] = 2.0f;
  q.channelAmplitude[1] = 4.0f;
  q.symbolEvm[1][5] = 3.5f;
  q.cdeRelPerCode[7] = 0.01f;
  q.evmRms = 1.25f;
  q.pcdeCode = 7;
  ASSERT_EQ(probe.StoreResults(), TDS_OK);
  const TDSCDMA_Results& r = *analysis.GetResults();
  EXPECT_EQ(r.symbolStart[2][0], 0);
  EXPECT_EQ(r.symbolCount[2][0], 44);
  // Symbols of the active channels are stored one after another. The 44 symbols of the SF16
  // channel come first, so the SF4 channel starts at 44 and ends at 219.
  EXPECT_EQ(r.symbolStart[2][1], 44);
  EXPECT_EQ(r.symbolCount[2][1], 176);
  EXPECT_EQ(r.symbolI[2][44 + 5], 5.0f);  // channel 4's despread symbol
  EXPECT_EQ(r.symbolQ[2][44 + 5], -5.0f);
  // The normalised value is the symbol divided by the channel amplitude, here 5 / 4.
  EXPECT_NEAR(r.symbolINorm[2][44 + 5], 5.0 / 4.0, 1e-6);
  EXPECT_EQ(r.symbolEvm[2][44 + 5], 3.5f);
  // 220 symbols listed; blocks of 44 fill the rest to 704.
  EXPECT_EQ(r.symbolStart[2][2], 220);
  EXPECT_EQ(r.symbolCount[2][2], 44);
  // The remaining 484 places are 11 blocks of 44, one for each free SF16 position. They hold
  // placeholders: 100 % error and a tiny symbol value instead of zero.
  EXPECT_EQ(r.symbolEvm[2][703], 100.0f);
  EXPECT_EQ(r.symbolI[2][703], 1e-20f);
  EXPECT_NEAR(r.codeDomainErrorDb[2][7], -20.0, 1e-4);
  // A relative error of exactly 0 comes out as -200 dB, so the logarithm never yields minus
  // infinity.
  EXPECT_NEAR(r.codeDomainErrorDb[2][0], -200.0, 1e-3);
  EXPECT_EQ(r.evmRms[2], 1.25f);
  EXPECT_EQ(r.pcdeCode[2], 7);
  // No midamble measurement was made, so the mark for not measured is passed on unchanged.
  EXPECT_EQ(r.midambleEvmRms[2], -1000.0f);
}

namespace {

// Descrambled data chips of the channels with a little noise, their
// 848-chip timeslot (scrambled data fields around a midamble), and an
// analysis whose channel table holds them.
struct ReferenceFixture {
  static constexpr int kScrambling = 6;
  std::mt19937 rng{21};
  std::vector<Channel> channels;
  // The analysis must be declared before the probe, because members are built in declaration order
  // and the probe is constructed from it.
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe{analysis};
  VecCplx32 data, slot;

  explicit ReferenceFixture(std::vector<Channel> chosen = {{8, 3, 1.0, {}}, {16, 12, 0.5, {}}}, double sigma = 1e-3)
      : channels(std::move(chosen)) {
    // The order of steps matters. The symbols are drawn first, the midamble must be filled before
    // Timeslot copies it, and the detection comes last to leave the channel table ready for the
    // reference.
    data = Spread(channels, rng, sigma);
    probe.SetScramblingCode(kScrambling);
    analysis.SetPhaseReference(TDS_REF_MIDAMBLE);
    VecCplx32& mid = *probe.Auto().midambleReference;
    mid.Resize(144);
    // The real part cycles through -1, 0 and 1 with a constant imaginary part, giving a mean power
    // of 2/3 + 1/4.
    for (int k = 0; k < 144; ++k) mid[k] = {float(k % 3) - 1.0f, 0.5f};
    slot = Timeslot(data);
    probe.AutoSFDetect(data);
  }

  // The 848-chip timeslot of descrambled data chips around the midamble.
  VecCplx32 Timeslot(const VecCplx32& chips) {
    VecCplx32 scrambled;
    probe.Scramble(scrambled, chips, kScrambling, true);
    VecCplx32 s = TimeslotFromData(scrambled);
    for (int k = 0; k < 144; ++k) s[352 + k] = (*probe.Auto().midambleReference)[k];
    return s;
  }
};

}  // namespace

TEST(TdscdmaCodeDomain, ReferenceOfACleanTimeslotIsTheTimeslot) {
  ReferenceFixture f;
  ASSERT_EQ(f.probe.CodeDomain().channels.activeChannelCount, 2);
  VecCplx32 ref(848);
  // Rows are active positions and columns are symbols. 16 x 704 covers both extremes: 16 channels
  // at SF16 and 704 symbols at SF1.
  MatReal32 iRef(16, 704), qRef(16, 704);
  ASSERT_EQ(f.probe.ConstructReference(ref, iRef, qRef, f.slot), TDS_OK);
  for (int k = 0; k < 848; ++k) {
    EXPECT_NEAR(ref[k].re, f.slot[k].re, 0.01) << k;
    EXPECT_NEAR(ref[k].im, f.slot[k].im, 0.01) << k;
  }
  const SymbolQualityRecord& q = f.probe.CodeDomain().quality;
  // Active position 0 is the SF8 channel: amplitude 1, ideal symbols its own.
  EXPECT_NEAR(q.channelAmplitude[0], 1.0, 0.01);
  EXPECT_NEAR(q.channelAmplitude[1], 0.5, 0.01);
  EXPECT_NEAR(iRef[0][7], f.channels[0].symbols[7].real(), 0.01);
  EXPECT_NEAR(qRef[1][9], f.channels[1].symbols[9].imag(), 0.01);
}

TEST(TdscdmaCodeDomain, ReferenceRefusesAModulationOtherThanQpsk) {
  ReferenceFixture f;
  // Modulation is stored per table entry, so the active position has to be translated first. The
  // value 8 selects the 8PSK branch, which ends with its own status.
  f.probe.CodeDomain().channels.modulation[f.probe.CodeDomain().channels.activeChannels[0]] = 8;
  VecCplx32 ref(848);
  MatReal32 iRef(16, 704), qRef(16, 704);
  EXPECT_EQ(f.probe.ConstructReference(ref, iRef, qRef, f.slot), TDS_ERR_8PSK_SLICER_NOT_IMPLEMENTED);
}

TEST(TdscdmaCodeDomain, PerSymbolErrorsOfAScaledTimeslot) {
  ReferenceFixture f;
  VecCplx32 ref(848);
  MatReal32 iRef(16, 704), qRef(16, 704);
  ASSERT_EQ(f.probe.ConstructReference(ref, iRef, qRef, f.slot), TDS_OK);
  // Every chip 10 % larger and turned by 10 degrees: every symbol has a
  // magnitude error of 10 % and a phase error of 10 degrees.
  const std::complex<float> turn = std::polar(1.1f, float(10 * M_PI / 180));
  VecCplx32 meas(848);
  for (int k = 0; k < 848; ++k) {
    const std::complex<float> x = std::complex<float>(f.slot[k].re, f.slot[k].im) * turn;
    meas[k] = {x.real(), x.imag()};
  }
  f.probe.EvmVsSymbol(meas, iRef, qRef);
  const SymbolQualityRecord& q = f.probe.CodeDomain().quality;
  // Despreading is linear, so a factor common to the chips acts on each symbol alike. The error
  // vector is |1.1 at 10 degrees - 1|, about 20.8 %, larger than either error alone.
  const double evm = 100 * std::abs(turn - 1.0f);
  for (int p = 0; p < 2; ++p)
    for (int s : {0, 5, 43}) {
      EXPECT_NEAR(q.symbolMagError[p][s], 10.0, 0.5);
      EXPECT_NEAR(q.symbolPhaseError[p][s], 10.0, 0.5);
      EXPECT_NEAR(q.symbolEvm[p][s], evm, 0.5);
    }
  // The unchanged timeslot overwrites the earlier values in the same record, and the error falls
  // back to the small noise of the fixture.
  f.probe.EvmVsSymbol(f.slot, iRef, qRef);
  EXPECT_LT(q.symbolEvm[0][0], 1.0);
}

namespace {

VecCplx32 RandomChips(int n, std::mt19937& rng) {
  std::normal_distribution<float> g;
  VecCplx32 v(n);
  for (int k = 0; k < n; ++k) v[k] = {g(rng), g(rng)};
  return v;
}

}  // namespace

TEST(TdscdmaCodeDomain, GridSearchesRecoverPhaseAndFrequencyWithinOneFineStep) {
  struct Case {
    bool frequency;
    float value, fineStep;  // radians or Hz; the second-pass step
  };
  // A tenth of a degree in radians, the step of the second pass of the phase search.
  const float fineDegree = float(M_PI / 180 / 10);
  const Case cases[] = {
      {false, 0.0437f, fineDegree}, {false, -0.0712f, fineDegree}, {true, 37.3f, 12.0f / 20}, {true, -81.9f, 12.0f / 20}};
  std::mt19937 rng(2);
  const VecCplx32 ref = RandomChips(848, rng);
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    // The frequency search shifts by x and turns by -pi x / 1440: undo both.
    VecCplx32 meas = ref, sig, err;
    // The measured chips get the opposite of the correction the search should find. For 37.3 Hz
    // the chips are shifted by -37.3 Hz and turned by pi x 37.3 / 1440, about 0.081 rad.
    if (c.frequency)
      probe.ShiftFreq(meas, -c.value, 1.28e6f, float(M_PI * c.value / 1440));
    else
      probe.ShiftFreq(meas, 0.0f, 1.28e6f, -c.value);
    float evm = 0, best = 0;
    const tdsErr status = c.frequency ? probe.SearchFreq(evm, best, sig, err, meas, ref)
                                      : probe.SearchPhase(evm, best, sig, err, meas, ref);
    ASSERT_EQ(status, TDS_OK);
    EXPECT_NEAR(best, c.value, c.fineStep) << c.value;
    EXPECT_EQ(sig.GetSize(), 848);
    // The error is the corrected signal minus the reference. The code gain search uses the other
    // signal here: measured chips minus the refined reference.
    EXPECT_NEAR(err[10].re, sig[10].re - ref[10].re, 1e-6);
    if (!c.frequency) {
      // A remaining phase error of one fine step leaves an error vector of 2 sin(step / 2)
      // relative to the reference, the chord of that angle.
      EXPECT_LT(evm, 2 * std::sin(c.fineStep / 2));
    }
  }
}

TEST(TdscdmaCodeDomain, UnknownSearchTypeEndsWithItsStatus) {
  std::mt19937 rng(1);
  const VecCplx32 ref = RandomChips(848, rng);
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  // Type 0 is not a known search. Passes, steps and step size are set to usable values so that the
  // type alone ends the call, before any output is written.
  probe.Loop().type = 0;
  probe.Loop().passes = 2;
  probe.Loop().steps = 3;
  probe.Loop().step = 0.1f;
  VecCplx32 sig, err;
  float evm = 0, best = 0;
  EXPECT_EQ(probe.SearchLoops(evm, best, sig, err, ref, ref), TDS_ERR_UNSUPPORTED_OPTIMIZATION_TYPE);
  EXPECT_EQ(sig.GetSize(), 0);
}

namespace {

// The channel table of the channels, every one active, with their true
// symbols and the despreading's weighted powers.
void TableOfTheChannels(const std::vector<Channel>& channels, StructCDP& t) {
  // The channels must already have their symbols, as Spread leaves them. Using the sent symbols
  // instead of a detection keeps despreading errors out of the reference.
  t.Clear();
  t.channelCount = t.activeChannelCount = int(channels.size());
  double total = 0;
  for (int c = 0; c < t.channelCount; ++c) {
    const Channel& ch = channels[c];
    t.spreadingFactor[c] = ch.sf;
    t.codeNumber[c] = ch.code;
    t.activeChannels[c] = c;
    t.modulation[c] = 4;
    t.symbolCount[c] = int(ch.symbols.size());
    for (int j = 0; j < t.symbolCount[c]; ++j) {
      t.re[c][j] = float(ch.symbols[j].real());
      t.im[c][j] = float(ch.symbols[j].imag());
    }
    t.absPower[c] = float(16.0 / ch.sf * ch.amplitude * ch.amplitude);
    total += t.absPower[c];
  }
  t.totalPower = float(total);
  // The shares need the finished total, hence a second loop. At least one channel must have a
  // nonzero amplitude.
  for (int c = 0; c < t.channelCount; ++c) t.relPower[c] = t.absPower[c] / t.totalPower;
}

}  // namespace

TEST(TdscdmaCodeDomain, CodeGainSearchRefinesTheAmplitudeOfAChannel) {
  // SF16 code 2 has the multiplier 1: the search's perturbation, spread
  // without the multiplier, changes exactly that channel's amplitude. Its
  // chips are 0.25 in magnitude; one gain step (1e-5) moves them by 2.5e-6.
  struct Case {
    double scale;      // of the first channel's symbols in the measured slot
    double tolerance;  // of the refined reference against the measured slot
    bool atLimit;
  };
  // The first case lies 4 gain steps below the reference, moving chips by 1e-5, and must be
  // recovered to about one step of 2.5e-6. The last case needs 1e-4, the edge of the search range.
  // An amplitude above the reference corresponds to a negative search value, so the lower limit is
  // the one reported.
  for (const Case c : {Case{1.0 - 4e-5, 3e-6, false}, Case{1.0, 1e-7, false}, Case{1.0 + 1e-4, 1e-7, true}}) {
    // Noise is turned off because even 1e-3 would hide gain steps of 1e-5.
    ReferenceFixture f({{16, 2, 1.0, {}}, {8, 5, 0.7, {}}}, 0.0);
    TableOfTheChannels(f.channels, f.probe.CodeDomain().channels);
    VecCplx32 ref(848);
    MatReal32 iRef(16, 704), qRef(16, 704);
    ASSERT_EQ(f.probe.ConstructReference(ref, iRef, qRef, f.slot), TDS_OK);
    // The copy already holds its symbols, so Spread reuses them and the measured slot differs from
    // the reference solely by the scale of the first channel.
    std::vector<Channel> measured = f.channels;
    for (C& x : measured[0].symbols) x *= c.scale;
    const VecCplx32 meas = f.Timeslot(Spread(measured, f.rng));

    f.analysis.SetDebug(1 << 10);
    VecCplx32 bestRef, err;
    float evm = 0;
    // The search reports reaching a limit on standard output, so the capture has to surround the
    // call.
    testing::internal::CaptureStdout();
    ASSERT_EQ(f.probe.SearchCodeGain(evm, bestRef, err, meas, ref), TDS_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    double worst = 0;
    for (int k = 0; k < 848; ++k) {
      worst = std::max({worst, double(std::fabs(bestRef[k].re - meas[k].re)), double(std::fabs(bestRef[k].im - meas[k].im))});
      EXPECT_NEAR(err[k].re, meas[k].re - bestRef[k].re, 1e-7);
    }
    EXPECT_LT(worst, c.tolerance) << c.scale;
    EXPECT_EQ(out.find("Lower limit of -0.0001, code gain optimization") != std::string::npos, c.atLimit) << out;
  }
}

TEST(TdscdmaCodeDomain, TimingSearchResamplesAtTheBestOffsetWithinATenthOfASample) {
  // A smooth window (three samples a chip, a chip early) and the chips that
  // lie `shift` samples after the chip instants.
  const auto signal = [](double t) {
    return C(std::cos(0.21 * t) + 0.5 * std::sin(0.05 * t + 1), 0.8 * std::sin(0.13 * t) - 0.3 * std::cos(0.31 * t));
  };
  struct Case {
    double shift, found;
    const char* trace;
  };
  // The search covers 0.1 sample to either side. Shifts of 0.04 and -0.07 are found as they are;
  // 0.3 and -0.25 end at the nearest limit and are reported as such.
  for (const Case c : {Case{0.04, 0.04, nullptr}, Case{-0.07, -0.07, nullptr}, Case{0.3, 0.1, "Upper limit of 0.1000"},
                       Case{-0.25, -0.1, "Lower limit of -0.1000"}}) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    probe.SetSamplesPerChip(3);
    analysis.SetDebug(1 << 10);
    VecCplx32 window(866 * 3), ref(848);
    for (int i = 0; i < window.GetSize(); ++i) window[i] = {float(signal(i).real()), float(signal(i).imag())};
    for (int k = 0; k < 848; ++k) {
      // The window starts a chip early, so chip k lies at sample 3 x (k + 1): chip 0 at sample 3.
      const C x = signal(3.0 * (k + 1) + c.shift);
      ref[k] = {float(x.real()), float(x.imag())};
    }
    VecCplx32 sig, err;
    float evm = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(probe.SearchTiming(evm, sig, err, window, ref), TDS_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(sig.GetSize(), 848);
    for (int k : {0, 400, 847}) {
      // The output is compared with the signal at the offset found, not at the true shift, so the
      // clipped cases also check the resampling.
      const C x = signal(3.0 * (k + 1) + c.found);
      EXPECT_NEAR(sig[k].re, x.real(), 1e-3) << c.shift << " " << k;
      EXPECT_NEAR(sig[k].im, x.imag(), 1e-3) << c.shift << " " << k;
      EXPECT_NEAR(err[k].re, sig[k].re - ref[k].re, 1e-6);
    }
    if (c.trace)
      EXPECT_NE(out.find(c.trace), std::string::npos) << out;
    else
      EXPECT_EQ(out, "");
  }
}

namespace {

// The fixture's timeslot with noise of rms sigma and an offset added, as the
// 864-chip slot and the 3-samples-a-chip window that starts a chip early.
void NoisySlotAndWindow(ReferenceFixture& f, double sigma, Cplx32 offset, VecCplx32& slot, VecCplx32& window) {
  // Sigma must be above 0 here, as no small addend protects the distribution. The draws advance
  // the fixture's generator.
  std::normal_distribution<float> g(0.0f, float(sigma / std::sqrt(2.0)));
  slot.Resize(864);
  for (int k = 0; k < 864; ++k) {
    // The last 16 of the 864 chips carry no signal, just the offset and the noise.
    const Cplx32 x = k < 848 ? f.slot[k] : Cplx32{0, 0};
    slot[k] = {x.re + offset.re + g(f.rng), x.im + offset.im + g(f.rng)};
  }
  window.Resize(866 * 3);
  // Each chip is held for three samples. Chip 0 occupies samples 3 to 5, and the extra chip at
  // either end of the window is zero.
  for (int i = 0; i < 866; ++i)
    for (int r = 0; r < 3; ++r) window[3 * i + r] = i >= 1 && i <= 864 ? slot[i - 1] : Cplx32{0, 0};
}

double Rms(const VecCplx32& v, int n) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += double(v[k].re) * v[k].re + double(v[k].im) * v[k].im;
  return std::sqrt(sum / n);
}

}  // namespace

// With noise at 2 % of the slot's rms, the EVM should be about 2 % and rho about 1 / 1.0004 =
// 0.9996.
TEST(TdscdmaCodeDomain, EvmOfANoisyTimeslotFollowsItsSnr) {
  ReferenceFixture f;
  f.probe.SetTimeslot(2);
  f.analysis.SetFlagIncludeIQOffsetInEVM(1);
  const double sigma = 0.02 * Rms(f.slot, 848);
  VecCplx32 slot, window;
  NoisySlotAndWindow(f, sigma, {0, 0}, slot, window);
  f.probe.ComputeEvm(slot, window);
  const SymbolQualityRecord& q = f.probe.CodeDomain().quality;
  EXPECT_NEAR(q.evmRms, 2.0, 0.2);
  EXPECT_NEAR(q.rho, 1 / (1 + 0.02 * 0.02), 1e-3);
  EXPECT_NEAR(q.phaseCorrection, 0.0, 0.01);
  const TDSCDMA_Results& r = *f.analysis.GetResults();
  EXPECT_GT(r.evmPeak[2], q.evmRms);
  EXPECT_NE(r.magErrorRms[2], -1000.0f);
  VecCplx32 midamble(144);
  for (int k = 0; k < 144; ++k) midamble[k] = f.slot[352 + k];
  // The midamble is measured against its own rms. The slot's rms is about 0.52 and the midamble's
  // about 0.96, so the same noise gives roughly 1.1 % here.
  EXPECT_NEAR(q.midambleEvmRms, 100 * sigma / Rms(midamble, 144), 0.15);
  EXPECT_EQ(f.probe.CodeDomain().channels.activeChannelCount, 2);
}

TEST(TdscdmaCodeDomain, DcOffsetIsReadAsIqOffset) {
  for (const int includeOffset : {1, 0}) {
    ReferenceFixture f;
    f.probe.SetTimeslot(4);
    f.analysis.SetFlagIncludeIQOffsetInEVM(includeOffset);
    // -30 dB is a ratio of about 0.0316 to the signal's rms. The parts 0.6 and 0.8 below form a
    // vector of length 1, so the offset's magnitude is exactly dc.
    const float dc = float(Rms(f.slot, 848) * std::pow(10.0, -30.0 / 20));
    VecCplx32 slot, window;
    NoisySlotAndWindow(f, 1e-4, {dc * 0.6f, dc * 0.8f}, slot, window);
    f.probe.ComputeEvm(slot, window);
    const TDSCDMA_Results& r = *f.analysis.GetResults();
    EXPECT_NEAR(r.iqOffsetDb[4], -30.0, 0.5) << includeOffset;
    // Removed before the second pass: the EVM no longer holds the offset.
    const double expected = includeOffset ? 100 * std::pow(10.0, -30.0 / 20) : 0.0;
    EXPECT_NEAR(f.probe.CodeDomain().quality.evmRms, expected, 0.6) << includeOffset;
  }
}
