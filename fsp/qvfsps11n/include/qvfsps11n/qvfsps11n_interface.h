#pragma once

// The entry points of the 802.11n WLAN analysis library qvfsps11n
// (tavik/c_interface.h for the rows): settings of the analysis, the
// analysis calls, getters of the analysis's settings, the measurement
// selection, the results over the measurement list (times, segments and
// packets, per-kind values with their statistics, codes) and the message. Results are 0 or a count on success and -1 on
// failure; a failure that says so leaves a text that s11GetErrorMessage
// hands out (a buffer of at least 256 bytes).
//
// s11SetStandardType has four more names without effect, the segment-size
// setters (QVFSPS11N_ALIASES): one entry point under five names.

#include <cstdint>

#include "fsp/shared/wlan/s11_interface_rows.h"
#include "tavik/c_interface.h"

#define QVFSPS11N_SETTINGS(X)                                                                                        \
  WLAN_S11_SETTINGS_ROWS(X)

#define QVFSPS11N_ALIASES(X)                                                 \
  X(int32_t, s11SetDSSSSegmentSize, (int32_t size), (size), ())             \
  X(int32_t, s11SetCCKSegmentSize, (int32_t size), (size), ())              \
  X(int32_t, s11SetPBCCSegmentSize, (int32_t size), (size), ())             \
  X(int32_t, s11SetOFDMSegmentSize, (int32_t size), (size), ())

#define QVFSPS11N_ANALYSIS(X)                                                                                      \
  X(int32_t, s11Analyze, (double* idata, double* qdata, int32_t n, int32_t partial), (idata, qdata, n, partial), \
    ())                                                                                                            \
  X(int32_t, s11MimoAnalyze, (double** ipp, double** qpp, int32_t len, int32_t txn, int32_t rxn),                \
    (ipp, qpp, len, txn, rxn), ())                                                                                 \
  X(int32_t, s11AnalyzeMimo, (double** ipp, double** qpp, int32_t len, int32_t txn, int32_t rxn, int32_t partial), \
    (ipp, qpp, len, txn, rxn, partial), ())                                                                      \
  WLAN_S11_RESULT_FILE_ROWS(X)

#define QVFSPS11N_SETTINGS_GETTERS(X)                                                             \
  WLAN_S11_SETTINGS_GETTER_ROWS(X) \
  X(int32_t, s11GetPacketCount, (), (), ())                                                       \
  X(int32_t, s11GetRawDataCount, (), (), ())                                                      \
  X(int32_t, s11GetSymbolCount, (), (), ())                                                       \
  X(int32_t, s11MimoGetNumberOfTxAntenna, (), (), ())                                             \
  X(int32_t, s11MimoGetNumberOfRxAntenna, (), (), ())

#define QVFSPS11N_SELECTION(X)                                                                                      \
  X(int32_t, s11SetMeasurementArea, (double ts, double te), (ts, te), ())                                          \
  X(int32_t, s11SetMeasurementPacketNumber, (int32_t pnum), (pnum), ())                                            \
  X(int32_t, s11SetMeasurementSegmentNumber, (int32_t num), (num), ())                                             \
  X(int32_t, s11SetMeasurementSignalType, (const int32_t* typ), (typ), ())                                         \
  X(int32_t, s11SetMeasurementMode, (const int32_t* modep), (modep), ())                                           \
  X(int32_t, s11SetMeasurementGILength, (const int32_t* gilp), (gilp), ())                                         \
  X(int32_t, s11SetMeasurementPacketFormat, (const int32_t* pfp), (pfp), ())                                       \
  X(int32_t, s11SetMeasurementSpatialMapping, (const int32_t* smp), (smp), ())                                     \
  X(int32_t, s11SetMeasurementCarrierNumber, (const int32_t* cnp), (cnp), ())                                      \
  X(int32_t, s11SetMeasurementCarrierAttribute, (int32_t data, int32_t pilot), (data, pilot), ())                  \
  X(int32_t, s11SetMarkerTime, (double t), (t), ())                                                                \
  X(int32_t, s11SetMarkerCarrierNumber, (int32_t cno), (cno), ())                                                  \
  X(int32_t, s11SetNormalizationFactor, (int32_t nor), (nor), ())                                                  \
  X(int32_t, s11SetDelayProfileResolution, (int32_t res), (res), ())                                               \
  X(int32_t, s11MimoSelectTxAntenna, (int32_t ano), (ano), ())                                                     \
  X(int32_t, s11MimoSelectRxAntenna, (int32_t ano), (ano), ())                                                     \
  X(int32_t, s11MimoSetCorrectionTable, (const double* const* app, const double* const* ppp, int32_t len, int32_t n), \
    (app, ppp, len, n), ())                                                                                         \
  X(int32_t, s11MimoSetMaximumTriggerDifference, (int32_t d), (d), ())

#define QVFSPS11N_RESULTS(X)                                                                                 \
  WLAN_S11_SEGMENT_TIME_ROWS(X) \
  X(int32_t, s11TimeToPacketNumber, (double t), (t), ())                                                     \
  X(int32_t, s11PacketNumberToTime, (int32_t num, double* tp), (num, tp), (OutVar(tp)))                      \
  X(int32_t, s11PacketNumberToSegmentNumber, (int32_t pnum), (pnum), ())                                     \
  X(int32_t, s11SegmentNumberToPacketNumber, (int32_t snum), (snum), ())                                     \
  X(int32_t, s11GetSegmentCountInPacket, (int32_t pnum), (pnum), ())                                         \
  X(int32_t, s11GetPacketMode, (int32_t pnum), (pnum), ())                                                   \
  X(int32_t, s11GetPacketGILength, (int32_t pnum), (pnum), ())                                               \
  X(int32_t, s11GetPacketFormat, (int32_t pnum), (pnum), ())                                                 \
  X(int32_t, s11GetPacketMCSIndex, (int32_t pnum), (pnum), ())                                               \
  X(int32_t, s11GetPacketSpatialMapping, (int32_t pnum), (pnum), ())                                         \
  X(int32_t, s11GetSignalType, (int32_t num), (num), ())                                                     \
  X(int32_t, s11GetOFDMSubcarrierInformation, (int32_t snum, int32_t* infp), (snum, infp), ())               \
  X(int32_t, s11GetMeasurementSegmentCount, (), (), ())                                                      \
  X(int32_t, s11GetMeasurementPacketCount, (), (), ())                                                       \
  WLAN_S11_VALUE_ROWS(X) \
  X(int32_t, s11GetOriginOffset, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag),  \
    ())                                                                                                      \
  X(int32_t, s11GetTransferEfficiency, (double* tp, double* vp, int32_t* dmp, int32_t flag),                 \
    (tp, vp, dmp, flag), ())                                                                                 \
  WLAN_S11_STATISTICS_ROWS(X) \
  X(int32_t, s11GetOFDMCarrierFlatness, (int32_t wid, int32_t pos, double* cnp, double* cfp),                \
    (wid, pos, cnp, cfp), ())                                                                                \
  X(int32_t, s11GetOFDMCenterFrequencyLeakage, (double* clp), (clp), (OutVar(clp)))                         \
  X(int32_t, s11GetTransferFunction, (int32_t pnum, double* cnp, double* p1, double* p2, int32_t flag),      \
    (pnum, cnp, p1, p2, flag), ())                                                                           \
  X(int32_t, s11GetDelayProfile, (int32_t pnum, double* tp, double* p1, double* p2, int32_t flag),           \
    (pnum, tp, p1, p2, flag), ())

#define QVFSPS11N_MESSAGES(X) X(int32_t, s11GetErrorMessage, (char* buf), (buf), (OutText(buf)))

// Every entry point in binding order.
#define QVFSPS11N_INTERFACE(X) \
  QVFSPS11N_SETTINGS(X)        \
  QVFSPS11N_ALIASES(X)         \
  QVFSPS11N_ANALYSIS(X)        \
  QVFSPS11N_SETTINGS_GETTERS(X) \
  QVFSPS11N_SELECTION(X)       \
  QVFSPS11N_RESULTS(X)         \
  QVFSPS11N_MESSAGES(X)

namespace qvfsps11n {
TAVIK_C_INTERFACE(QVFSPS11N_INTERFACE)
}  // namespace qvfsps11n
