// Linearity, carrier flatness and centre-frequency leakage of OFDM segments.

#include "fsp/shared/wlan/ofdm_measurements.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace fsp::wlan {

namespace {

// Reduces the powers of received segments to three results: a curve of measured against ideal
// power, a per-bin spectrum relative to its inner bins, and the share of power at the centre bin.
// Each function walks the segment list once, skips segments whose type or size does not suit it,
// accumulates powers and then writes the caller's outputs. Nothing is kept between calls. Spectra
// are read with the centre frequency at bin 64 of 128, so negative offsets come first.
constexpr int32_t kBins = 128, kCentre = 64;

// Short-training periods carry no symbol spectrum or time signal worth measuring.
bool MeasuredOfdm(const WlanSegment& s) {
  return IsOfdmType(s.signalType) && s.signalType != kOfdmShortTraining && s.signalType != kHtShortTraining;
}

bool TrainingField(int32_t t) { return t == 3 || t == 4 || t == 24 || t == 25 || t == 26; }

double Power(const double* I, const double* Q, int32_t k) { return I[k] * I[k] + Q[k] * Q[k]; }

}  // namespace

// Sorts the pairs by ideal power and averages both sides in groups, so the reference values never
// decrease. With countOnly it returns the number of points and leaves the arrays alone; both modes
// select the same segments, so that number fits a later full call.
int32_t OfdmLinearity(const WlanSegment* const* segments, int32_t count, int64_t capacity, bool countOnly,
                      double* reference, double* measured, std::string& message) {
  std::vector<std::pair<double, double>> pairs;
  int64_t total = 0;
  for (int32_t j = 0; j < count; ++j) {
    const WlanSegment& s = *segments[j];
    if (!MeasuredOfdm(s) || s.secondCount <= 0) continue;
    // A tenth is dropped at each end: M = 128 gives skip 12 and n = 104.
    const int32_t M = s.secondCount, skip = M / 10, n = M - 2 * skip;
    // The first segment that does not fit ends the walk, even if a later one is shorter.
    if (total + n > capacity) break;
    if (!countOnly)
      for (int32_t k = skip; k < skip + n; ++k)
        pairs.emplace_back(Power(s.chipIdealI, s.chipIdealQ, k), Power(s.chipMeasuredI, s.chipMeasuredQ, k));
    total += n;
  }
  if (total < kLinearityMinimumPairs) {
    message = "Too few OFDM symbols";
    return -1;
  }
  // A group holds at least 128 pairs and grows with large totals, which keeps the curve near 256
  // groups at most. 1000 pairs give b = 128 and 7 groups.
  const int64_t b = std::max<int64_t>(total / 256, 128);
  const int64_t bins = total / b;
  if (countOnly) return int32_t(bins + 1);
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  reference[0] = measured[0] = 0;
  int64_t at = 0;
  for (int64_t bin = 0; bin < bins; ++bin) {
    // The remainder goes to the group of lowest ideal power: of 1000 pairs it takes 1000 - 6 * 128
    // = 232.
    const int64_t size = bin == 0 ? total - (bins - 1) * b : b;
    double ideal = 0, meas = 0;
    for (int64_t k = at; k < at + size; ++k) {
      ideal += pairs[size_t(k)].first;
      meas += pairs[size_t(k)].second;
    }
    at += size;
    reference[bin + 1] = 0.01 * ideal / double(size);
    measured[bin + 1] = 0.01 * meas / double(size);
  }
  return int32_t(bins + 1);
}

int32_t OfdmCarrierFlatness(const WlanSegment* const* segments, int32_t count, int32_t width, int32_t position,
                            double* carriers, double* flatnessDb, std::string& message) {
  // The packet modes measured, the centre bin, the measured and reference
  // bins (|offset| from the centre).
  int32_t centre = kCentre, lastBin = 28, lastReference = 16, firstBin = 1;
  // Bit m set means that packet mode m is accepted.
  uint32_t modes;
  if (width == 40) {
    modes = 1u << 5;
    firstBin = 2, lastBin = 58, lastReference = 42;
  } else if (position == 0) {
    modes = (1u << 0) | (1u << 4);
  } else if (position > 0) {
    centre = 96;
    modes = (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7);
  } else {
    centre = 32;
    modes = (1u << 1) | (1u << 3) | (1u << 6) | (1u << 8);
  }
  std::vector<double> sum(kBins, 0.0);
  int32_t used = 0;
  for (int32_t j = 0; j < count; ++j) {
    const WlanSegment& s = *segments[j];
    if (!IsOfdmType(s.signalType) || TrainingField(s.signalType) || s.firstCount != kBins) continue;
    // The range test must precede the shift, which is undefined for a negative count.
    if (s.packetMode < 0 || s.packetMode > 8 || !(modes & (1u << s.packetMode))) continue;
    for (int32_t k = firstBin; k <= lastBin; ++k)
      for (int32_t bin : {centre - k, centre + k})
        if (bin >= 0 && bin < kBins) sum[size_t(bin)] += Power(s.measuredI, s.measuredQ, bin);
    ++used;
  }
  if (used == 0) {
    message = "No OFDM data symbol";
    return -1;
  }
  double reference = 0;
  int32_t referenceBins = 0;
  for (double& v : sum) v /= used;
  for (int32_t k = firstBin; k <= lastReference; ++k)
    for (int32_t bin : {centre - k, centre + k})
      if (bin >= 0 && bin < kBins) {
        reference += sum[size_t(bin)];
        ++referenceBins;
      }
  reference /= std::max(referenceBins, 1);
  // Bins outside the measured range were never summed and come out at -200 dB. Offsets count from
  // bin 64 even for a channel centred on bin 96, which then appears at +32.
  for (int32_t bin = 0; bin < kBins; ++bin) {
    const double v = reference > 0 ? sum[size_t(bin)] / reference : sum[size_t(bin)];
    carriers[bin] = bin - kCentre;
    flatnessDb[bin] = v < 1e-20 ? -200.0 : 10 * std::log10(v);
  }
  return 0;
}

// Powers are added over the accepted segments before the ratio is taken, so strong segments weigh
// more. A centre power of 1 in a total of 100 gives -20 dB.
int32_t OfdmCentreLeakage(const WlanSegment* const* segments, int32_t count, double* leakageDb) {
  double total = 0, centre = 0;
  for (int32_t j = 0; j < count; ++j) {
    const WlanSegment& s = *segments[j];
    if (!MeasuredOfdm(s) || s.firstCount != kBins) continue;
    for (int32_t k = 0; k < kBins; ++k) total += Power(s.measuredI, s.measuredQ, k);
    centre += Power(s.measuredI, s.measuredQ, kCentre);
  }
  if (!(total > 0)) {
    *leakageDb = 0;
    return -1;
  }
  *leakageDb = 10 * std::log10(centre / total);
  return 0;
}

}  // namespace fsp::wlan
