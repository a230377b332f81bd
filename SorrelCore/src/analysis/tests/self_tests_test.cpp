#include "sorrel/ArbRateResampler.h"
#include "sorrel/AudioDemodSupport.h"
#include "sorrel/CWSignalAmplitudeEstimator.h"
#include "sorrel/DitherSignalDetector.h"
#include "sorrel/EVMCalculation.h"
#include "sorrel/IQErrorEstimator.h"
#include "sorrel/MinimumPhase.h"
#include "sorrel/PhaseResampler.h"
#include "sorrel/RateResampler.h"
#include "self_test_cases.h"

#include <gtest/gtest.h>

namespace Sorrel {
namespace {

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
    SelfTestName);

}  // namespace
}  // namespace Sorrel
