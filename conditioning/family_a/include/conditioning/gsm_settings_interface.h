#pragma once

// The settings exports the GSM and EDGE analysis libraries share, with the
// same signatures in the same order (rows of tavik/c_interface.h): the
// modulation name, the sampling interval, the symbol rate, the fixed and the
// largest frequency error, the correction table of the family-A framework,
// the measurement filter and the reference filter.

#include <cstdint>

#define FSP_GSM_SETTINGS_ROWS(X)                                                                                  \
  X(int32_t, fspSetModulationType, (const char* name), (name), ())                                                \
  X(int32_t, fspSetSamplingInterval, (double interval), (interval), ())                                           \
  X(int32_t, fspSetSymbolRate, (double rate), (rate), ())                                                         \
  X(int32_t, fspSetFrequencyError, (double error), (error), ())                                                   \
  X(int32_t, fspSetMaximumFrequencyError, (double error), (error), ())                                            \
  X(int32_t, fspSetCorrectionTable, (const double* amplitudeDb, const double* phaseDeg, int32_t n),                \
    (amplitudeDb, phaseDeg, n), ())                                                                               \
  X(int32_t, fspSetMeasurementFilter, (const char* name, double parameter), (name, parameter), ())                \
  X(int32_t, fspSetReferenceFilter, (const char* name, double parameter), (name, parameter), ())
