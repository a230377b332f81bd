#include "sorrel/ArbRateResampler.h"
#include "sorrel/AudioDemodSupport.h"
#include "sorrel/CWSignalAmplitudeEstimator.h"
#include "sorrel/DitherSignalDetector.h"
#include "sorrel/EVMCalculation.h"
#include "sorrel/IQErrorEstimator.h"
#include "sorrel/MinimumPhase.h"
#include "sorrel/PhaseResampler.h"
#include "sorrel/RateResampler.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

namespace Sorrel {
namespace {

struct SelfTest {
  const char* name;
  bool (*run)(UnitTestRecorder&);
  int records;
};

class SelfTests : public ::testing::TestWithParam<SelfTest> {};

TEST_P(SelfTests, RecordAndPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(GetParam().run(recorder));
  EXPECT_EQ(recorder.GetTestCount(), GetParam().records);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SelfTests,
    ::testing::Values(SelfTest{"MinimumPhase", MinimumPhase::UnitTest, 2},
                      SelfTest{"EVMCalculation", EVMCalculation::UnitTest, 1},
                      SelfTest{"IQErrorEstimator", IQErrorEstimator::UnitTest, 1},
                      SelfTest{"RateResampler", RateResampler::UnitTest, 2},
                      SelfTest{"ArbRateResampler", ArbRateResampler::UnitTest, 1},
                      SelfTest{"PhaseResampler", PhaseResampler::UnitTest, 1},
                      SelfTest{"CWSignalAmplitudeEstimator", CWSignalAmplitudeEstimator::UnitTest, 2},
                      SelfTest{"DitherSignalDetector", DitherSignalDetector::UnitTest, 1},
                      SelfTest{"AudioDemodSupport", AudioDemodSupport::UnitTest, 5},
                      SelfTest{"testNB_FM_Typcial", AudioDemodSupport::testNB_FM_Typcial, 1},
                      SelfTest{"testWB_FM_ManualAudioBW", AudioDemodSupport::testWB_FM_ManualAudioBW, 1},
                      SelfTest{"testWB_FM_AutoAudioBW", AudioDemodSupport::testWB_FM_AutoAudioBW, 1},
                      SelfTest{"testNB_FM_ManualAudioBW", AudioDemodSupport::testNB_FM_ManualAudioBW, 1},
                      SelfTest{"testNCOPhaseInc", AudioDemodSupport::testNCOPhaseInc, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Sorrel
