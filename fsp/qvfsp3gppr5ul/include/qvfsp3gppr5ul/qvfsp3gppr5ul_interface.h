#pragma once

// The exports of qvfsp3gppr5ul.so, the W-CDMA uplink analysis library of
// Release 5: the Release-6 library (qvfsp3gppr6ul_interface.h tells the use
// and the results) without the code-tree getters, the DTX threshold, the
// PCDE class and getter, the ignore-25-us mode, the timeslot phase, the
// tolerant HS-DPCCH search and the E-DPCCH decoder.
// fsp3gppULSearchHS_DPCCHSubframe matches exactly: with an offset of 0 or
// more it examines only that position.

#include "qvfsp3gppr6ul/wcdma_uplink_rows.h"

#define QVFSP3GPPR5UL_BUILD_ROWS(X)                                                                       \
  WCDMA_UPLINK_ORIGIN_CORRECTION_ROWS(X) WCDMA_UPLINK_HS_DPCCH_CODE_ROWS(X) WCDMA_UPLINK_SUBFRAME_OFFSET_ROWS(X)
#define QVFSP3GPPR5UL_INTERFACE(X) WCDMA_UPLINK_COMMON_ROWS(X) QVFSP3GPPR5UL_BUILD_ROWS(X)

namespace qvfsp3gppr5ul {
TAVIK_C_INTERFACE(QVFSP3GPPR5UL_INTERFACE)
}  // namespace qvfsp3gppr5ul
