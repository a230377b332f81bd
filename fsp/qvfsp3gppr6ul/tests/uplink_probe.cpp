// A test library over the W-CDMA uplink core: its internal functions under
// exported probe names, for the tests that compare with NumPy through ctypes.

#include <cstring>

#include "code_domain.h"
#include "dpch_search.h"
#include "timeslot_quality.h"
#include "fine_alignment.h"
#include "uplink_conditioning.h"
#include "uplink_state.h"
#include "fsp/shared/wcdma/wcdma_fsp.h"
#include "uplink_codes.h"
#include "uplink_codewords.h"

using namespace fsp::uplink;

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// --- Code tables ---

PROBE_EXPORT void probeLongCode(int32_t n, uint8_t* longI, uint8_t* longQ, uint8_t* preambleI, uint8_t* preambleQ) {
  generateLongCode(n, longI, longQ, preambleI, preambleQ);
}
PROBE_EXPORT void probeShortCode(int32_t n, uint8_t* shortI, uint8_t* shortQ) { generateShortCode(n, shortI, shortQ); }
PROBE_EXPORT void probeOvsf(uint8_t* rows) {
  buildOvsfTable(reinterpret_cast<uint8_t(*)[kOvsfLength]>(rows));
}
PROBE_EXPORT void probePilots(uint8_t* out) { std::memcpy(out, codewords().pilot, sizeof codewords().pilot); }
PROBE_EXPORT void probeAckPatterns(uint8_t* out) { std::memcpy(out, codewords().ack, sizeof codewords().ack); }
PROBE_EXPORT void probeCqiCodewords(uint8_t* out) { std::memcpy(out, codewords().cqi, sizeof codewords().cqi); }
PROBE_EXPORT void probeEdpcchCodewords(uint8_t* out) {
  std::memcpy(out, codewords().edpcch, sizeof codewords().edpcch);
}

// --- Metrics ---

PROBE_EXPORT double probeCoherenceMetric(const double* i, const double* q, const uint8_t* codeI, const uint8_t* codeQ,
                                         double meanPower) {
  return coherenceMetric(i, q, codeI, codeQ, meanPower);
}
PROBE_EXPORT void probeBlockCorrelations(const double* i, const double* q, const uint8_t* codeI, const uint8_t* codeQ,
                                         const uint8_t* channel, int32_t blocks, double* re, double* im) {
  blockCorrelations(i, q, codeI, codeQ, channel, blocks, re, im);
}
// out: ratio, differential, sign-aligned metrics.
PROBE_EXPORT void probeAlignmentMetrics(const double* wRe, const double* wIm, const double* rRe, const double* rIm,
                                        int32_t blocks, double meanPower, double* out) {
  out[0] = ratioMetric(wRe, wIm, rRe, rIm, blocks, meanPower);
  out[1] = differentialMetric(wRe, wIm, rRe, rIm, blocks, meanPower);
  out[2] = signAlignedMetric(wRe, wIm, rRe, rIm, blocks);
}

// --- Conditioning ---

// Sets the rates for R samples per chip, conditions the record as an
// analysis does and reports, in out: the samples used, P, 1 when the
// source is the caller's arrays, P0. Returns the conditioning's result, or
// -1 from the rate and length checks.
PROBE_EXPORT int32_t probeConditionInput(double samplesPerChip, double* i, double* q, int32_t n, double* out) {
  fsp::wcdma::setSymbolRate(3.84e6);
  fsp::wcdma::setSamplingInterval(1.0 / (3.84e6 * samplesPerChip));
  const int32_t used = usableSamples(n);
  if (used < 0) return -1;
  const int32_t result = conditionInput(i, q, used);
  const UplinkWork& work = uplinkState().work;
  out[0] = used;
  out[1] = work.phases;
  out[2] = work.sourceI == i ? 1.0 : 0.0;
  out[3] = work.meanPower;
  return result;
}

// --- Code domain ---

// The two-level amplitude of count magnitudes (scaled in place).
PROBE_EXPORT double probeTwoLevelAmplitude(double* values, int32_t count) { return twoLevelAmplitude(values, count); }

// A DPCH analysis at R samples per chip (long code number 5, no filter).
PROBE_EXPORT int32_t probeAnalyzeDpch(double samplesPerChip, double* i, double* q, int32_t n) {
  fsp::wcdma::setSymbolRate(3.84e6);
  fsp::wcdma::setSamplingInterval(1.0 / (3.84e6 * samplesPerChip));
  selectLongCode(5);
  uplinkState().settings.shortCodeInUse = 0;
  return analyzeDpch(i, q, n);
}

// The code-domain analysis of analysed slot t once more (its chips as
// stored), and the quality block computed afresh; for timing.
PROBE_EXPORT void probeRedoCodeDomain(int32_t t) { analyseDpchCodeDomain(uplinkState().record.slots[t]); }
PROBE_EXPORT void probeRedoQuality(int32_t t) {
  Fsp3gppUlSlot& slot = uplinkState().record.slots[t];
  slot.quality.evmRms = -1.0;
  ensureQuality(slot);
}
