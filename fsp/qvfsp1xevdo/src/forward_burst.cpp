// Burst demodulation and MAC detection of a forward-link half slot.

#include "forward_burst.h"

#include <cmath>

#include "forward_tuning.h"
#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfsp1xevdo {

namespace {

constexpr int32_t kDataChips = 800;
constexpr double kDataActivity = 0.5;
constexpr double kPreambleThreshold = 0.8;
constexpr int32_t kPreambleLengths[] = {2, 4, 7, 8, 16, 25};

// The 800 data chips (0 .. 399, 624 .. 1023) despread by conj(c) / sqrt(2).
void DespreadData(const ComplexArray<kChipsPerHalfSlot>& chips, const ForwardPnTable& pn, int32_t t, double* re,
                  double* im) {
  for (int32_t k = 0; k < kDataChips; ++k) {
    const int32_t chip = k < 400 ? k : k + 224;
    const Complex y = DespreadDerotated(chips.re[chip], chips.im[chip], pn, t + chip, 0.0);
    re[k] = y.re / std::sqrt(2.0);
    im[k] = y.im / std::sqrt(2.0);
  }
}

// The closeness weight of a distance g to a constellation point.
double Closeness(double g, double inner, double outer) {
  if (g < inner) return 1.0;
  if (g >= outer) return 0.0;
  return (std::cos(M_PI * (g - inner) / (outer - inner)) + 1.0) / 2.0;
}

}  // namespace

BurstResult DemodulateBurst(const ComplexArray<kChipsPerHalfSlot>& chips, const ForwardPnTable& pn, int32_t t,
                            double pilotAmplitude) {
  double re32[kDataChips], im32[kDataChips], re16[kDataChips], im16[kDataChips];
  DespreadData(chips, pn, t, re16, im16);
  fsp::cdma::WalshTransform(re16, im16, 16, kDataChips / 16, 4);
  for (int32_t k = 0; k < kDataChips; ++k) re32[k] = re16[k], im32[k] = im16[k];
  // The fifth stage over the 16-ary transforms gives the 32-ary one.
  for (int32_t b = 0; b < kDataChips; b += 32) {
    for (int32_t k = b; k < b + 16; ++k) {
      const double ar = re32[k], br = re32[k + 16], ai = im32[k], bi = im32[k + 16];
      re32[k] = ar + br;
      re32[k + 16] = ar - br;
      im32[k] = ai + bi;
      im32[k + 16] = ai - bi;
    }
  }

  BurstResult result{0, -1, kModulationIdle};
  const double theta = kPreambleThreshold * pilotAmplitude * 32;
  for (int32_t j = 0; j < 32; ++j) {
    const double first = re32[j];
    if (!(first > theta || first < -theta)) continue;
    const double sign = first > 0 ? 1.0 : -1.0;
    int32_t run = 0;
    while (run < 25 && sign * re32[32 * run + j] > theta) ++run;
    for (int32_t length : kPreambleLengths) {
      if (run == length) {
        result.preambleLength = run;
        result.macIndex = 2 * j + (sign < 0 ? 1 : 0);
      }
    }
    break;
  }
  const int32_t L = result.preambleLength;
  if (L == 25) return result;

  // Classification on the 16-ary symbols after the preamble, folded into
  // the first quadrant.
  const double ap = pilotAmplitude;
  const double a = 4 * ap;
  double magnitudes = 0;
  for (int32_t s = 2 * L; s < 50; ++s)
    for (int32_t c = 0; c < 16; ++c) magnitudes += std::hypot(re16[16 * s + c], im16[16 * s + c]);
  if (!(magnitudes / 4 / (kDataChips * ap) >= kDataActivity)) return result;

  const double c8 = std::cos(M_PI / 8), s8 = std::sin(M_PI / 8), r10 = std::sqrt(10.0);
  const double qpsk[][2] = {{a / std::sqrt(2.0), a / std::sqrt(2.0)}};
  const double psk8[][2] = {{a * c8, a * s8}, {a * s8, a * c8}};
  const double qam16[][2] = {{a / r10, a / r10}, {3 * a / r10, a / r10}, {a / r10, 3 * a / r10}, {3 * a / r10, 3 * a / r10}};
  const double inner = 0.1 * ap;
  double scoreQpsk = 0, score8 = 0, score16 = 0;
  for (int32_t s = 2 * L; s < 50; ++s) {
    for (int32_t c = 0; c < 16; ++c) {
      const double x = std::fabs(re16[16 * s + c]), y = std::fabs(im16[16 * s + c]);
      auto score = [&](const double(*points)[2], int32_t count, double outer) {
        double sum = 0;
        for (int32_t p = 0; p < count; ++p) sum += Closeness(std::hypot(x - points[p][0], y - points[p][1]) / 4, inner, outer);
        return sum;
      };
      scoreQpsk += score(qpsk, 1, ap / std::sqrt(2.0));
      score8 += score(psk8, 2, ap * s8);
      score16 += score(qam16, 4, ap / r10);
    }
  }
  result.modulation = scoreQpsk >= score8 ? kModulationQpsk : kModulation8Psk;
  if (score16 > std::max(scoreQpsk, score8)) result.modulation = kModulation16Qam;
  return result;
}

void DetectMac(double activeThreshold, HalfSlotRecord& record) {
  ForwardHalfSlot& f = record.forward;
  const double theta = 2 * activeThreshold * f.pilotPower;
  auto power = [&](int32_t j) {
    const double* r = &f.macSymbols.re[2 * j];
    const double* i = &f.macSymbols.im[2 * j];
    return r[0] * r[0] + r[1] * r[1] + i[0] * i[0] + i[1] * i[1];
  };
  auto bit = [](double a, double b) { return a < 0 && b < 0 ? 1 : (a >= 0 && b >= 0 ? 0 : -1); };
  const double pRa = power(2);
  f.reverseActivityAmplitude = std::sqrt(pRa / 2);
  const int32_t ra = bit(f.macSymbols.re[4], f.macSymbols.re[5]);
  f.reverseActivityBit = pRa > theta && ra >= 0 ? ra : 255;
  for (int32_t j = 3; j < 64; ++j) {
    const double p = power(j);
    f.rpcAmplitudes[j - 3] = std::sqrt(p / 2);
    const double* branch = j <= 31 ? &f.macSymbols.re[2 * j] : &f.macSymbols.im[2 * j];
    const int32_t b = bit(branch[0], branch[1]);
    f.rpcBits[j - 3] = (p <= theta || j == 32 || j == 33) ? -1 : b;
  }
}

}  // namespace qvfsp1xevdo
