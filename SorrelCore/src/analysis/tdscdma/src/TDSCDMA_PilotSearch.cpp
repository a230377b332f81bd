// The SYNC-DL and SYNC-UL searches and the analysis' calls of them.

#include "TDSCDMA_PilotSearch.h"

#include "TDSCDMA_CodeTables.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/TDSCDMA_Analysis.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

// Finds where a pilot code starts in a record and which code it is, by correlating the chips at
// each sample phase with the candidate codes. The two derived searchers supply only the candidate
// list and the code chips; window, correlation and decision are shared in Search. Search sets the
// window itself, and ExtractChipPhase relies on that window. The analysis calls at the end build a
// searcher for one call and pass back its position and code. A searcher keeps only the address of
// the source, which must outlive it.
PilotCodeSearcher::PilotCodeSearcher(const VecCplx32& source, int codeChips)
    : m_source(&source), m_codeChips(codeChips), m_code(codeChips) {}

bool PilotCodeSearcher::SetWindow(int first, int last) {
  // With 64 code chips, a request of -5 to 199 in a longer record gives 200 samples, cut to 198,
  // so m_last is 197, m_chipCount 66 and m_lagCount 2. Whole chips keep the highest index read,
  // phase 2 of the last chip, inside the window.
  m_first = std::max(first, 0);
  m_last = std::min(last, m_source->GetSize() - 1);
  m_sampleCount = std::max(m_last - m_first + 1, 0) / kSamplesPerChip * kSamplesPerChip;
  m_last = m_first + m_sampleCount - 1;
  m_chipCount = m_sampleCount / kSamplesPerChip;
  m_lagCount = m_chipCount - m_codeChips;
  m_tooShort = m_lagCount < 1;
  return !m_tooShort;
}

int PilotCodeSearcher::ExtractChipPhase(int phase, VecCplx32& out) const {
  const VecCplx32& source = *m_source;
  for (int i = 0; i < out.GetSize(); ++i) out[i] = source[m_first + phase + kSamplesPerChip * i];
  return out.GetSize();
}

bool PilotCodeSearcher::Search(int first, int last, int code) {
  // The old result is cleared before the window is checked, so a window that is too short cannot
  // leave an earlier find behind.
  m_found = false;
  m_position = -1;
  m_codeFound = -1;
  if (!SetWindow(first, last)) return false;
  int candidates[kMaxCandidates];
  const int count = Candidates(code, candidates);

  float best = -1e10f, bestMean = 0.0f;
  int bestPhase = 0, bestLag = 0, bestCode = -1;
  m_chips.Resize(m_chipCount);
  m_correlation.Resize(m_lagCount);
  for (int phase = 0; phase < kSamplesPerChip; ++phase) {
    ExtractChipPhase(phase, m_chips);
    for (int c = 0; c < count; ++c) {
      GenerateCode(candidates[c], m_code);
      // r[n] = sum over the code of conj(code[i]) chips[n + i].
      DSPUtils::CrossCorr2(m_correlation, m_chips, m_code);
      DSPUtils::Mag(m_magnitude, m_correlation);
      int lag = 0;
      // The strict comparisons here and below keep the earliest lag, phase and candidate when
      // magnitudes tie.
      for (int n = 1; n < m_lagCount; ++n)
        if (m_magnitude[n] > m_magnitude[lag]) lag = n;
      if (m_magnitude[lag] > best) {
        best = m_magnitude[lag];
        bestPhase = phase;
        bestLag = lag;
        bestCode = candidates[c];
        bestMean = m_magnitude.Mean();
      }
    }
  }
  // The mean is tested first because a silent window would otherwise divide by zero. The mean
  // includes the peak itself, so the ratio cannot exceed the number of lags.
  if (bestCode >= 0 && bestMean > 0.0001f && best / bestMean >= kDetectionRatio) {
    m_found = true;
    // Lags count chips and phases count samples: window start 300, lag 20 and phase 2 give 300 +
    // 60 + 2 = 362.
    m_position = m_first + kSamplesPerChip * bestLag + bestPhase;
    m_codeFound = bestCode;
  }
  return m_found;
}

SyncDLSearcher::SyncDLSearcher(const VecCplx32& source) : PilotCodeSearcher(source, tds::kSyncDlChips) {}

int SyncDLSearcher::Candidates(int code, int* out) const {
  if (code >= tds::kSyncDlCodes) return 0;
  if (code >= 0) {
    out[0] = code;
    return 1;
  }
  for (int n = 0; n < tds::kSyncDlCodes; ++n) out[n] = n;
  return tds::kSyncDlCodes;
}

void SyncDLSearcher::GenerateCode(int n, VecCplx32& out) const { tds::GenSyncDLCode(n, out); }

SyncULSearcher::SyncULSearcher(const VecCplx32& source) : PilotCodeSearcher(source, tds::kSyncUlChips) {}

int SyncULSearcher::Candidates(int code, int* out) const {
  int count = 0;
  if (code >= 0) {
    if (code < tds::kSyncUlCodes && tds::HasSyncULCode(code)) out[count++] = code;
    return count;
  }
  if (code < -tds::kSyncDlCodes) return 0;
  // Code -1 stands for group 0, so that 0 stays free for a single code; -3 gives group 2 and codes
  // 16 to 23.
  const int group = -code - 1;
  for (int n = group * tds::kSyncUlCodesPerGroup; n < (group + 1) * tds::kSyncUlCodesPerGroup; ++n)
    if (tds::HasSyncULCode(n)) out[count++] = n;
  return count;
}

void SyncULSearcher::GenerateCode(int n, VecCplx32& out) const { tds::GenSyncULCode(n, out); }

namespace {

// The start sample of the searcher's code in [first, last], code set to the
// code found; -1 and code -1 when none.
int Locate(PilotCodeSearcher&& searcher, int first, int last, int& code) {
  // code is the request until Search returns and the result afterwards, so a caller repeating a
  // group search must set the negative value again.
  if (!searcher.Search(first, last, code)) {
    code = -1;
    return -1;
  }
  code = searcher.codeFound();
  return searcher.position();
}

}  // namespace

int TDSCDMA_Analysis::FixedDNPilotSearch(int first, int last, int& code) {
  return Locate(SyncDLSearcher(m_PHY_rx), first, last, code);
}

int TDSCDMA_Analysis::UL_PilotSearch(int first, int last, int& code) {
  return Locate(SyncULSearcher(m_PHY_rx), first, last, code);
}

}  // namespace Sorrel
