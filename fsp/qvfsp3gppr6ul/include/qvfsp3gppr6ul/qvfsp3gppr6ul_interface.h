#pragma once

// The exports of qvfsp3gppr6ul.so, the W-CDMA uplink analysis library
// (Release 6; tavik/c_interface.h for the rows). Use: the fsp settings
// (sampling interval, chip rate, optionally correction table, measurement
// filter, frequency error or its search range) and the scrambling code,
// one fsp3gppULAnalyzeDPCH (PRACH, PCPCH) on the I and Q arrays, then the
// slot getters for slot indexes 0 .. 11 (results for those below the count
// the analysis returned).
//
// Every export returns 0 for success and -1 for failure unless its row says
// otherwise; a refused setting is left unchanged; a getter that fails writes
// nothing, and a slot index outside 0 .. 11 fails. The analyses return the
// number of slots found and overwrite both arrays with the conditioned,
// per slot de-rotated signal. fsp3gppULGetTimeSlotNumber, GetSignature,
// GetPreambleLength and GetHS_DPCCHCodeNumber return their value; the
// array getters the number of values per branch; the pattern searches the
// number of results (at most 10 per output array).

#include "qvfsp3gppr6ul/wcdma_uplink_rows.h"

#define QVFSP3GPPR6UL_BUILD_ROWS(X)                                                                       \
  WCDMA_UPLINK_ORIGIN_CORRECTION_ROWS(X) WCDMA_UPLINK_HS_DPCCH_CODE_ROWS(X) WCDMA_UPLINK_SUBFRAME_OFFSET_ROWS(X) \
  WCDMA_UPLINK_RELEASE6_ROWS(X)
#define QVFSP3GPPR6UL_INTERFACE(X) WCDMA_UPLINK_COMMON_ROWS(X) QVFSP3GPPR6UL_BUILD_ROWS(X)

namespace qvfsp3gppr6ul {
TAVIK_C_INTERFACE(QVFSP3GPPR6UL_INTERFACE)
}  // namespace qvfsp3gppr6ul
