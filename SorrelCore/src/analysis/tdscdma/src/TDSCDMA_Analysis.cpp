// The TD-SCDMA analysis object: construction, settings, source records,
// status texts, subframe geometry and the debug link.

#include "sorrel/TDSCDMA_Analysis.h"

#include "TDSCDMA_StatusText.h"

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Sorrel {
namespace {

constexpr const char* kDebugCaption = "SorrelCore/src/analysis/tdscdma/TDSCDMA_Analysis_Demod";

// Reference durations in seconds: chip, subframe, timeslot, DwPTS, UpPTS,
// guard period, guard, frame.
constexpr float kDurations[8] = {7.8125e-7f, 0.005f, 0.000675f, 7.5e-5f, 0.000125f, 7.5e-5f, 1.25e-5f, 0.01f};

// Start chip and length of each slot within the subframe.
struct SlotSpan {
  int start;
  int length;
};
constexpr SlotSpan kSlotSpans[kTdsSlotCount] = {{0, 864},    {1216, 864}, {2080, 864}, {2944, 864}, {3808, 864},
                                                 {4672, 864}, {5536, 864}, {864, 96},   {960, 96},   {1056, 160}};

bool ValidSlot(int slot) { return slot >= 0 && slot < kTdsSlotCount; }

template <typename T>
void CopyRecord(VecCplx32& record, const T* i, const T* q, int count) {
  const int n = (count > 0 && i != nullptr && q != nullptr) ? count : 0;
  record.Resize(n);
  for (int k = 0; k < n; ++k) record[k] = {static_cast<float>(i[k]), static_cast<float>(q[k])};
}

}  // namespace

TdsDebugLink::TdsDebugLink() = default;
TdsDebugLink::TdsDebugLink(const TdsDebugLink&) {}
TdsDebugLink& TdsDebugLink::operator=(const TdsDebugLink&) { return *this; }
TdsDebugLink::~TdsDebugLink() = default;

void TdsDebugLink::Open(const char* caption) {
  if (m_graph) return;
  try {
    m_graph = std::make_unique<MGraph>(caption);
  } catch (const SorrelException& e) {
    if (e.code != SORREL_MATLAB_ACCESS_ERROR) throw;
  }
}

void TdsDebugLink::Close() { m_graph.reset(); }

TDSCDMA_Analysis::TDSCDMA_Analysis() {
  std::copy(std::begin(kDurations), std::end(kDurations), m_durations);
  Init();
}

TDSCDMA_Analysis::~TDSCDMA_Analysis() = default;

void TDSCDMA_Analysis::Init() { UpdateDemodFilter(); }

void TDSCDMA_Analysis::SetDebug(int flags) {
  m_anyDebug = flags != 0;
  debugFlags = flags;
  dumpInput = (flags & (1 << 2)) != 0;
  sendDebugVectors = (flags & (1 << 9)) != 0;
  traceDebug = (flags & (1 << 10)) != 0;
  plotDebug = (flags & (1 << 8)) != 0;
  m_tdsRFDetection.trace = (flags & (1 << 1)) != 0;
  m_tdsRFDetection.plot = plotDebug;
}

int TDSCDMA_Analysis::SetSamplingRate(float rate) {
  samplingRate = rate;
  m_samplingRate = rate;
  // Samples per subframe, timeslot, UpPTS, DwPTS, guard period, guard,
  // frame (two subframes) and chip.
  const auto count = [rate](float seconds) { return static_cast<int>(seconds * rate + 0.5f); };
  m_sampleCounts[0] = count(m_durations[1]);
  m_sampleCounts[1] = count(m_durations[2]);
  m_sampleCounts[2] = count(m_durations[4]);
  m_sampleCounts[3] = count(m_durations[3]);
  m_sampleCounts[4] = count(m_durations[5]);
  m_sampleCounts[5] = count(m_durations[6]);
  m_sampleCounts[6] = 2 * m_sampleCounts[0];
  m_sampleCounts[7] = count(m_durations[0]);
  m_tdsRFDetection.SetSamplingRate(rate);
  return 1;
}

void TDSCDMA_Analysis::SetSourceIQData(const float* i, const float* q, int count, int) {
  CopyRecord(m_origDataVector, i, q, count);
}

void TDSCDMA_Analysis::SetSourceIQData(const double* i, const double* q, int count, int) {
  CopyRecord(m_origDataVector, i, q, count);
}

void TDSCDMA_Analysis::SetSourceIQData(const VecCplx32& v, int) {
  m_origDataVector.Resize(v.GetSize());
  for (int k = 0; k < v.GetSize(); ++k) m_origDataVector[k] = v[k];
}

void TDSCDMA_Analysis::SetSourceIQDataRF(const double* i, const double* q, int count, int) {
  const bool usable = count > 0 && i != nullptr && q != nullptr;
  const int n = usable ? static_cast<int>(count * 2.5) : 0;
  m_origDataVector.Resize(n);
  for (int k = 0; k < n; ++k)
    m_origDataVector[k] = {static_cast<float>(i[k % count]), static_cast<float>(q[k % count])};
}

void TDSCDMA_Analysis::SetTimeReference(tds_RefType reference) { user.timeReference = reference; }

void TDSCDMA_Analysis::SetIncludeGuardBits(bool include) { m_tdsRFDetection.includeGuard = include; }

void TDSCDMA_Analysis::ClearAnalysisResults() {
  for (int slot = 0; slot < kTdsSlotCount; ++slot) SetErrMsg(slot, TDS_ERR_INSUFFICENT_SAMPLES);
}

void TDSCDMA_Analysis::ModuleAllocate() { CheckLoadMatlab(); }

void TDSCDMA_Analysis::ModuleDeallocate() { mp_debugGraph.Close(); }

void TDSCDMA_Analysis::SetErrMsg(int slot, tdsErr status) {
  if (!ValidSlot(slot)) return;
  FormatStatusText(m_results.statusText[slot], TDSCDMA_Results::kTextSize, tdsErrUserText(status));
}

void TDSCDMA_Analysis::SetErrMsg(int slot, const char* text) {
  if (!ValidSlot(slot)) return;
  std::snprintf(m_results.statusText[slot], TDSCDMA_Results::kTextSize, "%s", text != nullptr ? text : "");
}

void TDSCDMA_Analysis::SetErrMsgAllTimeslots(tdsErr status) {
  for (int slot = 0; slot < kTdsSlotCount; ++slot) SetErrMsg(slot, status);
}

void TDSCDMA_Analysis::GetTimeslotLocationAndLength(int slot, int& start, int& length) const {
  if (!ValidSlot(slot)) return;
  start = kSlotSpans[slot].start;
  length = kSlotSpans[slot].length;
}

int TDSCDMA_Analysis::timeSlotChipOffset(int slot) { return ValidSlot(slot) ? kSlotSpans[slot].start : 0; }

void TDSCDMA_Analysis::selectTimeslot(VecCplx32& dst, int slot) {
  const int start = timeSlotChipOffset(slot);
  if (m_timeslot.GetSize() < start + frame.dataFieldChips) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  extract(m_timeslot, start, frame.dataFieldChips, 1, dst);
}

void TDSCDMA_Analysis::extract(const VecCplx32& src, int start, int count, int step, VecCplx32& dst) {
  if (count < 0 || start < 0 || (count > 0 && start + (count - 1) * step >= src.GetSize()))
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  dst.Resize(count);
  for (int k = 0; k < count; ++k) dst[k] = src[start + k * step];
}

void TDSCDMA_Analysis::CheckLoadMatlab() {
  if (mp_debugGraph.get() == nullptr && (matlabDebug || plotDebug || sendDebugVectors))
    mp_debugGraph.Open(kDebugCaption);
}

bool TDSCDMA_Analysis::equal(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

void TDSCDMA_Analysis::DebugPlotIQPower() {
  TdsDebugLink link;
  link.Open(kDebugCaption);
  if (link.get() == nullptr) return;
  VecReal32 power(m_origDataVector.GetSize());
  for (int k = 0; k < power.GetSize(); ++k)
    power[k] = m_origDataVector[k].re * m_origDataVector[k].re + m_origDataVector[k].im * m_origDataVector[k].im;
  link.get()->Plot(power);
}

void TDSCDMA_Analysis::Trace(const char* format, ...) const {
  if (!traceDebug) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
}

void TDSCDMA_Analysis::SendDebug(const char* name, const VecCplx32& v) {
  if (sendDebugVectors && mp_debugGraph.get() != nullptr) mp_debugGraph.get()->Send(name, v);
}

}  // namespace Sorrel
