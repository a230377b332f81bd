// Fine tuning of a forward-link half slot on its data.

#include "forward_fine_tuning.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "forward_burst.h"
#include "forward_reference.h"
#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfsp1xevdo {

namespace {

constexpr int32_t kDataChips = 800;

// Sums of one group of points.
struct Sums {
  double x = 0, xx = 0, y = 0, yy = 0;
  int32_t n = 0;
  void Add(double a, double b) { x += a, xx += a * a, y += b, yy += b * b, ++n; }
  double Dispersion() const {
    return std::sqrt(std::max(0.0, n * xx - x * x)) + std::sqrt(std::max(0.0, n * yy - y * y));
  }
};

// (re, im) turned by a multiple of pi/2 into the first quadrant (x > 0, y >= 0;
// a point on an axis may go to either side).
void FoldQuadrant(double re, double im, double& x, double& y) {
  if (im >= 0 && re > 0) {
    x = re, y = im;
  } else if (im > 0) {
    x = im, y = -re;
  } else if (re < 0) {
    x = -re, y = -im;
  } else {
    x = -im, y = re;
  }
}

// (re, im) turned by a multiple of the sector width (pi/2, or pi/4 with
// eighths) into the sector [offset, offset + width), offset 0 or -width / 2;
// by sign tests and comparisons, no angles.
void Fold(double re, double im, bool eighths, bool offset, double& x, double& y) {
  static const double kC8 = std::cos(M_PI / 8), kS8 = std::sin(M_PI / 8), kR2 = std::sqrt(0.5);
  // The offset grid: turn by half a sector first and back at the end.
  double c = 1, s = 0;
  if (offset) c = eighths ? kC8 : kR2, s = eighths ? kS8 : kR2;
  FoldQuadrant(re * c - im * s, re * s + im * c, x, y);
  if (eighths && y > x) {  // [pi/4, pi/2): turn by -pi/4
    const double a = (x + y) * kR2, b = (y - x) * kR2;
    x = a, y = b;
  }
  if (offset) {
    const double a = x * c + y * s, b = y * c - x * s;
    x = a, y = b;
  }
}

class DataTuner {
 public:
  DataTuner(const PilotReader& read, const ForwardPnTable& pn, int32_t t, double d, int32_t modulation,
            int32_t preambleLength)
      : read_(read), pn_(pn), t_(t), d_(d), modulation_(modulation), first_(2 * preambleLength) {}

  // Reads the half slot's chips at x; false outside the record.
  bool Read(double x) { return read_(x, kChipsPerHalfSlot, rawRe_, rawIm_); }

  // The 16-ary symbols after the preamble (undivided), code by code within
  // each symbol, of the chips last read derotated by phase + omega k.
  void Symbols(double phase, double omega, std::vector<double>& re, std::vector<double>& im) const {
    re.resize(kDataChips), im.resize(kDataChips);
    // exp(-j (phase + omega chip)) by a running product over the half slot.
    const double stepRe = std::cos(omega), stepIm = -std::sin(omega);
    double rotRe = std::cos(phase), rotIm = -std::sin(phase);
    for (int32_t chip = 0, k = 0; chip < kChipsPerHalfSlot; ++chip) {
      if (chip < 400 || chip >= 624) {
        const double a = pn_.i[(t_ + chip) & kPnMask], b = pn_.q[(t_ + chip) & kPnMask];
        // x conj(c), then turned.
        const double yr = rawRe_[chip] * a + rawIm_[chip] * b, yi = rawIm_[chip] * a - rawRe_[chip] * b;
        re[k] = yr * rotRe - yi * rotIm;
        im[k] = yr * rotIm + yi * rotRe;
        ++k;
      }
      const double r = rotRe * stepRe - rotIm * stepIm;
      rotIm = rotRe * stepIm + rotIm * stepRe;
      rotRe = r;
    }
    fsp::cdma::WalshTransform(re.data(), im.data(), 16, kDataChips / 16, 4);
    re.erase(re.begin(), re.begin() + 16 * first_);
    im.erase(im.begin(), im.begin() + 16 * first_);
  }

  double Metric(double phase, double omega, Complex* mean = nullptr) {
    Symbols(phase, omega, re_, im_);
    Complex sums{};
    const double value = ModulationDispersion(re_.data(), im_.data(), int32_t(re_.size()), modulation_,
                                              decisions_.data(), sums);
    if (mean) *mean = sums;
    return value;
  }

  // The 16QAM decisions of the symbols at the start (undivided scale).
  void Decide(double phase, double omega, double pilotAmplitude) {
    Symbols(phase, omega, re_, im_);
    decisions_.assign(re_.size(), 0);
    const double innerLimit = 8 * pilotAmplitude / std::sqrt(10.0);
    for (std::size_t k = 0; k < re_.size(); ++k) decisions_[k] = DataDecision(modulation_, re_[k], im_[k], innerLimit);
  }

 private:
  const PilotReader& read_;
  const ForwardPnTable& pn_;
  const int32_t t_;
  const double d_;
  const int32_t modulation_;
  const int32_t first_;  // the first 16-ary symbol after the preamble
  double rawRe_[kChipsPerHalfSlot], rawIm_[kChipsPerHalfSlot];
  std::vector<double> re_, im_;
  std::vector<int32_t> decisions_;
};

}  // namespace

double ModulationDispersion(const double* re, const double* im, int32_t n, int32_t modulation,
                            const int32_t* decisions, Complex& mean) {
  if (modulation == kModulation16Qam) {
    Sums classes[4];  // by (x inner, y inner)
    for (int32_t k = 0; k < n; ++k) {
      const int32_t d = decisions[k];
      const bool iNegative = d & 4, qNegative = d & 1, iInner = d & 8, qInner = d & 2;
      double x = re[k], y = im[k];
      bool xInner = iInner, yInner = qInner;
      if (qNegative && !iNegative) {  // +pi/2
        x = -im[k], y = re[k];
        xInner = qInner, yInner = iInner;
      } else if (iNegative && !qNegative) {  // -pi/2
        x = im[k], y = -re[k];
        xInner = qInner, yInner = iInner;
      } else if (iNegative && qNegative) {  // pi
        x = -re[k], y = -im[k];
      }
      classes[(xInner ? 2 : 0) + (yInner ? 1 : 0)].Add(x, y);
    }
    // Each class's sum turned by the angle that takes its decided point
    // (levels 1 or 3 on each axis) onto the diagonal: the classes then add up
    // along the diagonal, turned by the cloud's rotation.
    double value = 0;
    mean = {0, 0};
    for (int32_t c = 0; c < 4; ++c) {
      if (classes[c].n == 0) continue;
      value += classes[c].Dispersion();
      const double lx = c & 2 ? 1.0 : 3.0, ly = c & 1 ? 1.0 : 3.0;
      // (x + jy) (lx - j ly) (1 + j)
      const double re = classes[c].x * lx + classes[c].y * ly, im = classes[c].y * lx - classes[c].x * ly;
      mean.re += re - im;
      mean.im += re + im;
    }
    return value;
  }
  const bool eighths = modulation == kModulation8Psk;
  Sums first, second;
  for (int32_t k = 0; k < n; ++k) {
    double x, y;
    Fold(re[k], im[k], eighths, false, x, y);
    first.Add(x, y);
    Fold(re[k], im[k], eighths, true, x, y);
    second.Add(x, y);
  }
  const double a = first.Dispersion(), b = second.Dispersion();
  const Sums& chosen = b < a ? second : first;
  mean = {chosen.x, chosen.y};
  return b < a ? b : a;
}

double DataPhaseError(int32_t modulation, const Complex& mean) {
  const double rotation = modulation == kModulation8Psk ? -M_PI / 8 : -M_PI / 4;
  const double c = std::cos(rotation), s = std::sin(rotation);
  const double x = mean.re / 4, y = mean.im / 4;
  // The data fix the phase only up to the constellation's symmetry (the
  // pilot fixes the rest): the error nearest to 0 of its equivalents. A
  // cloud on a sector boundary (a clean signal) folds to either side.
  const double symmetry = modulation == kModulation8Psk ? M_PI / 4 : M_PI / 2;
  const double error = std::atan2(x * s + y * c, x * c - y * s);
  return error - symmetry * std::round(error / symmetry);
}

CarrierFit TuneOnData(const PilotReader& read, const ForwardPnTable& pn, int32_t t, double d, const CarrierFit& start,
                      int32_t modulation, int32_t preambleLength, double pilotAmplitude) {
  auto tuner = std::make_unique<DataTuner>(read, pn, t, d, modulation, preambleLength);
  CarrierFit fit = start;
  if (!tuner->Read(fit.position)) return fit;
  tuner->Decide(fit.phase, fit.omega, pilotAmplitude);
  double span = M_PI / 8192;
  for (int32_t r = 0; r < 4; ++r, span /= 8) {
    if (!tuner->Read(fit.position)) return start;
    double best = std::numeric_limits<double>::infinity(), bestStep = 0;
    for (int32_t k = 0; k <= 64; ++k) {
      const double step = -span + k * span / 32;
      const double value = tuner->Metric(fit.phase, fit.omega + step);
      if (value < best) best = value, bestStep = step;
    }
    fit.omega += bestStep;
    fit.position = TimingPass(
        [&](double x) {
          return tuner->Read(x) ? tuner->Metric(fit.phase, fit.omega) : std::numeric_limits<double>::infinity();
        },
        fit.position, d / std::pow(4.0, r + 1));
  }
  if (!tuner->Read(fit.position)) return start;
  Complex mean{};
  tuner->Metric(fit.phase, fit.omega, &mean);
  fit.phase += DataPhaseError(modulation, mean);
  return fit;
}

}  // namespace qvfsp1xevdo
