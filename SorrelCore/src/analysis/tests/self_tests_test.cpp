#include "self_test_cases.h"
#include "sorrel/ArbRateResampler.h"
#include "sorrel/AudioDemodSupport.h"
#include "sorrel/CWSignalAmplitudeEstimator.h"
#include "sorrel/DitherSignalDetector.h"
#include "sorrel/EVMCalculation.h"
#include "sorrel/IQErrorEstimator.h"
#include "sorrel/MinimumPhase.h"
#include "sorrel/PhaseResampler.h"
#include "sorrel/RateResampler.h"

namespace Sorrel {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Classes, SelfTests,
    ::testing::Values(SelfTestCase{"MinimumPhase", MinimumPhase::UnitTest, 2},
                      SelfTestCase{"EVMCalculation", EVMCalculation::UnitTest, 1},
                      SelfTestCase{"IQErrorEstimator", IQErrorEstimator::UnitTest, 1},
                      SelfTestCase{"RateResampler", RateResampler::UnitTest, 2},
                      SelfTestCase{"ArbRateResampler", ArbRateResampler::UnitTest, 1},
                      SelfTestCase{"PhaseResampler", PhaseResampler::UnitTest, 1},
                      SelfTestCase{"CWSignalAmplitudeEstimator", CWSignalAmplitudeEstimator::UnitTest, 2},
                      SelfTestCase{"DitherSignalDetector", DitherSignalDetector::UnitTest, 1},
                      SelfTestCase{"AudioDemodSupport", AudioDemodSupport::UnitTest, 5},
                      SelfTestCase{"testNB_FM_Typcial", AudioDemodSupport::testNB_FM_Typcial, 1},
                      SelfTestCase{"testWB_FM_ManualAudioBW", AudioDemodSupport::testWB_FM_ManualAudioBW, 1},
                      SelfTestCase{"testWB_FM_AutoAudioBW", AudioDemodSupport::testWB_FM_AutoAudioBW, 1},
                      SelfTestCase{"testNB_FM_ManualAudioBW", AudioDemodSupport::testNB_FM_ManualAudioBW, 1},
                      SelfTestCase{"testNCOPhaseInc", AudioDemodSupport::testNCOPhaseInc, 1}),
    SelfTestCaseName);

}  // namespace
}  // namespace Sorrel
