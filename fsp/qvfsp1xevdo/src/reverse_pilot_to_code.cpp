// Pilot-to-code timing and phase of a reverse-link half slot.

#include "reverse_pilot_to_code.h"

#include <cmath>
#include <limits>
#include <vector>

#include "fsp/shared/cdma/spreading_codes.h"
#include "fsp/iq_routines.h"

namespace qvfsp1xevdo {

namespace {

class ReverseCodeTimer {
 public:
  ReverseCodeTimer(const PilotReader& read, const ChipSignTable& scrambling, const HalfSlotRecord& record,
                   int32_t sf, int32_t ch, int32_t first, int32_t count)
      : read_(read), s_(scrambling), record_(record), sf_(sf), ch_(ch), first_(first), count_(count) {}

  // The code's symbols from the half slot read at x, derotated by the
  // record's frequency from the half slot's start (not by its phase), folded
  // by sign on the axis that holds more of them (unless `fold` is false);
  // false outside the record.
  bool Symbols(double x, std::vector<double>& re, std::vector<double>& im, bool fold = true) const {
    std::vector<double> yr(kChipsPerHalfSlot), yi(kChipsPerHalfSlot);
    if (!read_(x, kChipsPerHalfSlot, yr.data(), yi.data())) return false;
    for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
      const Complex y = DespreadDerotated(yr[k], yi[k], s_, record_.pnIndex + k, record_.residualFrequency * k);
      yr[k] = y.re / std::sqrt(2.0), yi[k] = y.im / std::sqrt(2.0);
    }
    int32_t stages = 0;
    while ((1 << stages) < sf_) ++stages;
    fsp::cdma::WalshTransform(yr.data(), yi.data(), sf_, kChipsPerHalfSlot / sf_, stages);
    re.assign(count_, 0), im.assign(count_, 0);
    double onI = 0, onQ = 0;
    for (int32_t s = 0; s < count_; ++s) {
      re[s] = yr[(first_ + s) * sf_ + ch_] / sf_, im[s] = yi[(first_ + s) * sf_ + ch_] / sf_;
      onI += std::fabs(re[s]), onQ += std::fabs(im[s]);
    }
    for (int32_t s = 0; s < count_ && fold; ++s) {
      if ((onI >= onQ ? re[s] : im[s]) < 0) re[s] = -re[s], im[s] = -im[s];
    }
    return true;
  }

  double Metric(double x) const {
    std::vector<double> re, im;
    if (!Symbols(x, re, im)) return std::numeric_limits<double>::infinity();
    return Dispersion(re.data(), im.data(), count_);
  }

 private:
  const PilotReader& read_;
  const ChipSignTable& s_;
  const HalfSlotRecord& record_;
  const int32_t sf_, ch_, first_, count_;
};

}  // namespace

int32_t MeasureReversePilotToCode(const PilotReader& read, const ChipSignTable& scrambling,
                                  const HalfSlotRecord& record, double d, int32_t type, int32_t ch,
                                  const PilotReference* pilot, double& time, double& phase) {
  const bool first = record.reverse.halfSlotInSlot == 0;
  int32_t sf = 16, from = 0, count = 64;
  switch (type) {
    case 20: from = first ? 16 : 0, count = first ? 48 : 64; break;
    case 132:
      if (!first) return -1;
      count = 16;
      break;
    default: sf = 1 << type, count = kChipsPerHalfSlot / sf; break;
  }
  const ReverseCodeTimer timer(read, scrambling, record, sf, ch, from, count);
  const double found =
      CodeTimingSearch([&](double position) { return timer.Metric(position); }, record.position, d);
  // The pilot is never negative: its angle is that of its own mean symbol,
  // without the folding's ambiguity of pi.
  const bool pilotCode = type == 20 && ch == 0;
  std::vector<double> re, im;
  if (!timer.Symbols(found, re, im, !pilotCode)) return -1;
  double sr = 0, si = 0;
  for (int32_t s = 0; s < count; ++s) sr += re[s], si += im[s];
  const double angle = fsp::safeAtan2(si, sr);
  if (pilot == nullptr) {
    time = found, phase = angle;
    return 0;
  }
  time = found - pilot->start;
  const double relative = angle - pilot->phase;
  phase = relative - M_PI / 2 * std::round(relative / (M_PI / 2));
  return 0;
}

}  // namespace qvfsp1xevdo
