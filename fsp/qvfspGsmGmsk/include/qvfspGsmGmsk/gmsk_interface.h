#pragma once

// The exports of the two GSM GMSK analysis libraries (tavik/c_interface.h for
// the rows): qvfspGsmGmsk.so finds up to 8 normal bursts of 148 symbols in a
// record by their training sequences and measures each; qvfspGsmGmskCont.so
// finds up to 16 continuous segments inside an analysis window. Use: the
// settings, one fspAnalyzeIQData (the number of bursts or segments found,
// burst 0 selected), fspSetBurstNo to select another, the getters.
//
// Status 0 is success and -1 failure unless a row says otherwise:
//   fspAnalyzeIQData          the number of bursts (segments) analysed;
//   fspGetTSCNo               the selected burst's training sequence (-1 none);
//   fspGetDataLength, fspGetSymbolCount   the selected segment's symbols;
//   the array getters         the number of values copied (burst build: 148
//                             symbols, 295 half-symbol points; continuous
//                             build: at most the count);
//   fspGetConstellation       the number of samples written.
// Getters give -1 while no burst of the last analysis is selected.

#include <cstdint>

#include "conditioning/gsm_settings_interface.h"
#include "tavik/c_interface.h"

#define QVFSPGSMGMSK_SELECTION_ROWS(X)                                                                             \
  X(int32_t, fspSetMaximumBurstCount, (int32_t count), (count), ())                                                \
  X(int32_t, fspSetBurstNo, (int32_t index), (index), ())

#define QVFSPGSMGMSK_ANALYSIS_ROWS(X)                                                                              \
  X(int32_t, fspAnalyzeIQData, (double* i, double* q, double* referenceI, double* referenceQ, int32_t n),          \
    (i, q, referenceI, referenceQ, n),                                                                             \
    (OutArray(i, n), OutArray(q, n), OutArray(referenceI, n), OutArray(referenceQ, n)))

#define QVFSPGSMGMSK_RESULT_ROWS(X)                                                                                \
  X(int32_t, fspGetSymbolOffset, (double* offset), (offset), (OutVar(offset)))                                     \
  X(int32_t, fspGetFrequencyError, (double* error), (error), (OutVar(error)))                                      \
  X(int32_t, fspGetPhaseOffset, (double* phase), (phase), (OutVar(phase)))                                         \
  X(int32_t, fspGetOriginOffset, (double* offsetI, double* offsetQ), (offsetI, offsetQ),                           \
    (OutVar(offsetI), OutVar(offsetQ)))                                                                            \
  X(int32_t, fspGetRMS, (double* rms), (rms), (OutVar(rms)))

// qvfspGsmGmsk.so: 21 exports; array getters of the burst's fixed sizes.
#define QVFSPGSMGMSK_BURST_INTERFACE(X)                                                                            \
  FSP_GSM_SETTINGS_ROWS(X)                                                                                    \
  X(int32_t, fspSetTSCNo, (int32_t setting), (setting), ())                                                        \
  QVFSPGSMGMSK_SELECTION_ROWS(X)                                                                                   \
  QVFSPGSMGMSK_ANALYSIS_ROWS(X)                                                                                    \
  QVFSPGSMGMSK_RESULT_ROWS(X)                                                                                      \
  X(int32_t, fspGetTSCNo, (), (), ())                                                                              \
  X(int32_t, fspGetSymbolData, (int32_t* data), (data), (OutArray(data, 148)))                                     \
  X(int32_t, fspGetSymbolIQ, (double* i, double* q, double* referenceI, double* referenceQ),                       \
    (i, q, referenceI, referenceQ),                                                                                \
    (OutArray(i, 295), OutArray(q, 295), OutArray(referenceI, 295), OutArray(referenceQ, 295)))                    \
  X(int32_t, fspGetConstellation,                                                                                  \
    (double* i, double* q, double timing, double phase, double frequency, double originI, double originQ,         \
     int32_t n),                                                                                                   \
    (i, q, timing, phase, frequency, originI, originQ, n), ())

// qvfspGsmGmskCont.so: 22 exports; array getters with a count.
#define QVFSPGSMGMSK_CONT_INTERFACE(X)                                                                             \
  FSP_GSM_SETTINGS_ROWS(X)                                                                                    \
  QVFSPGSMGMSK_SELECTION_ROWS(X)                                                                                   \
  X(int32_t, fspSetAnalysisWindow, (int32_t start, int32_t length), (start, length), ())                           \
  QVFSPGSMGMSK_ANALYSIS_ROWS(X)                                                                                    \
  QVFSPGSMGMSK_RESULT_ROWS(X)                                                                                      \
  X(int32_t, fspGetDataLength, (), (), ())                                                                         \
  X(int32_t, fspGetSymbolCount, (), (), ())                                                                        \
  X(int32_t, fspGetSymbolData, (int32_t* data, int32_t count), (data, count), (OutArray(data, count)))             \
  X(int32_t, fspGetSymbolIQ, (double* i, double* q, double* referenceI, double* referenceQ, int32_t count),        \
    (i, q, referenceI, referenceQ, count),                                                                         \
    (OutArray(i, count), OutArray(q, count), OutArray(referenceI, count), OutArray(referenceQ, count)))            \
  X(int32_t, fspGetConstellation,                                                                                  \
    (double* i, double* q, double timing, double phase, double frequency, double originI, double originQ,         \
     int32_t symbolCount, int32_t n),                                                                              \
    (i, q, timing, phase, frequency, originI, originQ, symbolCount, n), ())

namespace qvfspGsmGmsk {
TAVIK_C_INTERFACE(QVFSPGSMGMSK_BURST_INTERFACE)
}  // namespace qvfspGsmGmsk

namespace qvfspGsmGmskCont {
TAVIK_C_INTERFACE(QVFSPGSMGMSK_CONT_INTERFACE)
}  // namespace qvfspGsmGmskCont
