#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

// The record types of ChannelPower::Setup; nothing reads them.
struct ChannelPowerTuningPlan {};
struct ChannelPowerParameters {};

// A channel-power class of the zero-span family whose operations do
// nothing.
class ANALYSIS_API ChannelPower {
 public:
  ChannelPower();
  ChannelPower(const ChannelPower& other) = default;
  ChannelPower& operator=(const ChannelPower& other);
  void Setup(ChannelPowerTuningPlan& plan, ChannelPowerParameters& parameters);
  void Apply(VecReal32& out, const VecCplx32& iq, int unit);
  void Apply(float& power);
  // Records ("ChannelPower", "Apply", true).
  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
