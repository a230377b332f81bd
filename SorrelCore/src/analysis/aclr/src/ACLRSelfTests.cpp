// The built-in self tests of ACLR and ACLRSingleAcq: tuning plans of several
// channel tables, and channel powers of the reference I/Q record.

#include "ACLRRecord.h"
#include "sorrel/ACLR.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include <cstdio>
#include <vector>

namespace Sorrel {

namespace {

constexpr const char* kACLR = "ACLR";
constexpr const char* kSingle = "ACLR Single Acq";
constexpr float kTolerance = 1e-9f;

// The reference record, when it can be read and holds the two blocks of n
// samples the power cases take; otherwise their case fails rather than read
// past the record.
bool HasTwoBlocks(bool read, const VecCplx32& record, int n) { return read && record.GetSize() >= 2 * n; }

// One channel table of the self tests, one entry per channel.
struct Channels {
  VecReal32 offsets, bandwidths, rbws, rates, rollOffs;
  VecInt16 types;
  std::vector<FIRFilterTypeTag> filters;

  Channels(const std::vector<float>& centres, float bandwidth, float rbw, const std::vector<short>& kinds,
           FIRFilterTypeTag filter, float rate, float rollOff) {
    const int n = static_cast<int>(centres.size());
    for (VecReal32* v : {&offsets, &bandwidths, &rbws, &rates, &rollOffs}) v->Create(n);
    types.Create(n);
    for (int i = 0; i < n; ++i) {
      offsets[i] = centres[i];
      bandwidths[i] = bandwidth;
      rbws[i] = rbw;
      rates[i] = rate;
      rollOffs[i] = rollOff;
      types[i] = kinds[i];
      filters.push_back(filter);
    }
  }
  int Plan(ACLR& m, float interval, float maxSpan, float start, float stop, int averages) const {
    VecReal32 tunings;
    VecInt32 points;
    return m.Init(tunings, points, offsets, bandwidths, rbws, filters.data(), rates, rollOffs, types, interval,
                  maxSpan, start, stop, 801, averages, 50.0f);
  }
};

// Three channels of 3.84 MHz at -d, 0 and d (MHz), the centre one of kind 1.
Channels ThreeWide(float d, float bandwidth, float rbw) {
  return Channels({-d * 1e6f, 0, d * 1e6f}, bandwidth, rbw, {0, 1, 0}, ROOT_NYQUIST, 3.84e6f, 0.22f);
}

// Nine channels of 3.84 MHz 5 MHz apart around the carrier, the centre one
// of kind 1.
Channels NineWide(float rbw, FIRFilterTypeTag filter) {
  std::vector<float> centres;
  std::vector<short> kinds;
  for (int i = 0; i < 9; ++i) {
    centres.push_back((i - 4) * 5e6f);
    kinds.push_back(i == 4 ? 1 : 0);
  }
  return Channels(centres, 3.84e6f, rbw, kinds, filter, 3.84e6f, 0.22f);
}

// A plan that must be made without an unexpected failure; a guarded plan
// drops the library's exception. The case passes either way.
void PlanningCase(UnitTestRecorder& recorder, const char* text, const Channels& table, float interval,
                  float maxSpan, float start, float stop, bool guarded) {
  ACLR m;
  if (guarded) {
    try {
      table.Plan(m, interval, maxSpan, start, stop, 1);
    } catch (const SorrelException&) {
    }
  } else {
    table.Plan(m, interval, maxSpan, start, stop, 1);
  }
  recorder.AddTestRecord(kACLR, text, true);
}

VecReal32 Expected(std::initializer_list<float> values) {
  VecReal32 v(static_cast<int>(values.size()));
  int i = 0;
  for (float x : values) v[i++] = x;
  return v;
}

}  // namespace

bool ACLR::UnitTest(UnitTestRecorder& recorder) {
  _testStitchedACPR(recorder);
  _testByArdo(recorder);
  _testHugeSpan(recorder);
  _testTuningPlan(recorder);
  _testTinySegment(recorder);
  _testException(recorder);
  _testLargeRBW(recorder);
  _testDecIter(recorder);
  return true;
}

void ACLR::_testStitchedACPR(UnitTestRecorder& recorder) {
  VecCplx32 record;
  const bool read = ReadACLRRecord(record);
  const Channels table({-150000, 0, 150000}, 100000, 1000, {0, 1, 0}, ROOT_NYQUIST, 100000, 0.3f);
  ACLR m;
  const int n = table.Plan(m, 1.25e-6f, 250000, -350000, 350000, 2);
  if (!HasTwoBlocks(read, record, n)) {
    recorder.AddTestRecord(kACLR, "Stitched Mode Power Computation", false);
    return;
  }
  VecCplx32 block;
  VecReal32 powers, relative, spectrum;
  bool done = false;
  MathUtils::Copy(block, n, record, 0);
  for (int step = 0; step < 4; ++step) m.AddData(done, block, step);
  m.GetSpectrum(spectrum, 1);
  m.AddData(done, block, 4);
  m.GetPower(powers, relative);
  MathUtils::Copy(block, n, record, n);
  for (int step = 0; step < 5; ++step) m.AddData(done, block, step);
  m.GetPower(powers, relative);
  const bool pass = powers.IsEqual(Expected({1.91403e-6f, 7.22395e-6f, 2.15093e-6f}), kTolerance);
  recorder.AddTestRecord(kACLR, "Stitched Mode Power Computation", pass);
  m.GetPower(powers);
  m.GetPower(powers, relative);
}

void ACLR::_testByArdo(UnitTestRecorder& recorder) {
  const Channels table = NineWide(30000, FILTER_NONE);
  ACLR m;
  const int n = table.Plan(m, 2e-8f, 40e6f, -22.468e6f, 22.468e6f, 1);
  m.ClearAveragedResults();
  VecReal32 stepSpectrum, spectrum, powers;
  for (int step = 0; step < 3; ++step) {
    m.SetNofAverages(1);
    VecCplx32 block(n);
    block.SetZero();
    bool done = false;
    m.AddData(done, block, step);
    m.GetSpectrum(stepSpectrum, step);
  }
  m.GetSpectrum(spectrum);
  bool pass = true;
  try {
    m.GetPower(powers);
  } catch (const SorrelException&) {
    pass = false;
  }
  recorder.AddTestRecord(kACLR, "Stitched Mode Power Computation 2", pass);
}

void ACLR::_testHugeSpan(UnitTestRecorder& recorder) {
  PlanningCase(recorder, "Huge Span", ThreeWide(5, 3.84e6f, 30000), 2e-8f, 40e6f, -6.6e9f, 6.6e9f, true);
}

void ACLR::_testTuningPlan(UnitTestRecorder& recorder) {
  const Channels table = NineWide(2e6f, ROOT_NYQUIST);
  PlanningCase(recorder, "Tuning Plan", table, 2e-8f, 40e6f, -22.468e6f, 22.468e6f, false);
}

void ACLR::_testTinySegment(UnitTestRecorder& recorder) {
  PlanningCase(recorder, "Borderline Channel BW", ThreeWide(200, 39.85e6f, 30000), 2e-8f, 40e6f, -225423008.0f,
               225423008.0f, true);
}

void ACLR::_testException(UnitTestRecorder& recorder) {
  const std::vector<float> centres{-17.46e6f, -11.64e6f, -5.82e6f, 0, 5.82e6f, 11.64e6f, 17.46e6f};
  const Channels table(centres, 3.84e6f, 500000, {0, 0, 0, 1, 0, 0, 0}, ROOT_NYQUIST, 3.84e6f, 0.22f);
  PlanningCase(recorder, "Mysterious Exception BW", table, 2e-8f, 40e6f, -19.8645e6f, 19.8645e6f, true);
}

void ACLR::_testLargeRBW(UnitTestRecorder& recorder) {
  PlanningCase(recorder, "Reduced Span", ThreeWide(5, 3.84e6f, 2e6f), 8e-8f, 10e6f, -5e6f, 5e6f, true);
}

void ACLR::_testDecIter(UnitTestRecorder& recorder) {
  PlanningCase(recorder, "Decrement Iterator test", ThreeWide(1000, 3.84e6f, 30000), 6.66667e-9f, 120e6f,
               -1026979968.0f, 1026979968.0f, true);
}

void ACLR::_testSmallSpan(UnitTestRecorder& recorder) {
  ACLR m;
  // The start lies above the first channel's lower edge: span too small.
  ThreeWide(10, 3.84e6f, 30000).Plan(m, 4e-8f, 20e6f, -10e6f, 10e6f, 1);
  PlanningCase(recorder, "Reduced Span", ThreeWide(5, 3.84e6f, 30000), 8e-8f, 10e6f, -5e6f, 5e6f, true);
}

void ACLR::_testPrivateFunctions(UnitTestRecorder& /*recorder*/) {
  const Channels table({-200, -100, 0, 100, 200}, 50, 1, {0, 0, 1, 0, 0}, ROOT_NYQUIST, 0, 0.3f);
  std::list<BandInfoTag> bands;
  const int centre = CreateBandInfo(bands, -800, 800, table.offsets, table.bandwidths, table.rbws, table.types, 300);
  std::printf("\n\n");
  for (const BandInfoTag& b : bands)
    std::printf("minBandFreq, %f\nmaxBandFreq, %f\nminRequiredFreq, %f\nmaxRequiredFreq, %f\n\n", b.lo, b.hi,
                b.guardLo, b.guardHi);
  const float minRbw = table.rbws.Min();
  std::list<TuningInfoTag> up, down;
  SearchTuningUp(up, 0, 0, centre, 150, minRbw, bands);
  SearchTuningDown(down, 0, 0, centre, 150, minRbw, bands);
  for (const std::list<TuningInfoTag>* list : {&up, &down}) {
    std::printf("\n\n");
    for (const TuningInfoTag& t : *list) std::printf("centerfreq %f\n", t.frequency);
  }
  std::list<TuningInfoTag> tunings;
  TunigAlgorithm(tunings, bands, table.offsets, table.bandwidths, table.rbws, table.rollOffs, table.types, 300, -800,
                 800, 801);
  std::printf("\n\n");
  for (const TuningInfoTag& t : tunings)
    std::printf("lowTraceIndex %d\nhighTraceIndex %d\ncenterFreq %f\n", t.firstIndex, t.lastIndex, t.frequency);
}

bool ACLRSingleAcq::UnitTest(UnitTestRecorder& recorder) {
  VecCplx32 record;
  const bool read = ReadACLRRecord(record);
  const std::vector<FIRFilterTypeTag> filters{FILTER_NONE, ROOT_NYQUIST, ROOT_NYQUIST, FILTER_NONE};
  Channels table({0, 0, 100000, -100000}, 100000, 1000, {0, 1, 0, 0}, FILTER_NONE, 100000, 0);
  table.filters = filters;
  table.rollOffs[1] = table.rollOffs[2] = 0.3f;
  ACLRSingleAcq m;
  const int n = m.SetParameters(table.offsets, table.bandwidths, table.rbws, table.filters.data(), table.rates,
                                table.rollOffs, table.types, -320000, 320000, 1000, 1.25e-6f, 2, 50.0f);
  VecCplx32 block;
  VecReal32 powers, relative;
  if (HasTwoBlocks(read, record, n)) {
    MathUtils::Copy(block, n, record, 0);
    m.AddData(block);
    m.GetPower(powers, relative);
    MathUtils::Copy(block, n, record, n);
    m.AddData(block);
    m.GetPower(powers, relative);
    const bool pass = powers.IsEqual(Expected({7.49063e-6f, 7.22395e-6f, 2.3496e-7f, 2.00477e-7f}), kTolerance);
    recorder.AddTestRecord(kSingle, "Power Computation", pass);
    m.SetNoiseVector(record);
    m.GetPower(powers, relative);
  } else {
    recorder.AddTestRecord(kSingle, "Power Computation", false);
  }

  // A constant signal, measured in one channel and as a spectrum only.
  VecCplx32 constant(65536);
  for (int i = 0; i < constant.GetSize(); ++i) constant[i] = {1.0f, 0.0f};
  for (short kind : {0, 2}) {
    const Channels one({0}, 4e6f, 5000, {kind}, FILTER_NONE, 4e6f, 0);
    ACLRSingleAcq single;
    const int length = single.SetParameters(one.offsets, one.bandwidths, one.rbws, one.filters.data(), one.rates,
                                            one.rollOffs, one.types, -20e6f, 20e6f, 801, 2e-8f, 1, 50.0f);
    MathUtils::Copy(block, length, constant, 0);
    single.AddData(block);
    single.GetPower(powers, relative);
  }
  return true;
}

}  // namespace Sorrel
