#pragma once

#include <cstdint>

namespace Sorrel {

// Fault codes of the DSP libraries. Thrown inside a SorrelException, or
// returned as a status by the methods that report instead of throwing.
enum SorrelErrorCodeTag : std::int32_t {
  SORREL_NO_ERROR = 0,
  SORREL_MEMORY_ALLOCATION_ERROR = 8000,
  SORREL_DIVIDE_BY_ZERO = 8001,
  SORREL_SINGULAR_MATRIX = 8004,
  SORREL_INVALID_INPUT_PARAMETER = 8005,
  SORREL_IQ_RECORD_TOO_SHORT = 8006,
  SORREL_IQ_RECORD_TOO_LONG = 8007,
  SORREL_DEMOD_ENGINE_FAILURE_1 = 8008,
  SORREL_DEMOD_ENGINE_FAILURE_2 = 8009,
  SORREL_INVALID_OUTPUT = 8011,
  SORREL_IQ_PROCESSING_ERROR = 8012,
  SORREL_WB_IMPULSE_RESPONSE_LIMIT = 8013,
  SORREL_WB_ALIGNMENT_FREQ_INDEX_ERROR = 8014,
  SORREL_SOURCE_RESP_LIMIT = 8016,
  SORREL_RF_CAL_RESP_LIMIT = 8017,
  SORREL_HIGH_BAND_CAL_RESP_LIMIT = 8018,
  SORREL_WB_APPLY_LIMIT = 8019,
  SORREL_NB_APPLY_LIMIT = 8020,
  SORREL_HIGH_BAND_OVERALL_RESP_LIMIT = 8021,
  SORREL_EXTERNAL_CORRECTION_LIMIT = 8022,
  SORREL_INVERSE_FILTER_SPREAD_LIMIT = 8023,
  SORREL_FILE_OPEN_ERROR = 8024,
  SORREL_FILE_READ_ERROR = 8025,
  SORREL_FILE_WRITE_ERROR = 8026,
  SORREL_FILE_VERSION_ERROR = 8027,
  SORREL_FILE_TYPE_ERROR = 8028,
  SORREL_FILE_CLOSE_ERROR = 8029,
  SORREL_RBW_TOO_LARGE = 8030,
  SORREL_SPAN_TOO_SMALL = 8031,
  SORREL_CHANNEL_BANDWIDTH_TOO_LARGE = 8032,
  SORREL_CCDF_PARAMETER_ERROR = 8033,
  SORREL_PULSE_TRAIN_ABANDONED = 8034,
  SORREL_MATLAB_ACCESS_ERROR = 8035,
  SORREL_UNEXPECTED_SOFTWARE_ERROR = 8036,
  SORREL_INTERPOLATION_LENGTH_MISMATCH = 8037,
  SORREL_SIGNAL_LEVEL_TOO_LOW = 8038,
};

struct SorrelErrorMessageEntry {
  SorrelErrorCodeTag code;
  const char* message;
};

// The fixed message of every code that is thrown. Codes that are only ever
// returned as a status have none.
inline constexpr SorrelErrorMessageEntry kSorrelErrorMessages[] = {
    {SORREL_MEMORY_ALLOCATION_ERROR, "memory allocation error"},
    {SORREL_DIVIDE_BY_ZERO, "divide-by-zero error"},
    {SORREL_SINGULAR_MATRIX, "singular matrix"},
    {SORREL_INVALID_INPUT_PARAMETER, "invalid input parameter"},
    {SORREL_INVALID_OUTPUT, "invalid output"},
    {SORREL_IQ_PROCESSING_ERROR, "IQ processing error"},
    {SORREL_WB_ALIGNMENT_FREQ_INDEX_ERROR, "wideband alignment frequency index error"},
    {SORREL_FILE_OPEN_ERROR, "error opening file"},
    {SORREL_FILE_READ_ERROR, "error reading file"},
    {SORREL_FILE_WRITE_ERROR, "error writing file"},
    {SORREL_FILE_VERSION_ERROR, "file version error"},
    {SORREL_FILE_TYPE_ERROR, "file type error"},
    {SORREL_FILE_CLOSE_ERROR, "error closing file"},
    {SORREL_RBW_TOO_LARGE, "RBW too large"},
    {SORREL_SPAN_TOO_SMALL, "span too small"},
    {SORREL_CHANNEL_BANDWIDTH_TOO_LARGE, "channel bandwidth too large"},
    {SORREL_MATLAB_ACCESS_ERROR, "MATLAB access error"},
    {SORREL_UNEXPECTED_SOFTWARE_ERROR, "unexpected software error"},
    {SORREL_SIGNAL_LEVEL_TOO_LOW, "Signal level too low"},
};

// The message of a thrown code; null for status codes and unknown values.
constexpr const char* SorrelErrorMessage(SorrelErrorCodeTag code) {
  for (const SorrelErrorMessageEntry& entry : kSorrelErrorMessages)
    if (entry.code == code) return entry.message;
  return nullptr;
}

}  // namespace Sorrel
