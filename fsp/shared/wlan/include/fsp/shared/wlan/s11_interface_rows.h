#pragma once

// The interface rows (tavik/c_interface.h) that the WLAN analysis libraries
// share, in groups that each library's list places in its own binding order.

// Settings of the analysis.
#define WLAN_S11_SETTINGS_ROWS(X) \
  X(int32_t, fspSetCorrectionTable, (const double* amp, const double* phase, int32_t n), (amp, phase, n), ()) \
  X(int32_t, fspSetSamplingInterval, (double interval), (interval), ()) \
  X(int32_t, fspSetSymbolRate, (double rate), (rate), ()) \
  X(int32_t, s11SetStandardType, (int32_t std), (std), ()) \
  X(int32_t, s11SetDefaultModulationType, (int32_t type), (type), ()) \
  X(int32_t, s11SetAutoDetect, (int32_t on), (on), ()) \
  X(int32_t, s11SetOFDMLTSFlatness, (int32_t on), (on), ()) \
  X(int32_t, s11SetOFDMLTSSync, (int32_t on), (on), ()) \
  X(int32_t, s11SetOFDMFFTPosition, (int32_t pos), (pos), ()) \
  X(int32_t, s11SetIQOffsetAdjustment, (int32_t on), (on), ()) \
  X(int32_t, s11SetTimeOffset, (double offs), (offs), ())

// The result file.
#define WLAN_S11_RESULT_FILE_ROWS(X) \
  X(int32_t, s11SaveResult, (const char* resf), (resf), ()) \
  X(int32_t, s11LoadResult, (const char* resf), (resf), ())

// Getters of the analysis's settings.
#define WLAN_S11_SETTINGS_GETTER_ROWS(X) \
  X(int32_t, s11GetStandardType, (), (), ()) \
  X(int32_t, s11GetDefaultModulationType, (), (), ()) \
  X(int32_t, s11GetAutoDetect, (), (), ()) \
  X(int32_t, s11GetOFDMLTSFlatness, (), (), ()) \
  X(int32_t, s11GetOFDMLTSSync, (), (), ()) \
  X(int32_t, s11GetOFDMFFTPosition, (), (), ()) \
  X(int32_t, s11GetSamplingInterval, (double* ip), (ip), (OutVar(ip))) \
  X(int32_t, s11GetRate, (double* rp), (rp), (OutVar(rp))) \
  X(int32_t, s11GetSegmentCount, (), (), ())

// Segment numbers and times.
#define WLAN_S11_SEGMENT_TIME_ROWS(X) \
  X(int32_t, s11TimeToSegmentNumber, (double t), (t), ()) \
  X(int32_t, s11SegmentNumberToTime, (int32_t num, double* tp), (num, tp), (OutVar(tp)))

// Values of a kind over the measurement list.
#define WLAN_S11_VALUE_ROWS(X) \
  X(int32_t, s11GetPower, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag), ()) \
  X(int32_t, s11GetFrequencyError, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag), ()) \
  X(int32_t, s11GetEVM, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag), ()) \
  X(int32_t, s11GetMagnitudeError, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag), ()) \
  X(int32_t, s11GetPhaseError, (double* tp, double* vp, int32_t* dmp, int32_t flag), (tp, vp, dmp, flag), ())

// Statistics, codes, constellation and linearity over the measurement list.
#define WLAN_S11_STATISTICS_ROWS(X) \
  X(int32_t, s11GetAverage, (double* avp), (avp), (OutVar(avp))) \
  X(int32_t, s11GetMinimum, (double* tp, double* vp), (tp, vp), (OutVar(tp), OutVar(vp))) \
  X(int32_t, s11GetMaximum, (double* tp, double* vp), (tp, vp), (OutVar(tp), OutVar(vp))) \
  X(int32_t, s11GetCode, (double* tp, int32_t* cp, int32_t flag), (tp, cp, flag), ()) \
  X(int32_t, s11GetMeasurementSegmentNumber, (int32_t* sp, int32_t* ep), (sp, ep), (OutVar(sp), OutVar(ep))) \
  X(int32_t, s11GetConstellation, (double* tp, double* ip, double* qp, int32_t flag), (tp, ip, qp, flag), ()) \
  X(int32_t, s11GetConstellationScale, (double* sp), (sp), (OutVar(sp))) \
  X(int32_t, s11GetIdealConstellationPoints, (double* ip, double* qp), (ip, qp), ()) \
  X(int32_t, s11GetOFDMLinerity, (double* rp, double* mp, int32_t flag), (rp, mp, flag), ())
