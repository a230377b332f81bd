// Unlike the engine's OqpskAnalyzer.cpp: the record stays at its own rate and is read through splines (the engine resamples to 8 samples per symbol); failures are -1 and 10.
// The analysis of row "OQPSK": burst, carrier acquisition, measurement
// filter, symbol timing and decisions, reference, fine search, the record
// corrected and filtered, the half-symbol series clipped to the window and
// the results handed to the frame's services. In the series I is decided at
// even and Q at odd half-symbol instants; a signal whose Q leads is turned
// by a quarter turn so that its results read as for one whose I leads.

#include "oqpsk_analysis.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "demod_driver.h"
#include "demod_frame.h"
#include "demod_handover.h"
#include "demod_services.h"
#include "conditioning/filter_layer.h"
#include "fsp/iq_routines.h"
#include "oqpsk_carrier.h"
#include "oqpsk_fine_search.h"
#include "oqpsk_reference.h"
#include "oqpsk_spline.h"
#include "oqpsk_symbols.h"
#include "oqpsk_timing.h"

namespace fsp {

namespace {

constexpr int32_t kMostSamples = 81920;
constexpr int32_t kFewestSymbols = 16;
constexpr double kQuarterTurn = std::numbers::pi / 2.0;

struct OqpskWork {
  double cI[kMostSamples], cQ[kMostSamples];            // carrier-corrected, filtered record
  double seriesI[kMostSamples], seriesQ[kMostSamples];  // measured half-symbol series
  double decisionI[kMostSamples], decisionQ[kMostSamples];
  double halfI[kMostSamples], halfQ[kMostSamples];      // half-symbol reference
  double referenceI[kMostSamples], referenceQ[kMostSamples];  // the record's reference when the caller has none
  double workI[kMostSamples], workQ[kMostSamples];
};

OqpskWork& Work() {
  static OqpskWork work;
  return work;
}

int32_t TooFewSymbols() {
  fspSvcSetDataLengthStatus(-1);
  fspSvcSetDataLength(-1);
  return -1;
}

void TurnOrigin(double* offsetI, double* offsetQ) { rotateQuarterTurn(offsetI, offsetQ, 1); }

}  // namespace

int32_t oqpskAnalyze(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  double interval = 0.0, period = 0.0, maximumError = 0.0;
  int32_t first = 0, end = 0;
  fspSvcGetSamplingInterval(&interval);
  fspSvcGetSymbolPeriod(&period);
  fspSvcGetAnalysisWindow(&first, &end);
  fspSvcGetMaximumFrequencyError(&maximumError);
  OqpskBurstSettings burst{-1, 0.0, first, end};
  if (fspSvcGetBurstDetectionMode(&burst.mode, &burst.level) != 0) burst.mode = -1;
  const char* referenceFilter = fspReferenceFilterName();
  const bool halfSine = referenceFilter != nullptr && std::strcmp(referenceFilter, "half sine") == 0;
  double amplitude = 1.0;

  if (!(interval > 0.0) || !(period > 0.0)) return -1;
  const double s = period / interval;
  const double h = s / 2.0;
  const int64_t length = int64_t{end} - first;
  if (end > n || length > n || !(s >= 2.0) || n > kMostSamples || n < 1) return -1;
  if (std::trunc(static_cast<double>(length) / s) < kFewestSymbols) return TooFewSymbols();

  int32_t b0 = 0, b1 = 0, detection = 0;
  const int32_t found = oqpskDetectBurst(i, q, n, s, burst, &b0, &b1, &detection);
  if (burst.mode == 0 || burst.mode == 1) fspSvcSetBurstDetectionResult(detection);
  if (found == 10) return 10;
  if (found != 0) return -1;
  fspCheckInterrupt();
  if (!(end >= b0 && b1 >= first)) return -1;

  OqpskWork& work = Work();
  double f = 0.0, p = 0.0;
  int32_t lineFlag = 0;
  if (oqpskCoarseCarrier(i, q, n, s, b0, b1, maximumError, halfSine, work.cI, work.cQ, &f, &p, &lineFlag) != 0)
    return -1;
  if (fspBlockFilter(work.cI, work.cQ, kFspModeFilterInPlace, 0, n, nullptr, nullptr) != 0) return -1;

  OqpskTiming timing{};
  if (oqpskSymbolTiming(work.cI, work.cQ, n, s, b0, b1, first, end, lineFlag, work.seriesI, work.seriesQ,
                        kMostSamples, &timing) != 0)
    return -1;
  fspCheckInterrupt();
  const int32_t M = timing.count;
  const int32_t order = timing.order;
  oqpskDecide(work.seriesI, work.seriesQ, M, order, work.decisionI, work.decisionQ);
  // The record's reference is built once, at the refined timing: the
  // stages before read only its half-symbol samples.
  if (oqpskReferenceHalfSymbol(work.decisionI, work.decisionQ, M, order, work.halfI, work.halfQ) != 0) return -1;
  bool tooShort = false;
  if (oqpskScaleReference(work.seriesI, work.seriesQ, work.halfI, work.halfQ, M, order, &amplitude, &tooShort) != 0)
    return tooShort ? TooFewSymbols() : -1;

  fspCheckInterrupt();
  const OqpskFineStart start{timing.t0, M, order, amplitude, maximumError != 0.0, 0.0, 0.0};
  OqpskFineResult fine{};
  if (oqpskFineSearch(work.cI, work.cQ, n, s, start, work.halfI, work.halfQ, &fine) != 0) return -1;
  double phase = fine.phase - p;
  f += fine.frequency;
  const double t0 = fine.timing;
  double offsetI = fine.offsetI, offsetQ = fine.offsetQ;

  fspCheckInterrupt();
  const bool callerReference = referenceI != nullptr && referenceQ != nullptr;
  double* refI = callerReference ? referenceI : work.referenceI;
  double* refQ = callerReference ? referenceQ : work.referenceQ;
  if (oqpskRebuildReference(work.decisionI, work.decisionQ, M, order, t0, s, work.halfI, work.halfQ, refI, refQ, n,
                            &amplitude) != 0)
    return -1;
  if (order == 0) {
    // Q leads: a quarter turn puts the leading chips on I.
    phase += kQuarterTurn;
    rotateQuarterTurn(refI, refQ, n);
    rotateQuarterTurn(work.halfI, work.halfQ, M);
    TurnOrigin(&offsetI, &offsetQ);
  }

  // The record corrected, through the measurement filter, without origin.
  rotateIQ(i, q, phase, f / s, n, work.workI, work.workQ);
  if (fspBlockFilter(work.workI, work.workQ, kFspModeMeasurementFilter, 1, n, i, q) != 0) return -1;
  subtractOffsetIQ(i, q, offsetI, offsetQ, n);

  OqpskSpline& spline = oqpskSpline();
  if (spline.Setup(i, q, n) != 0) return -1;
  spline.Sample(t0, h, M, work.seriesI, work.seriesQ);
  OqpskSeries series{t0, M, 0, 0, 0};
  if (oqpskClipToWindow(series, h, first, end) != 0) return TooFewSymbols();
  fspSvcSetDataLengthStatus(0);
  const int32_t d = series.dropped;
  double* measuredI = work.seriesI + d;
  double* measuredQ = work.seriesQ + d;
  double* halfI = work.halfI + d;
  double* halfQ = work.halfQ + d;
  if (series.parity != 0) {
    // The series now starts at a lagging instant: a quarter turn more.
    rotateQuarterTurn(i, q, n);
    rotateQuarterTurn(refI, refQ, n);
    rotateQuarterTurn(measuredI, measuredQ, series.count);
    rotateQuarterTurn(halfI, halfQ, series.count);
    TurnOrigin(&offsetI, &offsetQ);
  }

  fspSvcSetSymbolOffset(series.t0 / s);
  fspSvcSetDataLength(series.symbols);
  fspSvcSetFrequencyError(-f / (2.0 * std::numbers::pi * period));
  fspSvcSetOriginOffset(offsetI, offsetQ);
  fspSvcSetSymbolAmplitude(amplitude);
  fspSvcStoreSymbolIQ(measuredI, measuredQ, halfI, halfQ, series.count);
  return 0;
}

int32_t fspAnalyzeOffsetQpsk(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  return oqpskAnalyze(i, q, referenceI, referenceQ, n);
}

}  // namespace fsp
