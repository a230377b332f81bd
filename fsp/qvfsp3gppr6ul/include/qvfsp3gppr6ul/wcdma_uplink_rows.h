#pragma once

// The export rows of the W-CDMA uplink library builds
// (tavik/c_interface.h), in groups: those every build carries (the uplink
// analysis rows, which the uplink exports source defines, then the fsp
// rows, which the shared W-CDMA fsp exports define), the
// origin-offset correction switch, the HS-DPCCH code number, the subframe
// search with a start offset or without one (the earlier Release-99 build),
// and those only the Release-6 build carries.
// Each build's interface header lists its groups: the common rows, then
// the groups of its own (<BUILD>_BUILD_ROWS). A pattern of bits is a
// byte array: the HS-DPCCH searches read n bytes of it, the E-DPCCH decoder
// 30 (its codeword length).

#include <cstdint>

#include "tavik/c_interface.h"

#define WCDMA_UPLINK_ANALYSIS_ROWS(X)\
  X(int32_t, fsp3gppULSetScramblingCode, (int32_t num, int32_t shortCode), (num, shortCode), ())\
  X(int32_t, fsp3gppULSetCodeDomainThreshold, (double threshold), (threshold), ())\
  X(int32_t, fsp3gppULSetActiveClass, (int32_t codeClass), (codeClass), ())\
  X(int32_t, fsp3gppULAnalyzeDPCH, (double* i, double* q, int32_t n), (i, q, n), (OutArray(i, n), OutArray(q, n)))\
  X(int32_t, fsp3gppULAnalyzePRACH, (double* i, double* q, int32_t n), (i, q, n), (OutArray(i, n), OutArray(q, n)))\
  X(int32_t, fsp3gppULAnalyzePCPCH, (double* i, double* q, int32_t n), (i, q, n), (OutArray(i, n), OutArray(q, n)))\
  X(int32_t, fsp3gppULGetChipOffset, (int32_t slot, double* offset), (slot, offset), (OutVar(offset)))\
  X(int32_t, fsp3gppULGetFrequencyError, (int32_t slot, double* error), (slot, error), (OutVar(error)))\
  X(int32_t, fsp3gppULGetPhaseOffset, (int32_t slot, double* phase), (slot, phase), (OutVar(phase)))\
  X(int32_t, fsp3gppULGetChipAmplitude, (int32_t slot, double* amplitude), (slot, amplitude), (OutVar(amplitude)))\
  X(int32_t, fsp3gppULGetTimeSlotNumber, (int32_t slot), (slot), ())\
  X(int32_t, fsp3gppULGetSignature, (int32_t slot), (slot), ())\
  X(int32_t, fsp3gppULGetPreambleLength, (int32_t slot), (slot), ())\
  X(int32_t, fsp3gppULGetCodePower, (int32_t slot, int32_t channel, int32_t codeClass, double* power), (slot, channel, codeClass, power), (OutVar(power)))\
  X(int32_t, fsp3gppULGetSymbolPower, (int32_t slot, int32_t channel, int32_t codeClass, double* power), (slot, channel, codeClass, power), ())\
  X(int32_t, fsp3gppULGetSymbolIQ, (int32_t slot, int32_t channel, int32_t codeClass, double* i, double* q, double* referenceI, double* referenceQ), (slot, channel, codeClass, i, q, referenceI, referenceQ), ())\
  X(int32_t, fsp3gppULGetTimeslotEVM, (int32_t slot, double* rms, double* peak), (slot, rms, peak), (OutVar(rms), OutVar(peak)))\
  X(int32_t, fsp3gppULGetTimeslotMagError, (int32_t slot, double* rms, double* peak), (slot, rms, peak), (OutVar(rms), OutVar(peak)))\
  X(int32_t, fsp3gppULGetTimeslotPhaseError, (int32_t slot, double* mean, double* peak), (slot, mean, peak), (OutVar(mean), OutVar(peak)))\
  X(int32_t, fsp3gppULGetTimeslotRho, (int32_t slot, double* rho), (slot, rho), (OutVar(rho)))\
  X(int32_t, fsp3gppULGetTimeslotOriginOffset, (int32_t slot, double* i, double* q), (slot, i, q), (OutVar(i), OutVar(q)))\
  X(int32_t, fsp3gppULGetTimeslotIQ, (int32_t slot, double* i, double* q, double* referenceI, double* referenceQ), (slot, i, q, referenceI, referenceQ), ())\
  X(int32_t, fsp3gppULGetPeakCodeDomainError, (int32_t slot, int32_t* codeClass, int32_t* code, double* error), (slot, codeClass, code, error), (OutVar(codeClass), OutVar(code), OutVar(error)))\
  X(int32_t, fsp3gppULGetConstellation, (double* i, double* q, double offset, double phase, double error, int32_t length, int32_t n), (i, q, offset, phase, error, length, n), (OutArray(i, n), OutArray(q, n)))

#define WCDMA_UPLINK_FSP_ROWS(X)\
  X(int32_t, fspSetModulationType, (const char* name), (name), ())\
  X(int32_t, fspSetSamplingInterval, (double interval), (interval), ())\
  X(int32_t, fspSetSymbolRate, (double rate), (rate), ())\
  X(int32_t, fspSetFrequencyError, (double error), (error), ())\
  X(int32_t, fspSetMaximumFrequencyError, (double error), (error), ())\
  X(int32_t, fspSetCorrectionTable, (const double* amplitudeDb, const double* phaseDeg, int32_t n), (amplitudeDb, phaseDeg, n), ())\
  X(int32_t, fspSetMeasurementFilter, (const char* name, double parameter), (name, parameter), ())\
  X(int32_t, fspSetReferenceFilter, (const char* name, double parameter), (name, parameter), ())\
  X(int32_t, fspGetSymbolOffset, (double* offset), (offset), (OutVar(offset)))\
  X(int32_t, fspGetFrequencyError, (double* error), (error), (OutVar(error)))\
  X(int32_t, fspGetPhaseOffset, (double* phase), (phase), (OutVar(phase)))\
  X(int32_t, fspGetOriginOffset, (double* offsetI, double* offsetQ), (offsetI, offsetQ), (OutVar(offsetI), OutVar(offsetQ)))\
  X(int32_t, fspGetSymbolAmplitude, (double* amplitude), (amplitude), (OutVar(amplitude)))

#define WCDMA_UPLINK_COMMON_ROWS(X) WCDMA_UPLINK_ANALYSIS_ROWS(X) WCDMA_UPLINK_FSP_ROWS(X)

#define WCDMA_UPLINK_ORIGIN_CORRECTION_ROWS(X)\
  X(int32_t, fsp3gppULSetOriginOffsetCorrection, (int32_t on), (on), ())

#define WCDMA_UPLINK_HS_DPCCH_CODE_ROWS(X)\
  X(int32_t, fsp3gppULGetHS_DPCCHCodeNumber, (int32_t slot), (slot), ())

#define WCDMA_UPLINK_SUBFRAME_OFFSET_ROWS(X)\
  X(int32_t, fsp3gppULSearchHS_DPCCHSubframe, (const char* pattern, int32_t n, int32_t offset, int32_t* ack, int32_t* offsets, int32_t* cqi), (InBytes(pattern, n), n, offset, ack, offsets, cqi), (OutArray(ack, 10), OutArray(offsets, 10), OutArray(cqi, 10)))

#define WCDMA_UPLINK_SUBFRAME_ROWS(X)\
  X(int32_t, fsp3gppULSearchHS_DPCCHSubframe, (const char* pattern, int32_t n, int32_t* ack, int32_t* offsets, int32_t* cqi), (InBytes(pattern, n), n, ack, offsets, cqi), (OutArray(ack, 10), OutArray(offsets, 10), OutArray(cqi, 10)))

#define WCDMA_UPLINK_RELEASE6_ROWS(X)\
  X(int32_t, fsp3gppULSetDTXThreshold, (double thresholdDb), (thresholdDb), ())\
  X(int32_t, fsp3gppULSetPCDEClass, (int32_t codeClass), (codeClass), ())\
  X(int32_t, fsp3gppULSetIgnore25usecMode, (int32_t on), (on), ())\
  X(int32_t, fsp3gppULGetCodeRMS, (int32_t slot, int32_t codeClass, double* i, double* q), (slot, codeClass, i, q), (OutArray(i, 1 << codeClass), OutArray(q, 1 << codeClass)))\
  X(int32_t, fsp3gppULCheckActiveChannel, (int32_t slot, int32_t codeClass, char* flags), (slot, codeClass, flags), (OutArray(flags, 1 << codeClass)))\
  X(int32_t, fsp3gppULGetSymbolAmplitude, (int32_t slot, int32_t codeClass, int32_t symbol, double* i, double* q), (slot, codeClass, symbol, i, q), (OutArray(i, 1 << codeClass), OutArray(q, 1 << codeClass)))\
  X(int32_t, fsp3gppULGetSymbolIQData, (int32_t slot, int32_t codeClass, int32_t code, double* i, double* q, double* referenceI, double* referenceQ), (slot, codeClass, code, i, q, referenceI, referenceQ), (OutArray(i, 2560 >> codeClass), OutArray(q, 2560 >> codeClass), OutArray(referenceI, 2560 >> codeClass), OutArray(referenceQ, 2560 >> codeClass)))\
  X(int32_t, fsp3gppULGetOriginOffset, (int32_t slot, int32_t codeClass, int32_t code, double* i, double* q), (slot, codeClass, code, i, q), (OutVar(i), OutVar(q)))\
  X(int32_t, fsp3gppULGetChannelCodeNumber, (int32_t slot, int32_t config, int32_t channel, int32_t* codeClass, int32_t* code, int32_t* branch), (slot, config, channel, codeClass, code, branch), (OutVar(codeClass), OutVar(code), OutVar(branch)))\
  X(int32_t, fsp3gppULGetTimeslotPhase, (int32_t slot, double* start, double* end), (slot, start, end), (OutVar(start), OutVar(end)))\
  X(int32_t, fsp3gppULGetPCDE, (int32_t slot, int32_t active, int32_t* codeClass, int32_t* code, int32_t* branch, double* error), (slot, active, codeClass, code, branch, error), (OutVar(codeClass), OutVar(code), OutVar(branch), OutVar(error)))\
  X(int32_t, fsp3gppULSearchHS_DPCCH, (const char* pattern, int32_t n, int32_t tolerance, int32_t* ack, int32_t* offset, int32_t* cqi), (InBytes(pattern, n), n, tolerance, ack, offset, cqi), (OutArray(ack, 10), OutArray(offset, 10), OutArray(cqi, 10)))\
  X(int32_t, fsp3gppULDecodeE_DPCCH, (const char* pattern, int32_t tolerance, int32_t* values), (InBytes(pattern, 30), tolerance, values), (OutArray(values, 10)))
