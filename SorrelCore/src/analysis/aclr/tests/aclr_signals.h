#pragma once

// Channel tables and test signals of the ACLR tests. Samples are voltage
// amplitudes across 50 ohms: a tone of amplitude A carries A^2 / 100 W.

#include "sorrel/ACLR.h"

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

namespace aclr_test {

using namespace Sorrel;

// The sample interval of the test signals (800 kHz) and its sample rate.
constexpr float kInterval = 1.25e-6f;
constexpr double kFs = 1.0 / kInterval;

struct Channel {
  float offset;
  float bandwidth;
  float rbw;
  int type = 0;
  FIRFilterTypeTag filter = FILTER_NONE;
  float symbolRate = 0;
  float rollOff = 0;
};

struct Table {
  VecReal32 offsets, bandwidths, rbws, rates, rollOffs;
  VecInt16 types;
  std::vector<FIRFilterTypeTag> filters;

  explicit Table(std::initializer_list<Channel> channels) : Table(std::vector<Channel>(channels)) {}
  explicit Table(const std::vector<Channel>& channels) {
    const int n = static_cast<int>(channels.size());
    for (VecReal32* v : {&offsets, &bandwidths, &rbws, &rates, &rollOffs}) v->Create(n);
    types.Create(n);
    for (int i = 0; i < n; ++i) {
      const Channel& c = channels[i];
      offsets[i] = c.offset;
      bandwidths[i] = c.bandwidth;
      rbws[i] = c.rbw;
      rates[i] = c.symbolRate;
      rollOffs[i] = c.rollOff;
      types[i] = static_cast<short>(c.type);
      filters.push_back(c.filter);
    }
  }
  int SetUp(ACLRSingleAcq& m, float start, float stop, int points, float interval, int averages) const {
    return m.SetParameters(offsets, bandwidths, rbws, filters.data(), rates, rollOffs, types, start, stop, points,
                           interval, averages, 50.0f);
  }
  int Plan(ACLR& m, VecReal32& tunings, VecInt32& points, float interval, float maxBandwidth, float start,
           float stop, int tracePoints, int averages) const {
    return m.Init(tunings, points, offsets, bandwidths, rbws, filters.data(), rates, rollOffs, types, interval,
                  maxBandwidth, start, stop, tracePoints, averages, 50.0f);
  }
};

inline VecCplx32 Tone(int n, double fs, double frequency, double amplitude) {
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) {
    const double phase = 2 * M_PI * frequency * i / fs;
    v[i] = {static_cast<float>(amplitude * std::cos(phase)), static_cast<float>(amplitude * std::sin(phase))};
  }
  return v;
}

// Complex white noise of mean power sigma^2 per sample.
inline VecCplx32 Noise(int n, double sigma, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, static_cast<float>(sigma / std::sqrt(2.0)));
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) v[i] = {g(rng), g(rng)};
  return v;
}

inline VecCplx32 Sum(const VecCplx32& a, const VecCplx32& b) {
  VecCplx32 v = a;
  v.Add(b);
  return v;
}

inline double dB(double ratio) { return 10 * std::log10(ratio); }

}  // namespace aclr_test
