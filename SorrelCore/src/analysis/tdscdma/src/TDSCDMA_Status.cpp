// The name and user-text tables of the TD-SCDMA status codes: one row per
// status, in the order of the enumeration.

#include "sorrel/TDSCDMA_Status.h"

namespace Sorrel {
namespace {

// Turns a status number into its enumerator name or its message for the user by indexing one
// constant table. The lookup uses the number itself as the row index and does not search, so it
// depends on the rows standing in the order of the enumeration. Two compile-time checks hold the
// table to that, one on the number of rows and one on their order. Both lookup functions pass the
// number through the same range test first and answer an unknown one with an empty string.
struct StatusRow {
  // Read by the order check alone; the lookups go by the row's position.
  tdsErr status;
  // Spelled exactly as the enumerator, so a spelling such as INSUFFICENT has to match the
  // enumeration.
  const char* name;
  // Not unique: several statuses share a text, for example the three "Uplink Timeslot Pattern not
  // found" rows, so a text cannot be turned back into its status.
  const char* userText;
};

// A new status needs its row at the same position as its enumerator. Being constexpr, the table
// can be examined by the static assertions below.
constexpr StatusRow kStatusRows[] = {
    {TDS_OK, "TDS_OK", ""},
    {TDS_ERR_INSUFFICENT_SAMPLES, "TDS_ERR_INSUFFICENT_SAMPLES", "Longer analysis length needed"},
    {TDS_ERR_INSUFFICENT_SAMPLES_AFTER_DWPTS_WAS_FOUND, "TDS_ERR_INSUFFICENT_SAMPLES_AFTER_DWPTS_WAS_FOUND",
     "Insufficent samples after DwPts"},
    {TDS_ERR_INSUFFICENT_SAMPLES_AFTER_TRIGGER, "TDS_ERR_INSUFFICENT_SAMPLES_AFTER_TRIGGER",
     "Insufficent samples after Trigger"},
    {TDS_ERR_INSUFFICENT_SAMPLES_FOR_PILOT_PHASE_DETECTION, "TDS_ERR_INSUFFICENT_SAMPLES_FOR_PILOT_PHASE_DETECTION",
     "Longer analysis length needed"},
    {TDS_ERR_DWPTS_NOT_FOUND, "TDS_ERR_DWPTS_NOT_FOUND", "Downlink Pilot not found"},
    {TDS_ERR_UPPTS_NOT_FOUND, "TDS_ERR_UPPTS_NOT_FOUND", "Uplink Pilot not found"},
    {TDS_ERR_BURST_ACQUIRE, "TDS_ERR_BURST_ACQUIRE", "Unable to decode RF Power Envelope"},
    {TDS_ERR_BURST_ACQUIRE_PRE, "TDS_ERR_BURST_ACQUIRE_PRE", "Unable to acquire RF Burst (pre)"},
    {TDS_ERR_BURST_ACQUIRE_POST, "TDS_ERR_BURST_ACQUIRE_POST", "Unable to acquire RF Burst (post)"},
    {TDS_ERR_TIMING_INDETERMINENT_DWPTS, "TDS_ERR_TIMING_INDETERMINENT_DWPTS", "Time ref: DwPts not found"},
    {TDS_ERR_TIMING_INDETERMINENT_UPLINK_PATTERN, "TDS_ERR_TIMING_INDETERMINENT_UPLINK_PATTERN",
     "Time ref: Uplink Pattern not found"},
    {TDS_ERR_TIMESLOT, "TDS_ERR_TIMESLOT", "Timeslot error"},
    {TDS_ERR_MEMORY, "TDS_ERR_MEMORY", "Out of Memory"},
    {TDS_ERR_SAMPLE_RATE, "TDS_ERR_SAMPLE_RATE", "Sample Rate"},
    {TDS_ERR_TIMESLOT_NOT_FOUND, "TDS_ERR_TIMESLOT_NOT_FOUND", "Timeslot not found"},
    {TDS_ERR_DEMOD_NOT_COMPLETED, "TDS_ERR_DEMOD_NOT_COMPLETED", "Demodulation not completed"},
    {TDS_ERR_IMPROPER_LENGTH_MIDAMBLE_SEARCH, "TDS_ERR_IMPROPER_LENGTH_MIDAMBLE_SEARCH", "Midamble search failed"},
    {TDS_ERR_BASIC_MIDAMBLE_NOT_FOUND, "TDS_ERR_BASIC_MIDAMBLE_NOT_FOUND", "Scrambling code not found"},
    {TDS_ERR_TIMING_RECORD_TOO_SHORT, "TDS_ERR_TIMING_RECORD_TOO_SHORT", "Timing record too short"},
    {TDS_ERR_TIMING_ZC, "TDS_ERR_TIMING_ZC", "Timing error"},
    {TDS_ERR_8PSK_SLICER_NOT_IMPLEMENTED, "TDS_ERR_8PSK_SLICER_NOT_IMPLEMENTED", "8PSK error"},
    {TDS_ERR_EXCEPTION, "TDS_ERR_EXCEPTION", "Exception occurred"},
    {TDS_ERR_EVM_PHASE_OPTIMIZATION, "TDS_ERR_EVM_PHASE_OPTIMIZATION", "Phase optimization error"},
    {TDS_ERR_EVM_FREQ_OPTIMIZATION, "TDS_ERR_EVM_FREQ_OPTIMIZATION", "Freq optimization error"},
    {TDS_ERR_UNSPECIFIED_TIME_REFERENCE, "TDS_ERR_UNSPECIFIED_TIME_REFERENCE", "Unspecified time reference"},
    {TDS_ERR_TIMESLOT_SKIPPED, "TDS_ERR_TIMESLOT_SKIPPED", "Timeslot skipped by user request"},
    {TDS_ERR_AUTODETECTION_REQUIRES_ACTIVE_DWPTS, "TDS_ERR_AUTODETECTION_REQUIRES_ACTIVE_DWPTS",
     "Auto detection requires DwPts"},
    {TDS_ERR_UNSUPPORTED_OPTIMIZATION_TYPE, "TDS_ERR_UNSUPPORTED_OPTIMIZATION_TYPE", "Unsupported optimization type"},
    {TDS_ERR_UNSUPPORTED_PHASE_REFERENCE, "TDS_ERR_UNSUPPORTED_PHASE_REFERENCE", "Unsupported phase reference"},
    {TDS_ERR_TIMESLOT_NOT_ACTIVE, "TDS_ERR_TIMESLOT_NOT_ACTIVE", "Timeslot not active"},
    {TDS_ERR_UNSUPPORTED_FREQ_SPAN, "TDS_ERR_UNSUPPORTED_FREQ_SPAN", "Unsupported frequency span"},
    {TDS_ERR_BAD_DEMOD_FREQ_OFFSET, "TDS_ERR_BAD_DEMOD_FREQ_OFFSET", "Check demod frequency offset"},
    {TDS_ERR_UNKNOWN_CODE_UPPTS, "TDS_ERR_UNKNOWN_CODE_UPPTS", "Unable to decode Uplink pilot"},
    {TDS_ERR_ENTIRE_SIGNAL_ABOVE_POWER_THRESHOLD, "TDS_ERR_ENTIRE_SIGNAL_ABOVE_POWER_THRESHOLD",
     "Check input signal, active threshold"},
    {TDS_ERR_RF_TOO_FEW_TRANSITIONS, "TDS_ERR_RF_TOO_FEW_TRANSITIONS", "Uplink Timeslot Pattern not found"},
    {TDS_ERR_RF_TOO_MANY_TRANSITIONS, "TDS_ERR_RF_TOO_MANY_TRANSITIONS", "Uplink Timeslot Pattern not found"},
    {TDS_ERR_RF_TS0_DWPTS_INACTIVE_NOT_FOUND, "TDS_ERR_RF_TS0_DWPTS_INACTIVE_NOT_FOUND",
     "TS0/DwPts not allowed to be active"},
    {TDS_ERR_RF_PATTERN_NOT_MATCHED, "TDS_ERR_RF_PATTERN_NOT_MATCHED", "Uplink Timeslot Pattern not found"},
    {TDS_ERR_GET_DATA_SYNCDL, "TDS_ERR_GET_DATA_SYNCDL", "Unable to load SyncDL data"},
    {TDS_ERR_UNABLE_TO_AUTODETECT_K, "TDS_ERR_UNABLE_TO_AUTODETECT_K", "Unable to auto-detect parameter K"},
    {TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF, "TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF",
     "Phase reference requires DwPts"},
    {TDS_ERR, "TDS_ERR", "TD-SCDMA error"},
};

// Catches a row left out or added. The array takes its size from its initialisers, so without this
// check its length would not be tied to the enumeration.
static_assert(sizeof(kStatusRows) / sizeof(kStatusRows[0]) == kTdsErrCount, "one row per status");

// Compares each row's status with its index, which also requires the enumeration to count up from
// 0 without gaps. If the rows of values 1 and 2 were swapped, index 1 would find 2 and the result
// would be false.
constexpr bool RowsInOrder() {
  for (int i = 0; i < kTdsErrCount; ++i)
    if (kStatusRows[i].status != i) return false;
  return true;
}
// A misplaced row stops the build here instead of giving a status the text of another one at run
// time.
static_assert(RowsInOrder(), "rows in the order of the enumeration");

// Takes a plain int, so a number that is no enumerator can be tested too. Negative values and
// kTdsErrCount itself are outside.
bool InRange(int status) { return status >= 0 && status < kTdsErrCount; }

}  // namespace

// The result is never null and points to a string literal, so it stays valid for the whole run and
// must not be freed.
const char* tdsErrName(int status) { return InRange(status) ? kStatusRows[status].name : ""; }

// TDS_OK also has an empty text, so an empty result does not tell success from an unknown number;
// tdsErrName does, as it gives "TDS_OK" for the one and an empty string for the other.
const char* tdsErrUserText(int status) { return InRange(status) ? kStatusRows[status].userText : ""; }

}  // namespace Sorrel
