// Despreading of the data chips of a timeslot with every code of a
// spreading factor, the per-position spreading-factor detection that builds
// the channel table, and the code-domain power plot.

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_ChannelWalk.h"
#include "TDSCDMA_CodeTables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Sorrel {

namespace {

using tds::kDataChips;
using tds::kMaxSpreadingFactor;
// Turns the data chips of a timeslot into a table of code channels. computeCDP is the basic step:
// it despreads the chips with every code of one spreading factor and measures the powers.
// AutoSFDetect runs it for each factor, scores how close the symbols lie to the axes, picks a
// factor for each of the 16 positions and lets WalkSpreadingFactors merge the positions into
// channels. It then despreads once more per channel to fill the table that plotCDP can draw. All
// these passes share one scratch record, so whatever must outlive the next computeCDP call is
// copied out first.
constexpr int kSpreadingFactors[] = {1, 2, 4, 8, 16};
constexpr int kFactorCount = 5;

// A ratio of 0 gives minus infinity, which compares below any finite threshold.
float Db(float ratio) { return 10.0f * std::log10(ratio); }

// Smallest (larger / smaller)^2 of |re| and |im| over the code's symbols: a
// high score means every symbol lies on an axis, as QPSK symbols of a
// correctly despread code do.
float AxisScore(const StructCDP& cdp, int code) {
  float score = 1e10f;
  for (int j = 0; j < cdp.symbolCount[code]; ++j) {
    const float a = std::fabs(cdp.re[code][j]), b = std::fabs(cdp.im[code][j]);
    const float larger = a >= b ? a : b, smaller = a >= b ? b : a;
    // The fixed value avoids a division by zero for a symbol exactly on an axis. Symbols (1, 0.1)
    // and (0.8, 0.6) give ratios of 100 and about 1.78, so the code scores 1.78: one symbol off
    // the axes is enough to lower it.
    const float ratio = smaller == 0.0f ? 1000000.0f : (larger / smaller) * (larger / smaller);
    if (ratio < score) score = ratio;
  }
  return score;
}

char SpreadingFactorColour(int sf) {
  switch (sf) {
    case 1: return 'm';
    case 2: return 'y';
    case 4: return 'r';
    case 8: return 'g';
    default: return 'b';
  }
}

}  // namespace

namespace tds {

// Starts at position 0, takes the factor found there and checks that all positions it spans agree.
// If they do, the span becomes one channel; if not, each position becomes its own SF16 channel.
// Factors 8, 8 at positions 0 and 1 give code 0 of SF8, while 8, 16 give SF16 codes 0 and 1. Each
// channel uses up at least one position, so count cannot pass 16.
ChannelWalk WalkSpreadingFactors(const int positionSF[kCodes]) {
  ChannelWalk walk;
  auto forceRange = [&walk](int first, int end) {
    for (int q = first; q < end; ++q) {
      walk.spreadingFactor[walk.count] = kMaxSpreadingFactor;
      walk.codeNumber[walk.count++] = q;
      // Indexed by position, unlike the two arrays above, which are indexed by channel.
      walk.forcedSF16[q] = q;
    }
  };
  for (int p = 0; p < kMaxSpreadingFactor;) {
    const int Q = positionSF[p], span = kMaxSpreadingFactor / Q, next = p + span;
    // Factor 2 at position 12 would span 12 to 19, so positions 12 to 15 are forced to SF16 and
    // the walk ends.
    if (next > kMaxSpreadingFactor) {
      walk.tooLarge = true;
      forceRange(p, kMaxSpreadingFactor);
      break;
    }
    bool same = true;
    for (int q = p; q < next; ++q) same = same && positionSF[q] == Q;
    if (same) {
      walk.spreadingFactor[walk.count] = Q;
      walk.codeNumber[walk.count++] = p / span;
    } else {
      walk.ambiguous = true;
      forceRange(p, next);
    }
    p = next;
  }
  return walk;
}

}  // namespace tds

// Clearing by bytes is valid only while the struct holds plain data; a member with a constructor
// would break it. The same holds for Reset below.
void StructCDP::Clear() { std::memset(this, 0, sizeof *this); }

void SymbolQualityRecord::Reset() {
  // Zeroing has to come first, since it would otherwise wipe the markers set below.
  std::memset(this, 0, sizeof *this);
  using tds::kNotMeasured;
  // Index fields need a marker outside the valid range, because 0 is a real code or symbol index.
  constexpr int kNotMeasuredIndex = -1000;
  evmRms = midambleEvmRms = cdeSpareLevel = cdePeakAllDb = pcdeDb = rho = kNotMeasured;
  phaseCorrection = frequencyCorrection = kNotMeasured;
  magErrorRms = magErrorPeak = evmPeak = phaseErrorRms = phaseErrorPeak = kNotMeasured;
  cdePeakCodeAll = pcdeCode = pcdeSpreadingFactor = pcdeCodeNumber = kNotMeasuredIndex;
  magErrorPeakIndex = evmPeakIndex = phaseErrorPeakIndex = kNotMeasuredIndex;
}

// Leaves the scratch and SF16 records alone; they hold their old values until the next
// AutoSFDetect.
void TDSCDMA_Analysis::ResetCodeDomainForTimeslot() {
  codeDomain().channels.Clear();
  codeDomain().codeDomainError.Clear();
  codeDomain().quality.Reset();
}

tdsErr TDSCDMA_Analysis::computeCDP(StructCDP& cdp, VecCplx32& chips, int Q) {
  // The factor must be a power of two from 1 to 16: Q & (Q - 1) is 0 only for powers of two, and
  // the local code buffer has 16 entries.
  if (chips.GetSize() < kDataChips || Q < 1 || Q > kMaxSpreadingFactor || (Q & (Q - 1)) != 0)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int n = kDataChips / Q;
  // Makes levels comparable between factors. A code with chip amplitude 1 gives symbols of power 4
  // at SF4 and 16 at SF16; the weights 4 and 1 bring both to 16.
  const float weight = static_cast<float>(kMaxSpreadingFactor) / Q;
  float code[kMaxSpreadingFactor];
  cdp.totalPower = 0.0f;
  for (int k = 0; k < Q; ++k) {
    tds::GenOVSFCode_Normalized(Q, k, code);
    // The multiplier has magnitude 1, so multiplying by its conjugate turns the symbols back
    // without changing their power.
    const Cplx32 w = tds::ChannelisationMultiplier(Q, k);
    double power = 0.0;
    for (int j = 0; j < n; ++j) {
      float sr = 0.0f, si = 0.0f;
      for (int i = 0; i < Q; ++i) {
        sr += chips[j * Q + i].re * code[i];
        si += chips[j * Q + i].im * code[i];
      }
      // s x conj(w)
      const float re = sr * w.re + si * w.im, im = si * w.re - sr * w.im;
      cdp.re[k][j] = re;
      cdp.im[k][j] = im;
      power += double(re) * re + double(im) * im;
    }
    cdp.absPower[k] = static_cast<float>(weight * power / n);
    cdp.symbolCount[k] = n;
    cdp.totalPower += cdp.absPower[k];
  }
  // Needs a loop of its own, since the total is complete only after the last code.
  for (int k = 0; k < Q; ++k) cdp.relPower[k] = cdp.absPower[k] / cdp.totalPower;
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::AutoSFDetect(VecCplx32& chips, int) {
  TdsCodeDomainState& state = codeDomain();
  StructCDP& scratch = state.scratch;
  StructCDP& table = state.channels;
  MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr;

  float score[kFactorCount][kMaxSpreadingFactor];
  for (int o = 0; o < kFactorCount; ++o) {
    const int Q = kSpreadingFactors[o], span = kMaxSpreadingFactor / Q;
    computeCDP(scratch, chips, Q);
    for (int k = 0; k < Q; ++k) {
      const float s = AxisScore(scratch, k);
      // A code's score goes to every SF16 position beneath it: code 2 of SF4 fills positions 8 to
      // 11. That lets different factors be compared position by position.
      for (int p = k * span; p < (k + 1) * span; ++p) score[o][p] = s;
    }
  }
  // Works because 16 is the last factor in the list, so scratch still holds the SF16 pass. The
  // copy is needed because the channel loop below overwrites scratch.
  state.sf16 = scratch;

  bool fixed[kMaxSpreadingFactor] = {};
  float levelDb[kMaxSpreadingFactor];
  for (int p = 0; p < kMaxSpreadingFactor; ++p) {
    levelDb[p] = Db(state.sf16.relPower[p]);
    // A weak position fixes itself and its neighbour (4 with 5, 6 with 7) at SF16. The two share
    // an SF8 parent, and a channel on that parent or above it would, with varied data, put power
    // into both.
    if (levelDb[p] < user.analysisThreshold) fixed[p] = fixed[p % 2 == 0 ? p + 1 : p - 1] = true;
  }
  if (graph != nullptr) graph->Send("cCDP_maxSF_dB", levelDb, kMaxSpreadingFactor);

  int positionSF[kMaxSpreadingFactor];
  for (int p = 0; p < kMaxSpreadingFactor; ++p) {
    // The comparison is strict, so on equal scores the smaller spreading factor wins.
    int best = 0;
    for (int o = 1; o < kFactorCount; ++o)
      if (score[o][p] > score[best][p]) best = o;
    positionSF[p] = fixed[p] ? kMaxSpreadingFactor : kSpreadingFactors[best];
  }

  const tds::ChannelWalk walk = tds::WalkSpreadingFactors(positionSF);
  if (traceDebug && walk.ambiguous)
    std::printf("Ambiguity in auto spreading factor detection, setting to max SF.\n");
  if (traceDebug && walk.tooLarge) std::printf("Estimated spreading factor too large, setting to max SF.\n");
  table.Clear();
  const int count = walk.count;
  table.channelCount = count;
  std::memcpy(table.spreadingFactor, walk.spreadingFactor, sizeof walk.spreadingFactor);
  std::memcpy(table.codeNumber, walk.codeNumber, sizeof walk.codeNumber);
  std::memcpy(table.forcedSF16, walk.forcedSF16, sizeof walk.forcedSF16);

  for (int c = 0; c < count; ++c) {
    const int code = table.codeNumber[c];
    // Despreads again with the channel's own factor and keeps only the row of its code; scratch is
    // reused for each channel.
    computeCDP(scratch, chips, table.spreadingFactor[c]);
    const int n = scratch.symbolCount[code];
    table.symbolCount[c] = n;
    std::memcpy(table.re[c], scratch.re[code], sizeof(float) * n);
    std::memcpy(table.im[c], scratch.im[code], sizeof(float) * n);
    table.absPower[c] = scratch.absPower[code];
  }
  // The weighting in computeCDP makes the total the same for every factor apart from rounding, so
  // the SF16 total can serve as reference for channels of mixed factors.
  table.totalPower = state.sf16.totalPower;
  for (int c = 0; c < kMaxSpreadingFactor; ++c) table.relPower[c] = table.absPower[c] / table.totalPower;

  // The list holds indices into the channel table, not code numbers, in ascending order.
  table.activeChannelCount = 0;
  for (int c = 0; c < count; ++c)
    if (Db(table.relPower[c]) >= user.analysisThreshold) table.activeChannels[table.activeChannelCount++] = c;

  if (graph != nullptr) {
    float levels[kMaxSpreadingFactor];
    for (int c = 0; c < count; ++c) levels[c] = Db(table.relPower[c]);
    graph->Plot(levels, count, 75, "Code domain power", "SF16 code", "dB");
    graph->Send("cCDPRel", levels, count);
  }
  for (int& m : table.modulation) m = 4;
  return TDS_OK;
}

void TDSCDMA_Analysis::plotCDP(StructCDP& table, int floorDb, int figure) {
  MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr;
  if (graph == nullptr) return;
  char command[160];
  if (figure < 0)
    graph->Say("figure");
  else {
    std::snprintf(command, sizeof command, "figure(%d)", figure);
    graph->Say(command);
  }
  graph->Say("hold on");
  float levels[kMaxSpreadingFactor];
  // Keeps the loop within the 16 entries of levels.
  const int count = table.channelCount < kMaxSpreadingFactor ? table.channelCount : kMaxSpreadingFactor;
  for (int c = 0; c < count; ++c) {
    levels[c] = Db(table.relPower[c]);
    const int span = kMaxSpreadingFactor / table.spreadingFactor[c];
    // Draws one bar per SF16 position covered, so code 2 of SF4 gives four bars of equal height at
    // 8 to 11.
    for (int x = span * table.codeNumber[c]; x < span * table.codeNumber[c] + span; ++x) {
      std::snprintf(command, sizeof command, "plot([%d %d],[%d %1.4f], '%c', 'LineWidth' , 24);", x, x, floorDb,
                    levels[c], SpreadingFactorColour(table.spreadingFactor[c]));
      graph->Say(command);
    }
  }
  graph->Say(
      "xLabz = sprintf('OVSF Code Number\\nBlue: SF=16, Green: SF=8, Red: SF=4, Yellow: SF=2, Magenta: SF=1');");
  graph->Say("xlabel(xLabz)");
  graph->Say("ylabel('CDP (dB)')");
  graph->Say("hold off");
  graph->Send("cCDPRel", levels, count);
}

}  // namespace Sorrel
