#pragma once

// The entry points of the 802.11a/b/g WLAN analysis library qvfsps11g
// (tavik/c_interface.h for the rows): one receive channel, no packets, no
// MIMO and no channel estimate. Settings of the analysis, the analysis call
// and the result file, getters of the analysis's settings, the measurement
// selection, the results over the measurement list and the message. Results
// are 0 or a count on success and -1 on failure; a failure that says so
// leaves a text that s11GetErrorMessage hands out (a buffer of at least 256
// bytes).
//
// The four segment-size setters share one entry point without effect
// (QVFSPS11G_ALIASES: s11SetDSSSSegmentSize under four names).

#include <cstdint>

#include "fsp/shared/wlan/s11_interface_rows.h"
#include "tavik/c_interface.h"

#define QVFSPS11G_SETTINGS(X)                                                                                        \
  WLAN_S11_SETTINGS_ROWS(X) \
  X(int32_t, s11SetDSSSSegmentSize, (int32_t size), (size), ())

#define QVFSPS11G_ALIASES(X)                                                 \
  X(int32_t, s11SetCCKSegmentSize, (int32_t size), (size), ())              \
  X(int32_t, s11SetPBCCSegmentSize, (int32_t size), (size), ())             \
  X(int32_t, s11SetOFDMSegmentSize, (int32_t size), (size), ())

#define QVFSPS11G_ANALYSIS(X)                                                                                      \
  X(int32_t, s11Analyze, (double* idata, double* qdata, int32_t n, int32_t partial), (idata, qdata, n, partial), \
    ())                                                                                                            \
  WLAN_S11_RESULT_FILE_ROWS(X)

#define QVFSPS11G_SETTINGS_GETTERS(X)                                  \
  WLAN_S11_SETTINGS_GETTER_ROWS(X) \
  X(int32_t, s11GetRawDataCount, (), (), ())                           \
  X(int32_t, s11GetSymbolCount, (), (), ())

#define QVFSPS11G_SELECTION(X)                                                       \
  X(int32_t, s11SetMeasurementArea, (double ts, double te), (ts, te), ())           \
  X(int32_t, s11SetMeasurementSegmentNumber, (int32_t num), (num), ())              \
  X(int32_t, s11SetMeasurementSignalType, (const int32_t* typ), (typ), ())          \
  X(int32_t, s11SetMeasurementCarrierNumber, (const int32_t* cnp), (cnp), ())       \
  X(int32_t, s11SetMarkerTime, (double t), (t), ())                                 \
  X(int32_t, s11SetMarkerCarrierNumber, (int32_t cno), (cno), ())                   \
  X(int32_t, s11SetNormalizationFactor, (int32_t nor), (nor), ())

#define QVFSPS11G_RESULTS(X)                                                                                 \
  WLAN_S11_SEGMENT_TIME_ROWS(X) \
  X(int32_t, s11GetSignalType, (int32_t num), (num), ())                                                     \
  X(int32_t, s11GetMeasurementSegmentCount, (), (), ())                                                      \
  WLAN_S11_VALUE_ROWS(X) \
  WLAN_S11_STATISTICS_ROWS(X) \
  X(int32_t, s11GetOFDMCarrierFlatness, (double* cnp, double* cfp), (cnp, cfp), ())                          \
  X(int32_t, s11GetOFDMCenterFrequencyLeakage, (double* clp), (clp), (OutVar(clp)))

#define QVFSPS11G_MESSAGES(X) X(int32_t, s11GetErrorMessage, (char* buf), (buf), (OutText(buf)))

// Every entry point in binding order.
#define QVFSPS11G_INTERFACE(X)   \
  QVFSPS11G_SETTINGS(X)          \
  QVFSPS11G_ALIASES(X)           \
  QVFSPS11G_ANALYSIS(X)          \
  QVFSPS11G_SETTINGS_GETTERS(X)  \
  QVFSPS11G_SELECTION(X)         \
  QVFSPS11G_RESULTS(X)           \
  QVFSPS11G_MESSAGES(X)

namespace qvfsps11g {
TAVIK_C_INTERFACE(QVFSPS11G_INTERFACE)
}  // namespace qvfsps11g
