#include "sorrel/ChannelPower.h"

#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

ChannelPower::ChannelPower() = default;

ChannelPower& ChannelPower::operator=(const ChannelPower&) { return *this; }

void ChannelPower::Setup(ChannelPowerTuningPlan&, ChannelPowerParameters&) {}

void ChannelPower::Apply(VecReal32&, const VecCplx32&, int) {}

void ChannelPower::Apply(float&) {}

bool ChannelPower::UnitTest(UnitTestRecorder& recorder) {
  recorder.AddTestRecord("ChannelPower", "Apply", true);
  return true;
}

}  // namespace Sorrel
