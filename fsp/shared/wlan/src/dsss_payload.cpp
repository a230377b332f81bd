// Payload segmentation of DSSS, CCK and PBCC payloads, with the start found
// from the signal when no header gave a length.

#include <algorithm>
#include <cmath>

#include "fsp/shared/wlan/dsss_receiver.h"

namespace fsp::wlan {

namespace {

// Cuts a span of samples into payload segments of a fixed number of symbols. Three thin entry
// points choose the symbol time, the segment size and the maker method, and PayloadSegments does
// the work for them. If the number of symbols is unknown, the span is first aligned to a Barker
// peak or trimmed by signal power, depending on the payload type. The symbols still expected are
// carried between calls in the packet state, and header_ tells whether the payload directly
// follows a header.
constexpr int32_t kDsssSegmentSymbols = 8;
constexpr int32_t kCckSegmentSymbols = 10;
// With one chip per symbol this is 80 chips, as long as a CCK segment of 10 symbols of 8 chips.
constexpr int32_t kPbccSegmentSymbols = 80;

bool IsCck(int32_t t) { return t == kCck5_5M || t == kCck11M; }
bool IsPbcc(int32_t t) { return t >= kPbcc5_5M && t <= kPbcc33M; }

}  // namespace

int32_t DsssReceiver::DsssPayload(int32_t start, int32_t end, WlanPacketState& state, bool last) {
  return PayloadSegments(start, end, state, last, 11 * spc_, kDsssSegmentSymbols, &DsssReceiver::MakeDsssSegment);
}

int32_t DsssReceiver::CckPayload(int32_t start, int32_t end, WlanPacketState& state, bool last) {
  return PayloadSegments(start, end, state, last, 8 * spc_, kCckSegmentSymbols, &DsssReceiver::MakeCckSegment);
}

int32_t DsssReceiver::PbccPayload(int32_t start, int32_t end, WlanPacketState& state, bool last) {
  // A PBCC symbol lasts one chip, except at kPbcc33M, which has its own symbol time.
  const double symbolTime = state.expectedType == kPbcc33M ? pbcc33_ : spc_;
  return PayloadSegments(start, end, state, last, symbolTime, kPbccSegmentSymbols, &DsssReceiver::MakePbccSegment);
}

// Returns the sample up to which the span is used up, or -1 if a segment cannot be made. A
// negative remainingSymbols means that the length is unknown.
int32_t DsssReceiver::PayloadSegments(int32_t spanStart, int32_t spanEnd, WlanPacketState& state, bool last,
                                      double symbolTime, int32_t S, Maker maker) {
  const int32_t T = state.expectedType;
  int32_t R = state.remainingSymbols;
  double start = spanStart, end = spanEnd;
  if (R < 0) {
    if (IsCck(T) && header_ == nullptr) return spanEnd;
    if (T == kDsss1M || T == kDsss2M) start = BarkerPeakStart(start, end);
    if (IsPbcc(T)) TrimPbccByPower(symbolTime, start, end);
  }
  if (header_ != nullptr) {
    const double gap = start - (header_->start + header_->length);
    // Less than one chip between header and start counts as directly following. CCK gives up on
    // any other distance, while the other types go on without resetting counter_.
    if (gap <= -spc_ || gap >= spc_) {
      if (IsCck(T)) return spanEnd;
    } else {
      counter_ = 0;
      if (T == kPbcc33M) start += 10 * spc_;
    }
  }
  const double len = S * symbolTime;
  if (end - len < start) return spanEnd;

  const WlanSegment* made = nullptr;
  int32_t a = int32_t((end - start) / symbolTime);
  // Stops while S to 2S - 1 symbols are left, so that no very short segment remains. With S = 8
  // and 30 symbols of unknown length it makes two segments and leaves 14.
  while (a >= 2 * S && !(R >= 0 && R < 2 * S)) {
    const WlanSegment* s = (this->*maker)(start, T, S);
    if (s == nullptr) return -1;
    made = s;
    // Continues from the start of the segment made, not the one requested, so a shift by the maker
    // carries over.
    start = s->start + len;
    if (R > 0) R -= S;
    a = int32_t((end - start) / symbolTime);
  }
  if (R >= 0) {
    state.remainingSymbols = R;
    // The known length limits the tail: with 12 symbols expected and room for 14, the closing
    // segment gets 12.
    if (!last && R < a) a = R;
  }
  if (!last) {
    if (a > 0) {
      if ((this->*maker)(start, T, a) == nullptr) return -1;
      if (state.remainingSymbols >= 0) state.remainingSymbols -= a;
    }
    counter_ = -1;
    return spanEnd;
  }
  // With last set the tail is not made; the return value points to it so that it can be taken up
  // again.
  return made != nullptr ? int32_t(made->start + made->length) : spanEnd;
}

double DsssReceiver::BarkerPeakStart(double start, double end) {
  const double h = spc_ / 2;
  // At most 43 half-chip points give 21 candidate starts, each reading points up to 20 further on.
  // Below 23 points the start stays as it is.
  const int32_t n = std::min(int32_t((end - start) / h), 43);
  if (n - 22 < 1) return start;
  Reserve(n);
  resampler_.ResampleChannel0(start, h, wi_.data(), wq_.data(), n);
  int32_t best = 0;
  double bestPower = -1;
  for (int32_t k = 0; k < n - 22; ++k) {
    double ci = 0, cq = 0;
    for (int32_t j = 0; j < 11; ++j) {
      ci += tables_.barker[size_t(j)] * wi_[size_t(k + 2 * j)];
      cq += tables_.barker[size_t(j)] * wq_[size_t(k + 2 * j)];
    }
    // The power ignores the carrier phase, which is not known yet.
    const double p = ci * ci + cq * cq;
    if (p > bestPower) {
      bestPower = p;
      best = k;
    }
  }
  return start + best * h;
}

void DsssReceiver::TrimPbccByPower(double symbolTime, double& start, double& end) {
  const double e = symbolTime / 8;
  const int32_t m = int32_t((end - start) / e);
  if (m < 8) return;
  Reserve(m);
  resampler_.ResampleChannel0(start, e, wi_.data(), wq_.data(), m);
  // phi_ serves as scratch space for the powers, so its earlier content is lost.
  std::vector<double>& p = phi_;
  for (int32_t k = 0; k < m; ++k) p[size_t(k)] = wi_[size_t(k)] * wi_[size_t(k)] + wq_[size_t(k)] * wq_[size_t(k)];
  // The sampling phase whose points spread least about their mean (the
  // symbol centres: constant power there).
  int32_t j = 0;
  double bestSpread = 0, mean = 0;
  for (int32_t ph = 0; ph < 7; ++ph) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t k = ph; k < m; k += 8, ++count) sum += p[size_t(k)];
    if (count == 0) continue;
    const double mu = sum / count;
    double spread = 0;
    for (int32_t k = ph; k < m; k += 8) spread += (p[size_t(k)] - mu) * (p[size_t(k)] - mu);
    if (ph == 0 || spread < bestSpread) {
      bestSpread = spread;
      j = ph;
      mean = mu;
    }
  }
  // A quarter of the mean power, which is half the amplitude, separates signal from silence.
  const double thr = 0.25 * mean;
  const double oldStart = start;
  for (int32_t i = j; i < m; i += 8) {
    if (p[size_t(i)] >= thr) {
      // Starts one eighth of a symbol before the first strong point.
      if (i - 1 > 0) start = oldStart + (i - 1) * e;
      break;
    }
  }
  // The last point of the chosen phase: j = 3 and m = 30 give 27. If it is still strong, the
  // signal fills the span and the end stays.
  const int32_t lastPoint = j + ((m - 1 - j) / 8) * 8;
  if (lastPoint < 0 || p[size_t(lastPoint)] >= thr) return;
  for (int32_t i = lastPoint - 8; i >= 0; i -= 8) {
    if (p[size_t(i)] >= thr) {
      // Half a symbol past the last strong centre, counted from the old start because start may
      // have moved by now.
      const double newEnd = oldStart + (i + 4) * e;
      if (newEnd < end) end = newEnd;
      return;
    }
  }
}

}  // namespace fsp::wlan
