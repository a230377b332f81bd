#include "sorrel/AnalogSignal.h"
#include "sorrel/CompositeSignal.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Sorrel;

namespace {

// A burst whose protected child operations the tests reach.
class OpenBurst : public Burst {
 public:
  using CompositeSignal::AddChild;
  using CompositeSignal::CreateChild;
  using CompositeSignal::DeleteChildren;
};

// A leaf that counts its destructions.
class CountedSignal : public PrimitiveSignal {
 public:
  explicit CountedSignal(int* deaths) : m_deaths(deaths) {}
  ~CountedSignal() override { ++*m_deaths; }
  Signal* Clone() const override { return new CountedSignal(*this); }

 private:
  int* m_deaths;
};

// Magnitude profile from (value, count) runs, as real samples.
VecCplx32 Profile(const std::vector<std::pair<float, int>>& runs) {
  int n = 0;
  for (const auto& run : runs) n += run.second;
  VecCplx32 iq(n);
  int i = 0;
  for (const auto& run : runs)
    for (int k = 0; k < run.second; ++k) iq[i++] = {run.first, 0.0f};
  return iq;
}

}  // namespace

TEST(SignalTest, FindBurstCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, int>> runs;
    float hysteresisPercent;
    float dipSamples;  // dip time in sampling intervals; a dip of L samples is a gap of L + 1
    int start, stop;
    bool found;
    int burstStart, burstEnd;
  };
  const Case cases[] = {
      {"plain burst", {{0, 10}, {1, 20}, {0, 10}}, 0, 0, 0, 0, true, 10, 29},
      {"burst on at start is passed over", {{1, 5}, {0, 5}, {1, 10}, {0, 5}}, 0, 0, 0, 0, true, 10, 19},
      {"short dip continues the burst", {{0, 5}, {1, 10}, {0, 3}, {1, 10}, {0, 10}}, 0, 4.5f, 0, 0, true, 5, 27},
      {"dip one sample longer ends it", {{0, 5}, {1, 10}, {0, 3}, {1, 10}, {0, 10}}, 0, 3.5f, 0, 0, true, 5, 14},
      {"several short dips", {{0, 5}, {1, 4}, {0, 2}, {1, 4}, {0, 2}, {1, 4}, {0, 9}}, 0, 3.5f, 0, 0, true, 5, 20},
      {"hysteresis holds above the lower level", {{0, 5}, {1, 10}, {0.45f, 5}, {0, 10}}, 20, 0, 0, 0, true, 5, 19},
      {"no hysteresis ends at the threshold", {{0, 5}, {1, 10}, {0.45f, 5}, {0, 10}}, 0, 0, 0, 0, true, 5, 14},
      {"burst on at the stop, no dip time", {{0, 10}, {1, 10}}, 0, 0, 0, 0, true, 10, 19},
      {"burst on at the stop, dip time", {{0, 10}, {1, 10}}, 0, 2, 0, 0, false, 10, 19},
      {"stop inside the burst", {{0, 10}, {1, 20}}, 0, 0, 0, 15, true, 10, 15},
      {"stop beyond the data is clamped", {{0, 10}, {1, 20}, {0, 10}}, 0, 0, 0, 100, true, 10, 29},
      {"start beyond stop", {{0, 10}, {1, 20}, {0, 10}}, 0, 0, 30, 20, false, 30, 30},
      {"start equal to stop", {{0, 10}, {1, 20}, {0, 10}}, 0, 0, 20, 20, false, 21, 20},
      {"start inside the second burst", {{0, 5}, {1, 5}, {0, 5}, {1, 5}, {0, 5}}, 0, 0, 7, 0, true, 15, 19},
      {"negative start", {{0, 10}, {1, 20}, {0, 10}}, 0, 0, -1, 0, false, -1, -1},
      {"empty input", {}, 0, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    PrimitiveSignal s;
    s.SetSamplingInterval(1e-6);
    s.SetDipTime(c.dipSamples * 1e-6f);
    s.SetHysteresysInPercent(c.hysteresisPercent);
    EXPECT_EQ(s.FindBurst(Profile(c.runs), c.start, c.stop), c.found) << c.name;
    EXPECT_EQ(s.burstStart, c.burstStart) << c.name;
    EXPECT_EQ(s.burstEnd, c.burstEnd) << c.name;
  }
}

TEST(SignalTest, FindBurstNeedsASamplingInterval) {
  PrimitiveSignal s;
  try {
    s.FindBurst(Profile({{0, 5}, {1, 5}, {0, 5}}), 0, 0);
    FAIL() << "searched without a sampling interval";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
}

TEST(SignalTest, SettersStoreTheirValues) {
  PrimitiveSignal s;
  EXPECT_FLOAT_EQ(s.threshold, 0.5f);
  s.SetThresholdIndBc(-6);
  EXPECT_NEAR(s.threshold, 0.501187f, 1e-6f);
  s.SetAnalysisWindow(100, 1);
  EXPECT_EQ(s.windowStart, 100);
  EXPECT_EQ(s.windowEnd, 100);
  s.SetHysteresysInPercent(25);
  EXPECT_FLOAT_EQ(s.hysteresis, 0.25f);
  try {
    s.SetHysteresysInPercent(-1);
    FAIL() << "negative hysteresis accepted";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
  EXPECT_FLOAT_EQ(s.hysteresis, 0.25f);
  s.SetMeasurementFilter(GAUSSIAN, 0.3f);
  EXPECT_EQ(s.filterType, GAUSSIAN);
  EXPECT_FLOAT_EQ(s.filterParameter, 0.3f);
}

TEST(CompositeSignalTest, CreateChildMakesTheAnalogSignals) {
  OpenBurst burst;
  Signal* am = burst.CreateChild(SIGNAL_TYPE_AM);
  ASSERT_NE(dynamic_cast<AMSignal*>(am), nullptr);
  EXPECT_EQ(am->signalType, SIGNAL_TYPE_AM);
  Signal* fm = burst.CreateChild(SIGNAL_TYPE_FM);
  ASSERT_NE(dynamic_cast<FMSignal*>(fm), nullptr);
  EXPECT_EQ(fm->signalType, SIGNAL_TYPE_FM);
  EXPECT_EQ(burst.CreateChild(SIGNAL_TYPE_NONE), nullptr);
  EXPECT_EQ(burst.childCount, 0);  // not attached
  delete am;
  delete fm;
}

TEST(CompositeSignalTest, AddChildRefusesTheSlotAfterTheLast) {
  int deaths = 0;
  {
    OpenBurst burst;
    for (int i = 0; i < CompositeSignal::kMaxChildren; ++i) burst.AddChild(new CountedSignal(&deaths));
    EXPECT_EQ(burst.childCount, 1000);
    CountedSignal* extra = new CountedSignal(&deaths);
    try {
      burst.AddChild(extra);
      FAIL() << "1001st child accepted";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
    }
    EXPECT_EQ(burst.childCount, 1000);
    delete extra;  // still the caller's
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 1001);
}

TEST(CompositeSignalTest, DeleteChildrenKeepsTheCountAndTheDestructorTakesEverySlot) {
  int deaths = 0;
  {
    OpenBurst burst;
    burst.AddChild(new CountedSignal(&deaths));
    burst.AddChild(new CountedSignal(&deaths));
    burst.children[500] = new CountedSignal(&deaths);  // outside the counted slots
    burst.DeleteChildren(nullptr);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(burst.childCount, 2);
    EXPECT_EQ(burst.children[0], nullptr);
    EXPECT_EQ(burst.children[1], nullptr);
    EXPECT_NE(burst.children[500], nullptr);
  }
  EXPECT_EQ(deaths, 3);
}

TEST(CompositeSignalTest, CopiesOwnCopiesOfTheChildren) {
  OpenBurst burst;
  burst.AddChild(burst.CreateChild(SIGNAL_TYPE_FM));
  burst.children[7] = burst.CreateChild(SIGNAL_TYPE_AM);
  static_cast<AnalogSignal*>(burst.children[7])->averageModulation = 1.5f;
  burst.SetThresholdIndBc(-10);

  Burst copy(burst);
  EXPECT_EQ(copy.childCount, 1);
  EXPECT_FLOAT_EQ(copy.threshold, burst.threshold);
  ASSERT_NE(dynamic_cast<FMSignal*>(copy.children[0]), nullptr);
  ASSERT_NE(dynamic_cast<AMSignal*>(copy.children[7]), nullptr);
  EXPECT_NE(copy.children[0], burst.children[0]);
  EXPECT_FLOAT_EQ(static_cast<AnalogSignal*>(copy.children[7])->averageModulation, 1.5f);

  Burst assigned;
  assigned = burst;
  EXPECT_NE(assigned.children[7], burst.children[7]);
  EXPECT_EQ(assigned.children[7]->signalType, SIGNAL_TYPE_AM);
  assigned = assigned;  // self-assignment keeps the children
  EXPECT_NE(assigned.children[7], nullptr);
}

TEST(SignalAnalyzerTest, CorrectionTableIsCopied) {
  class Analyzer : public SignalAnalyzer {};
  Analyzer a;
  VecReal32 first(3), second(2);
  first.SetZero();
  second.SetZero();
  first[1] = 4;
  a.SetCorrectionTable(first, second);
  first[1] = 5;
  EXPECT_EQ(a.correctionTable[0].GetSize(), 3);
  EXPECT_FLOAT_EQ(a.correctionTable[0][1], 4);
  EXPECT_EQ(a.correctionTable[1].GetSize(), 2);
  a.SetSamplingInterval(2e-6);
  EXPECT_DOUBLE_EQ(a.samplingInterval, 2e-6);
}
