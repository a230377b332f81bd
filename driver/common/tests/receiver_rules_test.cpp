/*
 * Checks the receiver's tuning, span, level, attenuation and frame timing rules against worked
 * examples. A table pairs a model with a rule and the expected number; the model picks the wide or
 * narrow profile, the rule is called with it, and the result is compared. Small helpers shorten
 * the calls by building level settings or picking one part of a split frequency. A second test
 * sends requests far beyond any limit and expects the limit itself. The rules keep no state
 * between calls here, so cases may be added in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/named_settings.h"
#include "driver/receiver_rules.h"

namespace driver::receiver {
namespace {

// The new-board family-A models run the wide profile without SyntheShift;
// the KTV410/KTV460 run the narrow one.
enum class Model { FamilyB, NewBoard, Ktv460 };

// Family B and the new board share the wide profile, so they differ only in the arguments their
// cases pass.
Profile ProfileOf(Model m) { return m == Model::Ktv460 ? NarrowRfProfile() : WideRfProfile(); }

// The rule returns double, so integer levels and attenuations are converted and one comparison
// serves all cases. The frame timing rules ignore the profile they are given.
struct RuleCase {
  const char* title;
  Model model;
  std::function<double(const Profile&)> rule;
  double expected;
};

// Levels for mixer mode, where the attenuation is derived from the reference and mixer levels; the
// attenuation itself is left at 0.
const Levels kMixer(int32_t referenceLevel, int32_t mixerLevel) { return {true, referenceLevel, mixerLevel, 0}; }
// Levels for the mode with a set attenuation. The reference level 0 and mixer level -25 only fill
// the remaining members.
const Levels kRfAtt(int32_t rfAtt) { return {false, 0, -25, rfAtt}; }

double Dc(const Profile& p, Band b, double f, bool shift) { return SplitCenterFrequency(p, b, f, shift).dc; }
double Bb(const Profile& p, Band b, double f, bool shift) { return SplitCenterFrequency(p, b, f, shift).bb; }
// The item lists run from large to small, so the first entry not above the request is the largest
// span that fits: 15 MHz gives 10M in the baseband list and 7 MHz gives 5M on RF1.
double SpanItem(const Profile& p, Band b, double requested) {
  // The literal has to be converted to std::string, so the conditional yields a temporary; binding
  // it to a const reference keeps it alive until the function returns.
  const std::string& items = NoRfPath(b) ? "20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100"
                                         : p.rfSpanItems;
  // Text that cannot be read as a number becomes 0, which no span case expects.
  return static_cast<double>(tavik::EngToFloatDef(named_settings::FirstEntryAtMost(items, requested), 0));
}

TEST(ReceiverRulesTest, ProfilesFollowTheExamples) {
  using B = Band;
  // CenterFrequencyWithin takes the span before the requested centre. In baseband a 10 MHz span
  // keeps the centre between 5 and 15 MHz, so half the span fits on either side within 0 to 20
  // MHz. On RF1 a 2 MHz span raises 10 MHz to 16 MHz, and that result is the input of the tuning
  // case after it: 21 MHz - 5 MHz. With attenuation 8 the highest reference level is 3, which is 8
  // plus the highest mixer level, -5. A request of 7 dB becomes 8 on the wide RF1 but 10 on RF3
  // and on the narrow profile.
  const std::vector<RuleCase> cases = {
      {"RF1 1.5 GHz tuning", Model::FamilyB, [](auto& p) { return Dc(p, B::Rf1, 1.5e9, false); }, 1.501e9},
      {"RF1 1.5 GHz baseband", Model::FamilyB, [](auto& p) { return Bb(p, B::Rf1, 1.5e9, false); }, -1e6},
      {"SyntheShift tuning", Model::FamilyB, [](auto& p) { return Dc(p, B::Rf1, 1.5e9, true); }, 1.5e9},
      {"SyntheShift baseband", Model::FamilyB, [](auto& p) { return Bb(p, B::Rf1, 1.5e9, true); }, 0},
      {"RF1 floor clip", Model::FamilyB, [](auto& p) { return CenterFrequencyWithin(p, B::Rf1, 2e6, 10e6); }, 16e6},
      {"RF1 floor tuning", Model::FamilyB, [](auto& p) { return Dc(p, B::Rf1, 16e6, false); }, 21e6},
      {"RF1 floor baseband", Model::FamilyB, [](auto& p) { return Bb(p, B::Rf1, 16e6, false); }, -5e6},
      {"RF2 tuning", Model::FamilyB, [](auto& p) { return Dc(p, B::Rf2, 5e9, false); }, 1.501e9},
      {"RF3 tuning", Model::FamilyB, [](auto& p) { return Dc(p, B::Rf3, 6e9, false); }, 1.5e9},
      {"RF3 baseband", Model::FamilyB, [](auto& p) { return Bb(p, B::Rf3, 6e9, false); }, 0},
      {"IQ centre", Model::FamilyB, [](auto& p) { return CenterFrequencyWithin(p, B::Iq, 15e6, 5e6); }, 0},
      {"Baseband centre low", Model::FamilyB, [](auto& p) { return CenterFrequencyWithin(p, B::Baseband, 10e6, 1e6); }, 5e6},
      {"Baseband centre high", Model::FamilyB, [](auto& p) { return CenterFrequencyWithin(p, B::Baseband, 10e6, 19e6); }, 15e6},
      {"Cal centre", Model::FamilyB, [](auto& p) { return CenterFrequencyWithin(p, B::Cal, 2e6, 1e9); }, 50e6},
      {"Baseband span 15M", Model::FamilyB, [](auto& p) { return SpanItem(p, B::Baseband, 15e6); }, 10e6},
      {"Span 7M", Model::FamilyB, [](auto& p) { return SpanItem(p, B::Rf1, 7e6); }, 5e6},
      {"IQ level", Model::FamilyB, [](auto& p) { return ReferenceLevelWithin(p, B::Iq, kMixer(0, -25), 15); }, 10},
      {"Baseband level", Model::FamilyB, [](auto& p) { return ReferenceLevelWithin(p, B::Baseband, kMixer(0, -25), -29); }, -28},
      {"Mixer RF1 0 dBm", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf1, kMixer(0, -25), 0); }, 20},
      {"Mixer RF1 7 dBm", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf1, kMixer(7, -25), 0); }, 28},
      {"Mixer RF1 -30 dBm", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf1, kMixer(-30, -25), 0); }, 0},
      {"RF2 mixer level", Model::FamilyB, [](auto& p) { return MixerLevelWithin(p, B::Rf2, -10); }, -15},
      {"RF2 mixer 5 dBm", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf2, kMixer(5, -15), 0); }, 20},
      {"RFAtt mode RF1", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf1, kRfAtt(20), 7); }, 8},
      {"RFAtt mode RF3", Model::FamilyB, [](auto& p) { return RfAttFor(p, B::Rf3, kRfAtt(20), 7); }, 10},
      {"RFAtt mode level floor", Model::FamilyB, [](auto& p) { return ReferenceLevelWithin(p, B::Rf1, kRfAtt(8), -99); }, -42},
      {"RFAtt mode level top", Model::FamilyB, [](auto& p) { return ReferenceLevelWithin(p, B::Rf1, kRfAtt(8), 99); }, 3},
      {"Frame 5 MHz", Model::FamilyB, [](auto&) { return FrameTimingFor(5e6, true).length; }, 160e-6},
      {"Frame 5 MHz Min", Model::FamilyB, [](auto&) { return FrameTimingFor(5e6, false).period; }, 40e-6},
      // New board set of family A: no SyntheShift, the same receiver.
      {"New board 36M baseband", Model::NewBoard, [](auto& p) { return SpanItem(p, B::Baseband, 36e6); }, 20e6},
      {"New board 36M RF1", Model::NewBoard, [](auto& p) { return SpanItem(p, B::Rf1, 36e6); }, 15e6},
      {"New board RF1 clip", Model::NewBoard, [](auto& p) { return CenterFrequencyWithin(p, B::Rf1, 2e6, 10e6); }, 16e6},
      {"New board RF1 tuning", Model::NewBoard, [](auto& p) { return Dc(p, B::Rf1, 16e6, false); }, 21e6},
      {"New board RF1 baseband", Model::NewBoard, [](auto& p) { return Bb(p, B::Rf1, 16e6, false); }, -5e6},
      {"New board baseband level", Model::NewBoard, [](auto& p) { return ReferenceLevelWithin(p, B::Baseband, kMixer(0, -25), -29); }, -28},
      {"New board RFAtt 7", Model::NewBoard, [](auto& p) { return RfAttFor(p, B::Rf1, kRfAtt(20), 7); }, 8},
      {"New board mixer 0", Model::NewBoard, [](auto& p) { return MixerLevelWithin(p, B::Rf1, 0); }, -5},
      {"New board 100 kHz frame", Model::NewBoard, [](auto&) { return FrameTimingFor(100e3, false).length; }, 6.4e-3},
      {"New board 100 kHz Min", Model::NewBoard, [](auto&) { return FrameTimingFor(100e3, false).period; }, 100e-6},
      // KTV410/KTV460.
      {"KTV RF1 span", Model::Ktv460, [](auto& p) { return SpanItem(p, B::Rf1, 15e6); }, 10e6},
      {"KTV baseband 20M", Model::Ktv460, [](auto& p) { return SpanItem(p, B::Baseband, 20e6); }, 20e6},
      {"KTV RF1 clip", Model::Ktv460, [](auto& p) { return CenterFrequencyWithin(p, B::Rf1, 2e6, 5e6); }, 11e6},
      {"KTV RF1 tuning", Model::Ktv460, [](auto& p) { return Dc(p, B::Rf1, 11e6, false); }, 16e6},
      {"KTV RF1 baseband", Model::Ktv460, [](auto& p) { return Bb(p, B::Rf1, 11e6, false); }, -5e6},
      {"KTV mixer level", Model::Ktv460, [](auto& p) { return MixerLevelWithin(p, B::Rf1, -10); }, -15},
      {"KTV level by the coarse floor", Model::Ktv460, [](auto& p) { return ReferenceLevelWithin(p, B::Rf1, kMixer(0, -15), -19); }, -19},
      {"KTV level floor", Model::Ktv460, [](auto& p) { return MixerModeLevelFloor(p, B::Rf1, -15); }, -19},
      {"KTV mixer -19 dBm", Model::Ktv460, [](auto& p) { return RfAttFor(p, B::Rf1, kMixer(-19, -15), 0); }, 0},
      {"KTV mixer -5 dBm", Model::Ktv460, [](auto& p) { return RfAttFor(p, B::Rf1, kMixer(-5, -15), 0); }, 10},
      {"KTV RFAtt 7", Model::Ktv460, [](auto& p) { return RfAttFor(p, B::Rf1, kRfAtt(20), 7); }, 10},
      {"KTV baseband 15", Model::Ktv460, [](auto& p) { return ReferenceLevelWithin(p, B::Baseband, kMixer(0, -25), 15); }, 10},
      {"KTV baseband -29", Model::Ktv460, [](auto& p) { return ReferenceLevelWithin(p, B::Baseband, kMixer(0, -25), -29); }, -20},
  };
  // The tolerance is absolute. For frame times it is a nanosecond, but near 1.5 GHz neighbouring
  // doubles are further apart than 1e-9, so those frequencies have to match exactly. A failed case
  // does not stop the loop, and its title tells which one it was.
  for (const RuleCase& c : cases) EXPECT_NEAR(c.rule(ProfileOf(c.model)), c.expected, 1e-9) << c.title;
}

// A value such as 1e300 fits no integer type, and converting it would be undefined, so a rule with
// an integer result has to apply its limits while the request is still floating point.
TEST(ReceiverRulesTest, RequestsFarOutsideGiveTheNearestLimit) {
  const Profile p = WideRfProfile();
  EXPECT_EQ(ReferenceLevelWithin(p, Band::Baseband, kMixer(0, -25), 1e300L), 20);
  // The request decides here, not the attenuation of 20 in the levels; a negative one ends at 0.
  EXPECT_EQ(RfAttFor(p, Band::Rf1, kRfAtt(20), -1e300L), 0);
  // The same limit of -5 that a request of 0 meets in the table above.
  EXPECT_EQ(MixerLevelWithin(p, Band::Rf1, 1e300L), -5);
  EXPECT_DOUBLE_EQ(CenterFrequencyWithin(p, Band::Rf2, 1e6, 1e300L), 6.5e9);
}

}  // namespace
}  // namespace driver::receiver
