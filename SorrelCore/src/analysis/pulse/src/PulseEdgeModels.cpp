// PulseTrain: the fragment's records and their edge models (crossing-slope
// lines, least-squares lines, next-rise points).

#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

// Keeps one record per pulse of the current fragment and gives each its edge model. Fragment index
// k maps to slot m_cumuNofPulses + k, and a slot outside the table yields null.
// CreateResultStructure renews the slots, ComputeTridentPulseShape fits the first model, and
// DrawLines may replace it by the least-squares one before the next-rise points are set from the
// following pulse. Positions in a model count from that record's own rise index, so values passed
// between records are shifted by the rise-to-rise distance.
PulseRecord* PulseTrain::FragmentRecord(int k) const {
  const int index = m_cumuNofPulses + k;
  return (index >= 0 && index < kMaxRecords) ? m_records[index] : nullptr;
}

void PulseTrain::CreateResultStructure(bool running) {
  if (m_cumuNofPulses < 0 || m_nofPulses < 0 || m_cumuNofPulses + m_nofPulses > kMaxRecords)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  for (int k = 0; k < m_nofPulses; ++k) m_records.Renew(m_cumuNofPulses + k, running, &m_running);
}

// Returns -1 when every pulse was fitted, otherwise the table index of the pulse that failed.
int PulseTrain::ComputeTridentPulseShape(VecReal32 const& v, const PulseIndexList& pulses) {
  int k = 0;
  for (const PulseIndeciesTag& p : pulses) {
    PulseRecord* record = FragmentRecord(k);
    if (record == nullptr) return m_cumuNofPulses + k;
    record->SetIndices(p.rise, p.fall, p.nextRise);
    if (!record->FitTridentEdges(v, m_topPortion) || !record->IntersectTridentLines()) return m_cumuNofPulses + k;
    if (k > 0) {
      const PulseRecord& previous = *FragmentRecord(k - 1);
      // The previous pulse has already located this rise, relative to its own index. With rises at
      // 100 and 300 and a nextRiseStart of 198, riseStart becomes 198 - 200 = -2.
      record->m_model.riseStart = previous.m_model.nextRiseStart -
                                  static_cast<float>(previous.m_nextRiseIndex - previous.m_riseIndex);
      record->m_model.riseStartLevel = previous.m_model.nextRiseStartLevel;
    }
    ++k;
  }
  // The first pulse has no predecessor to take its rise start from.
  if (k > 0 && !FragmentRecord(0)->PlaceFirstRiseStart()) return m_cumuNofPulses;
  return -1;
}

bool PulseTrain::DrawLines(VecReal32 const& v, const PulseIndexList&, PulseTopDrawModeTag mode) {
  if (mode == PULSE_TOP_DRAW_LEAST_SQUARES || mode == PULSE_TOP_DRAW_LEAST_SQUARES_2) {
    // A failure on one pulse returns before the commit, so no record is switched to the new model.
    if (DrawLSFitLines(v) < 0) return false;
    m_shapeModel = 3;
    CommitLinLSFit();
    // Must follow the commit, so that the copied rises come from the models just committed.
    CopyRiseToRise2(v.GetSize());
    return true;
  }
  CopyRiseToRise2(v.GetSize());
  return mode == PULSE_TOP_DRAW_CROSSING_LINES;
}

float PulseTrain::ComputeCommonBaseLine(VecReal32 const& v) {
  double sum = 0;
  int count = 0;
  for (int k = 0; k < m_nofPulses; ++k) {
    const PulseRecord* record = FragmentRecord(k);
    if (record == nullptr) continue;
    const int f = record->m_fallIndex;
    const int g = record->m_nextRiseIndex - f;
    // Uses the middle half of the gap to stay clear of both edges: a fall at 100 and next rise at
    // 180 give samples 120 to 160.
    const int first = static_cast<int>(f + 0.25 * g);
    const int last = static_cast<int>(f + 0.75 * g);
    for (int i = first; i <= last; ++i) {
      if (i < 0 || i >= v.GetSize()) continue;
      sum += v[i];
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

float PulseTrain::DrawLSFitLines(VecReal32 const& v) {
  const float base = ComputeCommonBaseLine(v);
  double total = 0;
  for (int k = 0; k < m_nofPulses; ++k) {
    PulseRecord* record = FragmentRecord(k);
    if (record == nullptr) return -1;
    const float residual = record->FitLSLines(v, base);
    // A sum of squares cannot be negative, so -1 is unambiguous as failure.
    if (residual < 0) return -1;
    CheckInterrupt();
    total += residual;
  }
  return static_cast<float>(total);
}

void PulseTrain::CommitLinLSFit() {
  for (int k = 0; k < m_nofPulses; ++k)
    if (PulseRecord* record = FragmentRecord(k)) record->CommitLSModel();
}

void PulseTrain::CopyRiseToRise2(int length) {
  for (int k = 0; k < m_nofPulses; ++k) {
    PulseRecord* record = FragmentRecord(k);
    if (record == nullptr) continue;
    // The last pulse, or one whose successor has no record, gets a synthesized next rise.
    const PulseRecord* next = k + 1 < m_nofPulses ? FragmentRecord(k + 1) : nullptr;
    if (next != nullptr)
      record->CopyRiseFrom(*next, record->m_nextRiseIndex - record->m_riseIndex);
    else
      record->SynthesizeNextRise(length);
  }
}

}  // namespace Sorrel
