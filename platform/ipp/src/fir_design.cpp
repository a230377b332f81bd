// FIR prototypes by the window method.

#include "ipp/ipps.h"

#include <cmath>

namespace {

// Computes FIR filter taps by sampling an ideal response around the centre tap and multiplying it
// by a window. The three public functions check their frequencies, given as fractions of the
// sample rate, then pass Design a lambda for the ideal response and the frequency at which gain
// may be scaled to one. High pass and band pass are both built from the low-pass formula.
constexpr double kPi = 3.14159265358979323846;

// The centre tap of an odd length has x = 0, where the quotient would be 0/0; its limit is 1.
double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// The ideal low pass of cut-off f at offset t from the centre.
double IdealLowpass(double f, double t) { return 2.0 * f * Sinc(2.0 * f * t); }

double WindowAt(IppWinType type, int k, int len) {
  // Design's minimum length of 5 keeps this divisor nonzero.
  const double x = 2.0 * kPi * k / (len - 1);
  switch (type) {
    // With len = 5 the weights are 0, 0.5, 1, 0.5, 0.
    case ippWinBartlett: return 1.0 - std::fabs(2.0 * k / (len - 1) - 1.0);
    case ippWinBlackman: return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    case ippWinHamming: return 0.54 - 0.46 * std::cos(x);
    case ippWinHann: return 0.5 - 0.5 * std::cos(x);
    default: return 1.0;
  }
}

// Both ends are excluded, and NaN fails the comparisons too.
bool ValidFrequency(double f) { return f > 0.0 && f < 0.5; }

// taps[k] = ideal(t) * window, t = k - (len - 1) / 2; with normalise, scaled
// to unit gain at the frequency gainAt.
template <typename Ideal>
IppStatus Design(Ipp64f* taps, int len, IppWinType type, IppBool normalise, double gainAt, Ideal ideal) {
  if (taps == nullptr) return ippStsNullPtrErr;
  if (len < 5) return ippStsSizeErr;
  const double centre = (len - 1) / 2.0;
  double gain = 0.0;
  for (int k = 0; k < len; ++k) {
    const double t = k - centre;
    taps[k] = ideal(t) * WindowAt(type, k, len);
    // The taps are symmetric about the centre, so the sine terms cancel and this cosine sum is the
    // whole response.
    gain += taps[k] * std::cos(2.0 * kPi * gainAt * t);
  }
  if (normalise == ippTrue && gain != 0.0)
    for (int k = 0; k < len; ++k) taps[k] /= gain;
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsFIRGenLowpass_64f(Ipp64f rFreq, Ipp64f* taps, int tapsLen, IppWinType winType, IppBool doNormal) {
  // Pointer and length faults are left to Design, so a null pointer is reported ahead of a bad
  // frequency.
  if (taps != nullptr && tapsLen >= 5 && !ValidFrequency(rFreq)) return ippStsSizeErr;
  return Design(taps, tapsLen, winType, doNormal, 0.0, [=](double t) { return IdealLowpass(rFreq, t); });
}

IppStatus ippsFIRGenHighpass_64f(Ipp64f rFreq, Ipp64f* taps, int tapsLen, IppWinType winType, IppBool doNormal) {
  if (taps != nullptr && tapsLen >= 5 && !ValidFrequency(rFreq)) return ippStsSizeErr;
  return Design(taps, tapsLen, winType, doNormal, 0.5,
                [=](double t) { return (t == 0.0 ? 1.0 : 0.0) - IdealLowpass(rFreq, t); });
}

IppStatus ippsFIRGenBandpass_64f(Ipp64f rLowFreq, Ipp64f rHighFreq, Ipp64f* taps, int tapsLen, IppWinType winType,
                                 IppBool doNormal) {
  if (taps != nullptr && tapsLen >= 5 &&
      (!ValidFrequency(rLowFreq) || !ValidFrequency(rHighFreq) || rLowFreq >= rHighFreq))
    return ippStsSizeErr;
  // Gain is taken mid-band: 0.1 and 0.3 give 0.2.
  return Design(taps, tapsLen, winType, doNormal, (rLowFreq + rHighFreq) / 2.0,
                [=](double t) { return IdealLowpass(rHighFreq, t) - IdealLowpass(rLowFreq, t); });
}
