// Pilot-to-code timing and phase of a forward-link half slot.

#include "forward_pilot_to_code.h"

#include <cmath>
#include <limits>
#include <vector>

#include "forward_burst.h"
#include "forward_fine_tuning.h"
#include "fsp/shared/cdma/spreading_codes.h"
#include "fsp/iq_routines.h"

namespace qvfsp1xevdo {

namespace {

// The window a type's symbols are read from: chips [offset, offset + count)
// of the half slot, of which the segment's chips are `chips` (positions in
// the window), in blocks of the Walsh length.
struct Window {
  int32_t offset, count, length;
  std::vector<int32_t> chips;
};

Window MakeWindow(const ForwardHalfSlot& f, int32_t type) {
  Window w{};
  const int32_t L = f.preambleLength;
  auto dataChip = [](int32_t k) { return k < 400 ? k : k + 224; };
  switch (type) {
    case 21:
      w = {464, 96, 32, {}};
      for (int32_t k = 0; k < 96; ++k) w.chips.push_back(k);
      break;
    case 38:
      w = {400, 224, 64, {}};
      for (int32_t k = 0; k < 128; ++k) w.chips.push_back(k < 64 ? k : 96 + k);
      break;
    case 52:
      w = {0, 1024, 16, {}};
      for (int32_t k = 32 * L; k < 800; ++k) w.chips.push_back(dataChip(k));
      break;
    case 69:
      w = {0, 1024, 32, {}};
      for (int32_t k = 0; k < 32 * L; ++k) w.chips.push_back(dataChip(k));
      break;
  }
  return w;
}

class CodeTimer {
 public:
  CodeTimer(const PilotReader& read, const ForwardPnTable& pn, const HalfSlotRecord& record, const Window& window,
            int32_t ch)
      : read_(read), pn_(pn), record_(record), w_(window), ch_(ch) {}

  // The symbols of code ch from the window read at x, derotated by the
  // record's frequency from the half slot's start (not by its phase);
  // false outside the record.
  bool Symbols(double x, std::vector<double>& re, std::vector<double>& im) const {
    std::vector<double> rawRe(w_.count), rawIm(w_.count);
    if (!read_(x, w_.count, rawRe.data(), rawIm.data())) return false;
    const int32_t n = int32_t(w_.chips.size());
    std::vector<double> yr(n), yi(n);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = w_.chips[k], chip = w_.offset + c;
      const Complex y =
          DespreadDerotated(rawRe[c], rawIm[c], pn_, record_.pnIndex + chip, record_.residualFrequency * chip);
      yr[k] = y.re / std::sqrt(2.0), yi[k] = y.im / std::sqrt(2.0);
    }
    int32_t stages = 0;
    while ((1 << stages) < w_.length) ++stages;
    fsp::cdma::WalshTransform(yr.data(), yi.data(), w_.length, n / w_.length, stages);
    re.clear(), im.clear();
    for (int32_t s = 0; s < n / w_.length; ++s) {
      re.push_back(yr[s * w_.length + ch_] / w_.length);
      im.push_back(yi[s * w_.length + ch_] / w_.length);
    }
    return true;
  }

  // The dispersion of the symbols at x (the data's folded by its modulation).
  double Metric(double x) const {
    std::vector<double> re, im;
    if (!Symbols(x, re, im)) return std::numeric_limits<double>::infinity();
    const ForwardHalfSlot& f = record_.forward;
    if (w_.length == 16) {
      Complex mean{};
      return ModulationDispersion(re.data(), im.data(), int32_t(re.size()), f.dataModulation,
                                  &f.dataDecisions[50 * ch_ + 2 * f.preambleLength], mean);
    }
    return Dispersion(re.data(), im.data(), int32_t(re.size()));
  }

  double Search(double x, double d) const {
    return CodeTimingSearch([&](double position) { return Metric(position); }, x, d);
  }

 private:
  const PilotReader& read_;
  const ForwardPnTable& pn_;
  const HalfSlotRecord& record_;
  const Window& w_;
  const int32_t ch_;
};

// Wraps an angle into (-pi, pi].
double Wrap(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a <= -M_PI) a += 2 * M_PI;
  return a;
}

}  // namespace

int32_t MeasurePilotToCode(const PilotReader& read, const ForwardPnTable& pn, const HalfSlotRecord& record, double d,
                           int32_t type, int32_t ch, const PilotReference& pilot, double& time, double& phase) {
  const ForwardHalfSlot& f = record.forward;
  if (type == 52 && (f.dataModulation == kModulationIdle || f.preambleLength >= 25)) return -1;
  if (type == 69 && f.preambleLength == 0) return -1;
  const Window window = MakeWindow(f, type);
  const CodeTimer timer(read, pn, record, window, ch);
  const double nominal = record.position + window.offset * d;
  const double found = timer.Search(nominal, d);
  std::vector<double> re, im;
  if (!timer.Symbols(found, re, im)) return -1;
  // Relative to the pilot's phase (none yet for the pilot itself).
  const double turn = type == 21 ? 0.0 : pilot.phase;
  double sr = 0, si = 0;
  for (std::size_t s = 0; s < re.size(); ++s) {
    const double a = re[s] * std::cos(turn) + im[s] * std::sin(turn);
    const double b = im[s] * std::cos(turn) - re[s] * std::sin(turn);
    re[s] = a, im[s] = b;
    sr += a, si += b;
  }

  if (type == 21) {
    time = found - window.offset * d;
    phase = fsp::safeAtan2(si, sr);
    return 0;
  }
  time = (found - nominal) - (pilot.start - record.position);
  double angle;
  if (type == 52) {
    // The data's mean symbol is their folded mean vector: the phase up to
    // the constellation's symmetry.
    Complex mean{};
    ModulationDispersion(re.data(), im.data(), int32_t(re.size()), f.dataModulation,
                         &f.dataDecisions[50 * ch + 2 * f.preambleLength], mean);
    angle = DataPhaseError(f.dataModulation, mean);
  } else {
    angle = fsp::safeAtan2(si, sr);
  }
  if (type == 38) {
    const int32_t bit = ch == 2 ? f.reverseActivityBit : f.rpcBits[ch - 3];
    if (ch <= 31 && bit == 1) angle += M_PI;
    if (ch >= 32 && bit == 0) angle -= M_PI / 2;
    if (ch >= 32 && bit == 1) angle += M_PI / 2;
  }
  angle = Wrap(angle);
  if (type == 69) {
    if (angle > M_PI / 2) angle -= M_PI;
    if (angle < -M_PI / 2) angle += M_PI;
  }
  phase = angle;
  return 0;
}

}  // namespace qvfsp1xevdo
