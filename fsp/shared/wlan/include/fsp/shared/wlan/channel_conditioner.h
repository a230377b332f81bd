#pragma once

// The WLAN libraries' signal conditioning, one conditioner per receive
// channel (four, so that each channel of a MIMO record has its own
// correction table): the correction table, an optional filter and the
// interpolation by an integer factor, all run by the framework's block loop
// (conditioning/conditioning.h) with the conditioner's own correction spectrum. The
// transforms are the library's multi-size double-precision slots (4096 down
// to 8 points).
//
// Every library that carries this code links its own copy (the state below
// is the library's). Calls must not overlap: the block buffers and the
// interpolation ramp of the framework are shared by all four conditioners.

#include <cstdint>

#include "conditioning/conditioning.h"

namespace fsp::wlan {

constexpr int32_t kConditionerCount = 4;

// Bits of WlanChannelConditioner::flags.
enum : uint32_t {
  kConditionerInUse = 1,
  kConditionerCorrectionEnabled = 2,
};

// Flags of s11ConditionerProcess: those of the framework's block loop.
enum : int32_t {
  kConditionCorrection = kFspApplyCorrection,
  kConditionFilter = kFspApplyFilter,
  kConditionWriteBack = kFspWriteBack,
};

// The WLAN form of the short-table ramp: cosine and sine of a steps, and the
// table length they were built for (0 = none).
struct WlanTableRamp {
  double cosine[1024];
  double sine[1024];
  int32_t length;
};

struct WlanChannelConditioner {
  uint32_t flags;            // kConditionerInUse, kConditionerCorrectionEnabled
  double samplingInterval;   // seconds
  double symbolPeriod;       // seconds
  double correctionRe[kFspGridSize];
  double correctionIm[kFspGridSize];
  WlanTableRamp ramp;
  FspFilterState filter;
};

// The shapes of the WLAN filters: "root nyquist", "nyquist" (roll-off) and
// "gauss" (BT; BT <= 0 is taken as 1e-10), ending with an empty row.
extern const FspFilterShapeEntry kWlanFilterShapes[];

// Builds the WLAN correction spectrum from a table of n points (amplitude
// in dB, phase in degrees, FFT order; either array may be null for 0 dB or
// 0 degrees). n is 64, 128, 256 or 512 (bins spaced as those of a 1024-point
// table), or a multiple of 1024 (every (n/1024)-th point used). The table
// multiplies by 10^(-dB/20) e^(-j phase); its impulse response, cut to the
// lags -512 .. 511, is transformed onto the 2048-point grid. 0 with the
// spectrum written; 1 for both arrays null (no table) and -1 for another n,
// both with nothing written.
int32_t WlanBuildCorrectionSpectrum(const double* amplitudeDb, const double* phaseDeg, int32_t n, WlanTableRamp& ramp,
                                    double* spectrumRe, double* spectrumIm);

// All four records free (their rates and filters stay for a later life).
void s11ConditionerResetAll();
// Takes the first free record: its index 0..3 with correction off, or -1
// when all four are in use. A record's rates that are not > 0 become
// 51.2 MHz sampling and a 20 MHz symbol rate.
int32_t s11ConditionerCreate();
// The record of an index in use, or null.
WlanChannelConditioner* s11ConditionerFind(int32_t index);
// Rates in seconds: > 0, else -1. A negative index sets all four records,
// in use or not; 0..3 needs a record in use.
int32_t s11ConditionerSetSamplingInterval(int32_t index, double seconds);
int32_t s11ConditionerSetSymbolPeriod(int32_t index, double seconds);
// Loads a correction table (WlanBuildCorrectionSpectrum) and enables it;
// both arrays null disable the correction (0). -1 for a record not in use or
// a length refused, the previous correction staying in force.
int32_t s11ConditionerSetCorrectionTable(int32_t index, const double* amplitudeDb, const double* phaseDeg, int32_t n);
// Selects a filter of kWlanFilterShapes (null = the empty name) and builds it
// for symbol period / sampling interval samples per symbol: 0; -1 for a record
// not in use, or an unknown name (the filter is then off).
int32_t s11ConditionerSetFilter(int32_t index, const char* name, double parameter);
// Runs the block loop on n samples of re/im (im may be null): correction
// with kConditionCorrection when enabled, the filter with kConditionFilter
// when one is selected (rebuilt first when the rates changed), the result
// written back with kConditionWriteBack, and P >= 1 interpolation phases
// into outRe/outIm (P n samples each, apart from re/im; outIm may be null).
// 0 (also when there is nothing to do); -1 for a record not in use or
// missing arrays.
int32_t s11ConditionerProcess(int32_t index, double* re, double* im, int32_t flags, int32_t P, int32_t n,
                              double* outRe, double* outIm);

}  // namespace fsp::wlan
