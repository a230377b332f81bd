/*
 * Holds the rules that bring requested receiver settings to values the hardware accepts and derive
 * the tuning and frame timing from them. A Profile carries the differences between receivers, and
 * Band selects the rule within it. In mixer mode the level, attenuation and mixer level depend on
 * each other, so the floors, steps and thresholds of those functions must be changed together.
 */
#include "driver/receiver_rules.h"

#include <algorithm>
#include <cmath>

#include "driver/value_helpers.h"
#include "tavik/rounding.h"

namespace driver::receiver {
namespace {

struct FrameRow {
  double span, length, minPeriod;
};
constexpr FrameRow kFrameRows[] = {
    {20e6, 40e-6, 40e-6},    {15e6, 40e-6, 40e-6},     {10e6, 80e-6, 40e-6},    {5e6, 160e-6, 40e-6},
    {2e6, 320e-6, 40e-6},    {1e6, 640e-6, 40e-6},     {500e3, 1.28e-3, 40e-6}, {200e3, 3.2e-3, 50e-6},
    {100e3, 6.4e-3, 100e-6}, {50e3, 12.8e-3, 200e-6}, {20e3, 32e-3, 500e-6},   {10e3, 64e-3, 1e-3},
    {5e3, 128e-3, 2e-3},     {2e3, 320e-3, 5e-3},      {1e3, 640e-3, 10e-3},    {500, 1.28, 20e-3},
    {200, 3.2, 50e-3},
};
constexpr FrameRow kSlowestFrame = {100, 6.4, 100e-3};

}  // namespace

Profile WideRfProfile() { return Profile{}; }

// Only the differences from the default Profile are set here.
Profile NarrowRfProfile() {
  Profile p;
  p.rfSpanRange = "ENG,100,10e6";
  p.rfSpanItems = "10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100";
  p.rf1Offset = 10e6;
  p.tuningFloor = 15e6;
  p.coarseRfEverywhere = true;
  p.basebandLevelStep = 10;
  return p;
}

bool IsRf(Band band) { return band == Band::Rf1 || band == Band::Rf2 || band == Band::Rf3 || band == Band::Cal; }
bool NoRfPath(Band band) { return band == Band::Baseband || band == Band::Iq; }
bool Coarse(const Profile& p, Band band) {
  return band == Band::Rf2 || band == Band::Rf3 || (p.coarseRfEverywhere && !NoRfPath(band));
}

double CenterFrequencyWithin(const Profile& p, Band band, double span, long double requested) {
  const double half = span / 2;
  const double v = static_cast<double>(std::clamp<long double>(requested, -1e12L, 1e12L));
  switch (band) {
    case Band::Iq: return 0;
    case Band::Rf1: return std::clamp(v, half + p.rf1Offset, 3.5e9);
    case Band::Rf2: return std::clamp(v, 3.5e9, 6.5e9);
    case Band::Rf3: return std::clamp(v, 5e9, 8e9);
    case Band::Cal: return 50e6;
    // Written without std::clamp, which requires its low bound not to exceed the high one; a span
    // above 20e6 would break that.
    default: return v < half ? half : v > 20e6 - half ? 20e6 - half : v;  // Baseband and None
  }
}

// The parts add up to the band's frequency f, and the steps below move amounts between them. With
// a tuning floor of 15e6, 100.3e6 in Rf1 first gives 101e6 and -0.7e6, then 100e6 and 0.3e6, and
// finally 16e6 and 84.3e6.
Tuning SplitCenterFrequency(const Profile& p, Band band, double centerFrequency, bool syntheShift) {
  double f = centerFrequency;
  if (band == Band::Rf2) f -= 3.5e9;
  if (band == Band::Rf3) f -= 4.5e9;
  const double mhz = (f + 1e6) / 1e6;
  Tuning t{std::trunc(mhz) * 1e6, (mhz - std::trunc(mhz)) * 1e6 - 1e6};
  if ((syntheShift && CompareCoarse(t.bb, -1e6) == 0) || CompareCoarse(t.dc, 3.5e9) < 0) {
    t.dc -= 1e6;
    t.bb += 1e6;
  }
  if ((band == Band::Rf1 || band == Band::Cal) && CompareCoarse(t.dc, p.tuningFloor) >= 0) {
    t.bb += t.dc - (p.tuningFloor + 1e6);
    t.dc = p.tuningFloor + 1e6;
  }
  if (band == Band::Rf3) {
    t.dc -= 1e6;
    // In Rf3 the second part is inverted, so f is now dc minus bb. Adding 0.0 turns a negative
    // zero into a plain one.
    t.bb = -(t.bb + 1e6) + 0.0;
  }
  return t;
}

int32_t MixerModeLevelFloor(const Profile& p, Band band, int32_t mixerLevel) {
  if (Coarse(p, band)) return mixerLevel == -5 ? -9 : mixerLevel == -15 ? -19 : -50;
  switch (mixerLevel) {
    case -5: return -1;
    case -10: return -5;
    case -15: return -11;
    case -20: return -15;
    default: return -51;
  }
}

int32_t ReferenceLevelWithin(const Profile& p, Band band, const Levels& now, long double requested) {
  if (band == Band::Iq) return RoundedWithin(requested, -10, 20) / 10 * 10;
  // Integer division drops towards zero, so with a step of 10 a request of -17 becomes -10.
  if (!IsRf(band)) return RoundedWithin(requested, -30, 20) / p.basebandLevelStep * p.basebandLevelStep;
  const int32_t low = now.mixerMode ? MixerModeLevelFloor(p, band, now.mixerLevel) : now.rfAtt - 50;
  const int32_t high = now.mixerMode ? 30 : std::min(now.rfAtt - 5, 30);
  // The upper limit is applied last and wins if the two cross. Outside mixer mode an attenuation
  // of 10 allows -40 to 5.
  return std::min(std::max(RoundedWithin(requested, -1000, 1000), low), high);
}

int32_t RfAttFor(const Profile& p, Band band, const Levels& now, long double requested) {
  if (!now.mixerMode) {
    const int32_t step = Coarse(p, band) ? 10 : 2;
    // Rounds up to the next step: 13 becomes 14 in steps of 2 and 20 in steps of 10.
    return step * CeilChecked(RoundedWithin(requested, 0, 50) / double(step));
  }
  const int32_t d = now.referenceLevel, c = now.mixerLevel;
  if (Coarse(p, band)) {
    static constexpr int32_t kThresholds[] = {21, 11, 1, -9, -19};
    // Takes 10 off for each threshold above the reference level: mixer level -10 and reference
    // level 5 start at 40, pass 21 and 11, and end at 20.
    int32_t att = c >= -5 ? 30 : c >= -15 ? 40 : 50;
    for (int32_t threshold : kThresholds) {
      if (d >= threshold) break;
      att = std::max(att - 10, 0);
    }
    return att;
  }
  const int32_t k = c >= -5 ? 1 : c >= -10 ? 5 : c >= -15 ? 11 : c >= -20 ? 15 : 21;
  // The other offsets mirror the floors of MixerModeLevelFloor, which keep d + k from going
  // negative; here the floor is -51, so low levels need this exit.
  if (k == 21 && d < -21) return 0;
  return 2 * ((d + k) / 2);
}

int32_t MixerLevelWithin(const Profile& p, Band band, long double requested) {
  // Rounds down to a multiple of 5, so -12 becomes -15. Coarse bands are left with -5, -15 and
  // -25.
  int32_t m = 5 * tavik::FloorChecked(RoundedWithin(requested, -25, -5) / 5.0L);
  if (Coarse(p, band) && m == -20) m = -25;
  if (Coarse(p, band) && m == -10) m = -15;
  return m;
}

FrameTiming FrameTimingFor(double span, bool frameUpdateMax) {
  // Stays in place for a span that matches no row.
  const FrameRow* row = &kSlowestFrame;
  for (const FrameRow& r : kFrameRows)
    if (CompareCoarse(span, r.span) == 0) {
      row = &r;
      break;
    }
  // With frameUpdateMax the period equals the frame length, so frames do not overlap; at a span of
  // 1e6 it is 640e-6 instead of 40e-6.
  return {row->length, frameUpdateMax ? row->length : row->minPeriod};
}

}  // namespace driver::receiver
