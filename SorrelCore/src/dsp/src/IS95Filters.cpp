#include "sorrel/IS95Filters.h"

#include "IS95FilterTables.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

// Tap counts of the measurement tables of the ratios 2, 4, 8 and 16.
int MeasurementCount(int ratio) {
  switch (ratio) {
    case 2: return 81;
    case 4: return 161;
    case 8: return 321;
    case 16: return 643;
    default: return 0;
  }
}

// The base table's middle tap, where its pulse is.
constexpr int kBaseCentre = 321;

// The measurement table of a ratio: every (16 / r)-th base value, times 16 / r,
// centred on the base table's centre (so it starts at base tap 1 for the
// ratios 2, 4 and 8, and its delay (taps - 1) / 2 is where the pulse is).
IS95TableFilter::Table MeasurementTable(const float* base, int ratio) {
  IS95TableFilter::Table table;
  table.count = MeasurementCount(ratio);
  if (table.count == 0) return table;
  table.stride = 16 / ratio;
  table.values = base + (kBaseCentre - (table.count - 1) / 2 * table.stride);
  table.scale = static_cast<float>(16 / ratio);
  return table;
}

// Ratio 3 has no table and leaves the filter as it was; at ratio 2 an
// impulse at index 3 of 7 samples, filtered with alignment, shows table tap
// 2 + (taps - 1) / 2 - 3 at index 2.
bool CheckRatio2Impulse(UnitTestRecorder& recorder, IS95TableFilter& filter, const char* className, float want) {
  const int before = filter.GetNofTaps();
  filter.SetParameters(3);
  bool ok = filter.GetNofTaps() == before && filter.GetOversamplingRatio() == 0 &&
            filter.GetRecommendedTapSize(3, 1, 0) == 0;
  filter.SetParameters(2);
  VecReal32 in(7), out;
  in.SetZero();
  in[3] = 1;
  filter.Apply(out, in, true);
  ok = ok && out.GetSize() == 7 && std::fabs(out[2] - want) < 1e-6f && filter.GetOversamplingRatio() == 2;
  return recorder.AddTestRecord(className, "Ratio2Impulse", ok);
}

}  // namespace

int IS95TableFilter::GetRecommendedTapSize(float samplingFrequency, float symbolRate, float) {
  return TableFor(static_cast<int>(samplingFrequency / symbolRate + 0.5f)).count;
}

void IS95TableFilter::SetParameters(float samplingFrequency, float symbolRate, float, int) {
  SetParameters(static_cast<int>(samplingFrequency / symbolRate + 0.5f));
}

void IS95TableFilter::SetParameters(int oversamplingRatio) {
  const Table table = TableFor(oversamplingRatio);
  if (table.count == 0) return;
  VecReal32 taps(table.count);
  for (int i = 0; i < table.count; ++i) taps[i] = table.scale * table.values[i * table.stride];
  SetTaps(taps);
  m_oversamplingRatio = oversamplingRatio;
}

IS95TableFilter::Table IS95TXMeasurementFilter::TableFor(int ratio) const {
  return MeasurementTable(IS95Tables::kTXMeasurementBase, ratio);
}

bool IS95TXMeasurementFilter::UnitTest(UnitTestRecorder& recorder) {
  IS95TXMeasurementFilter filter;
  return CheckRatio2Impulse(recorder, filter, "IS95TXMeasurementFilter", 0.3233827f);
}

IS95TableFilter::Table IS95TXEQMeasurementFilter::TableFor(int ratio) const {
  return MeasurementTable(IS95Tables::kTXEQMeasurementBase, ratio);
}

bool IS95TXEQMeasurementFilter::UnitTest(UnitTestRecorder& recorder) {
  IS95TXEQMeasurementFilter filter;
  return CheckRatio2Impulse(recorder, filter, "IS95TXEQMeasurementFilter", 0.3069071f);
}

IS95TableFilter::Table IS95ReferenceFilter::TableFor(int ratio) const {
  Table table;
  switch (ratio) {
    case 2: table.values = IS95Tables::kReference2, table.count = 103; break;
    case 4: table.values = IS95Tables::kReference4, table.count = 207; break;
    case 8: table.values = IS95Tables::kReference8, table.count = 415; break;
    case 16: table.values = IS95Tables::kReference16, table.count = 829; break;
    default: break;
  }
  return table;
}

bool IS95ReferenceFilter::UnitTest(UnitTestRecorder& recorder) {
  IS95ReferenceFilter filter;
  return CheckRatio2Impulse(recorder, filter, "IS95ReferenceFilter", 1.2694892f);
}

}  // namespace Sorrel
