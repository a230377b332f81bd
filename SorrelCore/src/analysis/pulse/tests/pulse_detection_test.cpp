/*
 * Checks the steps before the pulse measurement one at a time: intensity vectors, detection level,
 * pulse search, the choice of an interpolation factor and the interpolation itself. Most signals
 * are written as runs of a level and its length, so the expected indices can be counted by hand. A
 * pulse is a triple of rise, fall and next rise, and the same triples tell the region
 * interpolation where to work.
 */
#include "pulse_test_support.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Sorrel;

namespace {

bool SameList(const PulseIndexList& list, const std::vector<PulseIndeciesTag>& expected) {
  // Equal sizes are settled first, so e cannot run past the end in the loop.
  if (list.size() != expected.size()) return false;
  auto e = expected.begin();
  for (const PulseIndeciesTag& p : list) {
    if (p.rise != e->rise || p.fall != e->fall || p.nextRise != e->nextRise) return false;
    ++e;
  }
  return true;
}

std::string Text(const PulseIndexList& list) {
  std::string s;
  for (const PulseIndeciesTag& p : list)
    s += "{" + std::to_string(p.rise) + "," + std::to_string(p.fall) + "," + std::to_string(p.nextRise) + "}";
  return s;
}

}  // namespace

TEST(PulseDetection, IntensityUnits) {
  PulseTrain t;
  VecCplx32 iq(2);
  // The first sample has magnitude 5 and power 25 / 100 = 0.25, the second magnitude 10, power 1
  // and RMS magnitude 7.07.
  iq[0] = {3, 4};
  iq[1] = {0, -10};
  VecReal32 out;
  ASSERT_TRUE(t.GenerateIntensity(out, iq, PULSE_INTENSITY_MAGNITUDE));
  EXPECT_FLOAT_EQ(out[0], 5);
  ASSERT_TRUE(t.GenerateIntensity(out, iq, PULSE_INTENSITY_RMS_MAGNITUDE));
  EXPECT_FLOAT_EQ(out[1], 10 / 1.4142135f);
  ASSERT_TRUE(t.GenerateIntensity(out, iq, PULSE_INTENSITY_POWER));
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  t.GeneratePowerVector(out, iq);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  t.GenerateAbsVoltageVector(out, iq);
  EXPECT_FLOAT_EQ(out[1], 10);

  // An unknown unit is reported on standard output, so the capture must start before the call.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(t.GenerateIntensity(out, iq, static_cast<PulseIntensityUnitTag>(7)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not supported PulseIntensityMode\n");
  EXPECT_FLOAT_EQ(out[1], 10);  // left as it was
}

TEST(PulseDetection, DetectionLevelAroundThePeak) {
  // The level is the ratio times the mean of the peak and the neighbours it has. A peak at either
  // end has one: (4 + 2) / 2 * 0.5 = 1.5. A single sample has none: 8 * 0.5 = 4.
  PulseTrain t;
  EXPECT_FLOAT_EQ(t.GenerateThresholdToFindPulse(Runs({{4, 1}, {2, 1}, {0, 3}}), 0.5f), 1.5f);  // peak first
  EXPECT_FLOAT_EQ(t.GenerateThresholdToFindPulse(Runs({{0, 3}, {2, 1}, {4, 1}}), 0.5f), 1.5f);  // peak last
  EXPECT_FLOAT_EQ(t.GenerateThresholdToFindPulse(Runs({{0, 2}, {3, 1}, {6, 1}, {0, 2}}), 1.0f),
                  (3 + 6 + 0) * 0.33333334f);
  EXPECT_FLOAT_EQ(t.GenerateThresholdToFindPulse(Runs({{8, 1}}), 0.5f), 4);
}

TEST(PulseDetection, FindPulseCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, int>> runs;
    int start, end, dip, maxCount;
    std::vector<PulseIndeciesTag> pulses;
  };
  // Each case lists start, end, dip and maxCount after its runs. Rise is the first sample that is
  // on and fall the first that is off again, so ten quiet and ten high samples give 10 and 20. A
  // pulse enters the list only once the next rise is found, which is why an isolated one yields
  // nothing. An end of 0 searches the whole signal.
  const Case cases[] = {
      {"the last rise makes no pulse",
       {{0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}}, 0, 0, 0, 100,
       {{10, 20, 30}, {30, 40, 50}}},
      {"a pulse on at the start is skipped",
       {{1, 5}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 5}}, 0, 0, 0, 100, {{15, 25, 35}}},
      {"a sample above the lower level keeps the pulse on",
       {{0, 10}, {1, 5}, {0.47f, 3}, {1, 5}, {0, 10}, {1, 5}, {0, 5}}, 0, 0, 0, 100, {{10, 23, 33}}},
      {"a dip of dip samples merges", {{0, 10}, {1, 10}, {0, 3}, {1, 10}, {0, 10}, {1, 5}, {0, 5}}, 0, 0, 3, 100,
       {{10, 33, 43}}},
      {"a dip of dip + 1 separates", {{0, 10}, {1, 10}, {0, 3}, {1, 10}, {0, 10}, {1, 5}, {0, 5}}, 0, 0, 2, 100,
       {{10, 20, 23}, {23, 33, 43}}},
      {"maxCount stops the search",
       {{0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}}, 0, 0, 0, 1, {{10, 20, 30}}},
      {"maxCount 0", {{0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}}, 0, 0, 0, 0, {}},
      {"the end index limits the search",
       {{0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}}, 0, 35, 0, 100, {{10, 20, 30}}},
      {"start after the first rise",
       {{0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}}, 22, 0, 0, 100, {{30, 40, 50}}},
      {"an isolated pulse", {{0, 10}, {1, 10}, {0, 10}}, 0, 0, 0, 100, {}},
      {"never quiet", {{1, 10}}, 0, 0, 0, 100, {}},
  };
  PulseTrain t;
  for (const Case& c : cases) {
    PulseIndexList list;
    list.push_back({-1, -1, -1});  // cleared by the search
    // A pulse starts at the level 0.5 but ends only below 0.45, so the run at 0.47 does not split
    // it.
    const int count = t.FindPulse(list, Runs(c.runs), c.start, c.end, 0.5f, 0.45f, c.dip, c.maxCount);
    EXPECT_EQ(count, static_cast<int>(c.pulses.size())) << c.name;
    EXPECT_TRUE(SameList(list, c.pulses)) << c.name << ": " << Text(list);
  }
}

TEST(PulseDetection, WidthFactor) {
  PulseTrain t;
  struct Case {
    int width, factor;
  };
  // The second pulse is 5 samples narrower than the first and decides the factor. The expected
  // values are the smallest that stretch it to at least 6 samples: 4 needs 2, 2 needs 3 and 1
  // needs 6.
  for (const Case& c : {Case{6, 1}, Case{10, 1}, Case{2, 3}, Case{5, 2}, Case{1, 6}, Case{4, 2}}) {
    PulseIndexList list{{10, 10 + c.width + 5, 40}, {40, 40 + c.width, 80}};
    EXPECT_EQ(t.CheckPulseWidth(list), c.factor) << c.width;
  }
  EXPECT_EQ(t.CheckPulseWidth({}), 1);
}

TEST(PulseDetection, EdgeFactorFromTheShorterEdge) {
  struct Case {
    float riseLength, fallLength;
    int factor;
  };
  // The shorter of the two edges counts: 4 samples or more need no interpolation and about 3 give
  // factor 2. An edge of half a sample gives 4, and so does a negative length.
  const Case cases[] = {{4, 9, 1}, {10, 4.5f, 1}, {3, 8, 2}, {2.9f, 8, 2}, {0.5f, 8, 4}, {8, -1, 4}};
  for (int i = 0; i < 6; ++i) {
    PulseTrain t;
    t.m_nofPulses = 2;
    t.CreateResultStructure(true);
    for (int k = 0; k < 2; ++k) {
      PulseEdgeModel& m = t.m_records[k]->m_model;
      m.riseStart = -2;
      // Only the second record gets the short edges, so the factor must come from the shortest
      // edge of all records.
      m.riseEnd = m.riseStart + (k == 1 ? cases[i].riseLength : 20);
      m.fallStart = 30;
      m.fallEnd = m.fallStart + (k == 1 ? cases[i].fallLength : 20);
    }
    EXPECT_EQ(t.CheckRisingFalling(), cases[i].factor) << i;
  }
  PulseTrain none;
  EXPECT_EQ(none.CheckRisingFalling(), 1);
}

TEST(PulseDetection, InterpolationKeepsTheSamplesAndRefusesFactorZero) {
  PulseTrain t;
  VecCplx32 iq(20);
  for (int i = 0; i < 20; ++i) iq[i] = {std::sin(0.3f * i), std::cos(0.7f * i)};
  VecCplx32 out;
  t.Interpolate(out, iq, 3);
  ASSERT_EQ(out.GetSize(), 60);
  for (int i = 0; i < 20; ++i) {
    EXPECT_NEAR(out[3 * i].re, iq[i].re, 1e-6) << i;
    EXPECT_NEAR(out[3 * i].im, iq[i].im, 1e-6) << i;
  }
  VecCplx32 inPlace(iq);
  // Input and output are the same vector here, and the result must equal the separate one exactly.
  t.Interpolate(inPlace, inPlace, 3);
  for (int p = 0; p < 60; ++p) EXPECT_EQ(inPlace[p].re, out[p].re);
  EXPECT_THROW(t.Interpolate(out, iq, 0), SorrelException);
}

TEST(PulseDetection, PulseRegionsMergeAcrossShortGaps) {
  // Pulses of 10 samples at 60 and 110 (gap 40: one region) and at 400
  // (gap 280: a region of its own); a varying signal everywhere, so an
  // interpolated sample differs from a repeated one.
  const int n = 600, k = 2;
  VecCplx32 iq(n);
  for (int i = 0; i < n; ++i) iq[i] = {std::sin(0.9f * i), std::cos(0.4f * i)};
  // Each region reaches 25 samples beyond its pulses. 70 + 25 passes 110 - 25, so the first two
  // pulses share a region, while the third stands far apart.
  PulseIndexList pulses{{60, 70, 110}, {110, 120, 400}, {400, 410, 500}};
  PulseTrain t;
  VecCplx32 out;
  t.Interpolate(out, iq, k, pulses);
  ASSERT_EQ(out.GetSize(), n * k);
  // Outside the regions each input sample is simply held k times, so the second copy equals it
  // exactly; inside, it is an interpolated value.
  auto repeated = [&](int i) { return out[k * i + 1].re == iq[i].re && out[k * i + 1].im == iq[i].im; };
  EXPECT_TRUE(repeated(10));                         // before the first region
  EXPECT_FALSE(repeated(35));                        // region start 60 - 25
  EXPECT_TRUE(repeated(34));
  EXPECT_FALSE(repeated(90));                        // between the merged pulses
  EXPECT_FALSE(repeated(144));                       // region end 120 + 25 (its last sample extrapolates)
  EXPECT_TRUE(repeated(146));
  EXPECT_TRUE(repeated(300));                        // between the regions
  EXPECT_FALSE(repeated(380));                       // 400 - 20
  EXPECT_TRUE(repeated(470));                        // after the last region
  for (int i = 0; i < n; ++i) {                      // the input samples are kept
    EXPECT_NEAR(out[k * i].re, iq[i].re, 1e-6) << i;
  }

  VecCplx32 same;
  // Factor 1 passes the signal through unchanged, whatever the regions.
  t.Interpolate(same, iq, 1, pulses);
  ASSERT_EQ(same.GetSize(), n);
  EXPECT_EQ(same[77].im, iq[77].im);
}

TEST(PulseDetection, ResamplerInterpolation) {
  // A tone of 0.01 cycles per sample becomes one of 0.005 at twice the rate.
  const int n = 400;
  VecCplx32 iq(n);
  for (int i = 0; i < n; ++i) iq[i] = {std::cos(0.02f * 3.14159265f * i), std::sin(0.02f * 3.14159265f * i)};
  PulseTrain t;
  VecCplx32 out;
  t.Interpolate2(out, iq, 2, {});
  ASSERT_GT(out.GetSize(), n);
  // The step is taken in the middle, away from the block's ends.
  const int mid = out.GetSize() / 2;
  // This is the angle of one sample times the conjugate of the one before, the phase step between
  // them: 0.02 pi at the input becomes 0.01 pi at twice the rate.
  const float step = std::atan2(out[mid + 1].im * out[mid].re - out[mid + 1].re * out[mid].im,
                                out[mid + 1].re * out[mid].re + out[mid + 1].im * out[mid].im);
  EXPECT_NEAR(step, 0.01f * 3.14159265f, 1e-4f);
  EXPECT_THROW(t.Interpolate2(out, iq, 0, {}), SorrelException);
}
