#pragma once

// The exports of the two EDGE analysis libraries (tavik/c_interface.h for
// the rows): qvfspEDGE_Cont.so analyses a continuous 8PSK signal inside an
// analysis window, qvfspEDGE.so one normal burst of 148 symbols found by its
// training sequence. Use: the settings, one fspAnalyzeIQData, the getters.
//
// Status 0 is success and -1 failure unless a row says otherwise:
//   fspSetMeasurementFilter   1 when the shape ("RCwRC", "RCwin",
//                             "root nyquist") was built, -1 else (the filter
//                             is then off);
//   fspSetTergetTSC           the training sequence the 26 symbol values
//                             are (0..7), 8 for none, -1 for a refused array;
//   fspGetDataLength, fspGetTSCNo, fspGetTSCPosition   their value;
//   the array getters         the number of values copied into each array;
//   fspFFT                    0 forward, 1 inverse, -1 refused.
// The continuous build's array getters copy at most the result capacity
// (11100 symbols, 22199 half-symbol points) and nothing for a negative
// count; the burst build's copy 148 symbols or 295 points.
// fspAnalyzeIQData refuses records of more than 65536 samples or 11100
// symbols before it writes any array.

#include <cstdint>

#include "conditioning/gsm_settings_interface.h"
#include "tavik/c_interface.h"

#define QVFSPEDGE_ANALYSIS_ROWS(X)                                                                                \
  X(int32_t, fspSetAnalyzeLength, (int32_t length), (length), ())                                                 \
  X(int32_t, fspSetTergetTSC, (const unsigned char* values), (values), ())                                        \
  X(int32_t, fspAnalyzeIQData,                                                                                    \
    (double* i, double* q, double* referenceI, double* referenceQ, double* filteredI, double* filteredQ,          \
     double* filteredReferenceI, double* filteredReferenceQ, int32_t n),                                          \
    (i, q, referenceI, referenceQ, filteredI, filteredQ, filteredReferenceI, filteredReferenceQ, n),              \
    (OutArray(i, n), OutArray(q, n), OutArray(referenceI, n), OutArray(referenceQ, n), OutArray(filteredI, n),    \
     OutArray(filteredQ, n), OutArray(filteredReferenceI, n), OutArray(filteredReferenceQ, n)))                   \
  X(int32_t, fspGetDataLength, (), (), ())

#define QVFSPEDGE_RESULT_ROWS(X)                                                                                  \
  X(int32_t, fspGetRMS, (double* rms), (rms), (OutVar(rms)))                                                      \
  X(int32_t, fspGetRMS16PSK, (double* rms), (rms), (OutVar(rms)))                                                 \
  X(int32_t, fspGetSymbolOffset, (double* offset), (offset), (OutVar(offset)))                                    \
  X(int32_t, fspGetFrequencyError, (double* error), (error), (OutVar(error)))                                     \
  X(int32_t, fspGetPhaseOffset, (double* phase), (phase), (OutVar(phase)))                                        \
  X(int32_t, fspGetSymbolAmplitude, (double* amplitude), (amplitude), (OutVar(amplitude)))                        \
  X(int32_t, fspGetOriginOffset, (double* offsetI, double* offsetQ), (offsetI, offsetQ),                          \
    (OutVar(offsetI), OutVar(offsetQ)))                                                                           \
  X(int32_t, fspGet5Circles, (double* radii), (radii), (OutArray(radii, 5)))                                      \
  X(int32_t, fspGetTSCNo, (), (), ())                                                                             \
  X(int32_t, fspGetTSCPosition, (), (), ())                                                                       \
  X(int32_t, fspFFT, (int32_t n, double* re, double* im), (n, re, im), ())

// qvfspEDGE_Cont.so: 28 exports; array getters with a count.
#define QVFSPEDGE_CONT_INTERFACE(X)                                                                               \
  FSP_GSM_SETTINGS_ROWS(X)                                                                                      \
  X(int32_t, fspSetAnalysisWindow, (int32_t start, int32_t length), (start, length), ())                          \
  QVFSPEDGE_ANALYSIS_ROWS(X)                                                                                      \
  X(int32_t, fspGetSymbolData, (int32_t* data, int32_t count), (data, count), (OutArray(data, count)))            \
  X(int32_t, fspGetSymbolIQ, (double* i, double* q, double* referenceI, double* referenceQ, int32_t count),       \
    (i, q, referenceI, referenceQ, count),                                                                        \
    (OutArray(i, count), OutArray(q, count), OutArray(referenceI, count), OutArray(referenceQ, count)))           \
  X(int32_t, fspGetRCwRCIQ, (double* i, double* q, double* referenceI, double* referenceQ, int32_t count),        \
    (i, q, referenceI, referenceQ, count),                                                                        \
    (OutArray(i, count), OutArray(q, count), OutArray(referenceI, count), OutArray(referenceQ, count)))           \
  X(int32_t, fspGet16PSKIQ, (double* i, double* q, double* idealI, double* idealQ, int32_t count),                \
    (i, q, idealI, idealQ, count),                                                                                \
    (OutArray(i, count), OutArray(q, count), OutArray(idealI, count), OutArray(idealQ, count)))                   \
  QVFSPEDGE_RESULT_ROWS(X)

// qvfspEDGE.so: 27 exports; array getters of the burst's fixed sizes
// (148 symbols, 295 half-symbol points).
#define QVFSPEDGE_BURST_INTERFACE(X)                                                                              \
  FSP_GSM_SETTINGS_ROWS(X)                                                                                      \
  QVFSPEDGE_ANALYSIS_ROWS(X)                                                                                      \
  X(int32_t, fspGetSymbolData, (int32_t* data), (data), (OutArray(data, 148)))                                    \
  X(int32_t, fspGetSymbolIQ, (double* i, double* q, double* referenceI, double* referenceQ),                      \
    (i, q, referenceI, referenceQ),                                                                               \
    (OutArray(i, 295), OutArray(q, 295), OutArray(referenceI, 295), OutArray(referenceQ, 295)))                   \
  X(int32_t, fspGetRCwRCIQ, (double* i, double* q, double* referenceI, double* referenceQ),                       \
    (i, q, referenceI, referenceQ),                                                                               \
    (OutArray(i, 295), OutArray(q, 295), OutArray(referenceI, 295), OutArray(referenceQ, 295)))                   \
  X(int32_t, fspGet16PSKIQ, (double* i, double* q, double* idealI, double* idealQ), (i, q, idealI, idealQ),       \
    (OutArray(i, 148), OutArray(q, 148), OutArray(idealI, 148), OutArray(idealQ, 148)))                           \
  QVFSPEDGE_RESULT_ROWS(X)

namespace qvfspEDGE_Cont {
TAVIK_C_INTERFACE(QVFSPEDGE_CONT_INTERFACE)
}  // namespace qvfspEDGE_Cont

namespace qvfspEDGE {
TAVIK_C_INTERFACE(QVFSPEDGE_BURST_INTERFACE)
}  // namespace qvfspEDGE
