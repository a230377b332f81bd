// The channel tables, despread symbols and quality figures of the current
// timeslot, copied from the channel table and the quality record into the
// result record.

#include "sorrel/TDSCDMA_Analysis.h"

#include <cmath>
#include <cstdio>

namespace Sorrel {

namespace {

using tds::kCodes;
// Copies the channel table and quality figures into the per-timeslot arrays of the result record.
// ListActiveChannels writes the active channels to the first entries, and both CreateResultsCDP
// and RunMeasurements append the rest after them. StoreResults walks the same active list in the
// same order, so entry n means the same channel in the level and symbol tables. The channel table
// has to be filled by the spreading-factor detection before any of them runs.
constexpr int kSymbols = TDSCDMA_Results::kSymbols;  // entries of the record's symbol tables
constexpr int kFillBlock = 44;

float Db(float ratio) { return 10.0f * std::log10(ratio); }

}  // namespace

// Returns how many SF16 positions the active channels span and marks them in covered, which the
// caller must pass in cleared with kCodes entries.
int TDSCDMA_Analysis::ListActiveChannels(int s, bool covered[]) {
  const StructCDP& t = codeDomain().channels;
  TDSCDMA_Results& r = m_results;
  int positions = 0;
  for (int entry = 0; entry < t.activeChannelCount; ++entry) {
    const int c = t.activeChannels[entry];
    const int sf = t.spreadingFactor[c], span = kCodes / sf, first = span * t.codeNumber[c];
    const float level = Db(t.relPower[c]);
    r.channelSpreadingFactor[s][entry] = sf;
    r.channelPowerDb[s][entry] = level;
    r.totalPowerDb = Db(t.totalPower);
    // Stores the first SF16 position, not the code number within the factor: code 2 of SF4 is
    // stored as 8.
    r.channelCode[s][entry] = first;
    r.channelActive[s][entry] = 1;
    for (int p = first; p < first + span && p < kCodes; ++p) {
      r.codePowerDb[s][p] = level;
      covered[p] = true;
    }
    positions += span;
  }
  r.activeChannelCount[s] = t.activeChannelCount;
  return positions;
}

void TDSCDMA_Analysis::CreateResultsCDP() {
  const int s = user.timeslot;
  const StructCDP& t = codeDomain().channels;
  TDSCDMA_Results& r = m_results;
  // Positions that receive no level below keep this value.
  for (float& p : r.codePowerDb[s]) p = -1000.0f;

  bool covered[kCodes] = {};
  int positions = ListActiveChannels(s, covered);
  bool active[kCodes] = {};
  for (int a = 0; a < t.activeChannelCount; ++a) active[t.activeChannels[a]] = true;

  int entry = t.activeChannelCount;
  for (int c = 0; c < t.channelCount && entry < kCodes; ++c) {
    if (active[c]) continue;
    const int sf = t.spreadingFactor[c], first = kCodes / sf * t.codeNumber[c];
    r.channelSpreadingFactor[s][entry] = sf;
    r.channelPowerDb[s][entry] = Db(t.relPower[c]);
    r.channelCode[s][entry] = first;
    r.channelActive[s][entry] = 0;
    r.codePowerDb[s][first] = r.channelPowerDb[s][entry];
    // An inactive channel counts as one position, which fits SF16. One active SF4 channel and
    // twelve inactive ones give 4 + 12 = 16 and pass the check below, which only traces a
    // mismatch.
    ++positions;
    ++entry;
  }
  if (positions != kCodes) Trace("inconsistent channel table, numCodesProcessed=%d", positions);
  r.channelCount[s] = entry;
  r.freqErrorHz[s] = autoP.estFreqOffset;
}

tdsErr TDSCDMA_Analysis::RunMeasurements() {
  if (!demodCompleted) return TDS_ERR_DEMOD_NOT_COMPLETED;
  const StructCDP& sf16 = codeDomain().sf16;
  TDSCDMA_Results& r = m_results;
  // The current channel table is written to every slot, not only to the selected one. Positions no
  // active channel covers are added as inactive SF16 entries with their levels from the SF16 pass.
  for (int s = 0; s < kTdsSlotCount; ++s) {
    bool covered[kCodes] = {};
    ListActiveChannels(s, covered);
    int entry = codeDomain().channels.activeChannelCount;
    for (int k = 0; k < kCodes && entry < kCodes; ++k) {
      if (covered[k]) continue;
      r.channelSpreadingFactor[s][entry] = kCodes;
      r.channelPowerDb[s][entry] = r.codePowerDb[s][k] = Db(sf16.relPower[k]);
      r.channelCode[s][entry] = k;
      r.channelActive[s][entry] = 0;
      ++entry;
    }
    r.channelCount[s] = entry;
  }
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::StoreResults() {
  const int s = user.timeslot;
  const StructCDP& t = codeDomain().channels;
  const SymbolQualityRecord& q = codeDomain().quality;
  TDSCDMA_Results& r = m_results;

  // The small addend turns an error of 0 into -200 dB where the logarithm would give minus
  // infinity.
  for (int k = 0; k < kCodes; ++k) r.codeDomainErrorDb[s][k] = Db(q.cdeRelPerCode[k] + 1e-20f);

  // i runs on across channels, so symbols lie end to end: channels of 44 and 88 symbols start at 0
  // and 44, and filling begins at 132.
  int i = 0, entry = 0;
  for (; entry < t.activeChannelCount; ++entry) {
    // Two indices are in play: a selects the row in the channel table, while entry selects the row
    // in the quality record, which follows the active list.
    const int a = t.activeChannels[entry];
    const float amplitude = q.channelAmplitude[entry];
    const int n = t.symbolCount[a];
    r.channelAmplitude[s][entry] = amplitude;
    r.symbolStart[s][entry] = i;
    r.symbolCount[s][entry] = n;
    for (int k = 0; k < n && i < kSymbols; ++k, ++i) {
      r.symbolI[s][i] = t.re[a][k];
      r.symbolQ[s][i] = t.im[a][k];
      // The addend avoids a division by zero when the amplitude is 0.
      r.symbolINorm[s][i] = t.re[a][k] / (amplitude + 1e-10f);
      r.symbolQNorm[s][i] = t.im[a][k] / (amplitude + 1e-10f);
      r.symbolEvm[s][i] = q.symbolEvm[entry][k];
      r.symbolMagError[s][i] = q.symbolMagError[entry][k];
      r.symbolPhaseError[s][i] = q.symbolPhaseError[entry][k];
      r.symbolBits[s][i] = q.symbolBits[entry][k];
    }
  }

  r.subframeSummary[1] = autoP.detectedSyncDl;
  r.subframeSummary[4] = autoP.detectedMidambleCode;
  std::snprintf(r.kText[s], sizeof r.kText[s], "%d    ", s == 0 ? user.kTs0 : user.kTs1to6);

  for (; i < kSymbols && entry < kCodes; ++entry) {
    r.symbolStart[s][entry] = i;
    r.symbolCount[s][entry] = kFillBlock;
    for (int k = 0; k < kFillBlock && i < kSymbols; ++k, ++i) {
      r.symbolI[s][i] = r.symbolQ[s][i] = 1e-20f;
      r.symbolEvm[s][i] = r.symbolMagError[s][i] = 100.0f;
    }
  }

  Trace("TS: %d   Comp. EVM: %1.3f", s, q.evmRms);
  r.evmRms[s] = q.evmRms;
  r.midambleEvmRms[s] = q.midambleEvmRms;
  r.rho[s] = q.rho;
  r.cdePeakAllDb[s] = q.cdePeakAllDb;
  r.cdePeakCodeAll[s] = q.cdePeakCodeAll;
  r.pcdeDb[s] = q.pcdeDb;
  r.pcdeCode[s] = q.pcdeCode;
  return TDS_OK;
}

}  // namespace Sorrel
