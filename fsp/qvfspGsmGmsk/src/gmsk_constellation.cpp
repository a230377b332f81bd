// fspGetConstellation of both builds: one burst (segment) of the record
// corrected with timing, phase, frequency and origin offset the caller gives.

#include <algorithm>
#include <cmath>

#include "conditioning/family_a.h"
#include "fsp/iq_routines.h"
#include "gmsk_analysis.h"
#include "gmsk_demod.h"
#include "gmsk_state.h"

namespace fsp::gmsk {

namespace {
WorkingCopy constellationCopy;
}  // namespace

int32_t Constellation(double* i, double* q, double timing, double phase, double frequencyHz, double originI,
                      double originQ, int32_t symbols, int32_t n) {
  const Settings& st = GmskSettings();
  if (!(st.samplingInterval > 0.0) || !(st.symbolPeriod > 0.0) || i == nullptr || q == nullptr || symbols < 1) {
    return -1;
  }
  const double s = st.symbolPeriod / st.samplingInterval;
  double x = (timing - 0.5) * s;
  if (!(x >= 0.0) || x + symbols * s > 2147483647.0) return -1;
  const int64_t end = int64_t(x + symbols * s);
  n = int32_t(std::min<int64_t>(n, (end + 1025) / 512 * 512));
  // Only the blocks around the burst are corrected.
  const int64_t o = (int64_t(x) - 513) / 512;
  if (o > 0) {
    i += 512 * o;
    q += 512 * o;
    x -= 512.0 * double(o);
    n -= int32_t(512 * o);
  }
  if (n <= 0) return -1;
  ApplyDefaultFilter();
  fspFilterBlocks(i, q, kFspACorrection | kFspAWriteBack, 0, n, nullptr, nullptr);
  const double step = frequencyHz * st.samplingInterval * 2.0 * kPi;
  // The phase is the carrier's at the first symbol instant; the correction
  // starts half a symbol before it.
  phase -= step * s / 2.0;
  if (!GmskFilter().selected) {
    const int32_t first = int32_t(std::ceil(x));
    const int32_t count = int32_t(x + symbols * s) - first + 1;
    if (count <= 0 || first + count > n) return -1;
    derotateIQ(i + first, q + first, phase - step * (x - first), step, count, i + first, q + first);
    subtractOffsetIQ(i + first, q + first, originI, originQ, count);
    return count;
  }
  const int32_t b = int32_t(x);
  const int32_t length = int32_t((symbols + 1) * s);
  if (b < kEdgeSamples || b + length + kEdgeSamples > n) return -1;
  const Preparation prep{b, length, step, true, 1};
  if (PrepareCopy(i, q, prep, constellationCopy) < 0) return -1;
  const double t = (x - b) / s;
  const int32_t first = FirstWrittenSample(s, t);
  const int32_t count = kContinuous ? int32_t(s * (t + symbols + 1)) - first : int32_t(s * (t + symbols)) - first + 1;
  const WriteBack w{&constellationCopy, s, t, 0.0, phase - step * (x - b), originI, originQ, count, nullptr, 0,
                    0.0, false};
  WriteCorrected(w, i + b + first, q + b + first, nullptr, nullptr);
  return length;
}

}  // namespace fsp::gmsk
