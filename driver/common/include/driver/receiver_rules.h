#pragma once

// The receiver rules of the drivers with family B's receiver (the family-B
// models, and the family-A models with the newer board set): band limits,
// the split of the centre frequency into a whole-MHz tuning frequency and a
// baseband offset, reference level, RF attenuation and mixer level, and the
// frame timing of each span. They know no setup record: each driver maps
// its band codes and fields onto them, and each model is one profile.

#include <cstdint>
#include <string>

namespace driver::receiver {

enum class Band { None, Baseband, Rf1, Rf2, Rf3, Iq, Cal };

// Span lines of the bands without the RF section (Baseband, IQ).
inline constexpr const char* kWideSpanRange = "ENG,100,20e6";
inline constexpr const char* kWideSpanItems = "20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100";
// Attenuations and mixer levels offered with the fine (2 dB) and the coarse
// (10 dB) attenuator rules.
inline constexpr const char* kFineRfAttItems = "50,48,46,44,42,40,38,36,34,32,30,28,26,24,22,20,18,16,14,12,10,8,6,4,2,0";
inline constexpr const char* kCoarseRfAttItems = "50,40,30,20,10,0";
inline constexpr const char* kFineMixerLevelItems = "-5,-10,-15,-20,-25";
inline constexpr const char* kCoarseMixerLevelItems = "-5,-15,-25";

struct Profile {
  // Span list of the RF bands (Baseband and IQ always reach 20 MHz).
  std::string rfSpanRange = "ENG,100,15e6";
  std::string rfSpanItems = "15M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100";
  // RF1's lowest centre frequency lies this far above half the span; the
  // tuning frequency of RF1 and Cal is raised above tuningFloor.
  double rf1Offset = 15e6;
  double tuningFloor = 20e6;
  // The 10-dB attenuator, three mixer levels and their level limits of RF2
  // and RF3 on every RF band.
  bool coarseRfEverywhere = false;
  // Step of the reference level in the baseband.
  int32_t basebandLevelStep = 2;
};

// MZR410/MZR460 (either board set), and KTV410/KTV460 with their narrower RF
// section.
Profile WideRfProfile();
Profile NarrowRfProfile();

// Bands through the RF section (RF1 .. RF3, Cal).
bool IsRf(Band band);
// Bands without attenuator and mixer (Baseband, IQ).
bool NoRfPath(Band band);
// Whether the 10-dB attenuator rules hold on a band.
bool Coarse(const Profile& p, Band band);

double CenterFrequencyWithin(const Profile& p, Band band, double span, long double requested);

struct Tuning {
  double dc;  // whole-MHz tuning frequency of the RF section
  double bb;  // the rest, handled in the baseband
};
// RF bands only; syntheShift moves a tuning that leaves -1 MHz to the
// baseband one MHz down.
Tuning SplitCenterFrequency(const Profile& p, Band band, double centerFrequency, bool syntheShift);

// The reference level's lower limit in Mixer mode: the one the rule applies
// and the range line shows.
int32_t MixerModeLevelFloor(const Profile& p, Band band, int32_t mixerLevel);

struct Levels {
  bool mixerMode;
  int32_t referenceLevel;
  int32_t mixerLevel;
  int32_t rfAtt;
};
int32_t ReferenceLevelWithin(const Profile& p, Band band, const Levels& now, long double requested);
// Mixer mode derives the attenuation from the levels; RFAtt mode rounds the
// request up to the attenuator's step.
int32_t RfAttFor(const Profile& p, Band band, const Levels& now, long double requested);
int32_t MixerLevelWithin(const Profile& p, Band band, long double requested);

struct FrameTiming {
  double length;  // s
  double period;  // s, between frame starts
};
FrameTiming FrameTimingFor(double span, bool frameUpdateMax);

}  // namespace driver::receiver
