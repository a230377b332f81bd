#pragma once

// The exports of the earlier Release-99 W-CDMA uplink library of 2004
// (staged as qvfsp3gppul3.so): those of the 2005 build
// (qvfsp3gppul3_2005_interface.h) without the origin-offset correction
// switch, with the HS-DPCCH code number (-1 when no HS-DPCCH was found) and
// the exact-match subframe search over the whole bit stream, which stops
// after its second match or after a first with a non-zero ack and CQI
// codeword 15. The record is limited by samples (more than 1024, at most
// 32768 used).

#include "qvfsp3gppr6ul/wcdma_uplink_rows.h"

#define QVFSP3GPPUL3_2004_BUILD_ROWS(X) WCDMA_UPLINK_HS_DPCCH_CODE_ROWS(X) WCDMA_UPLINK_SUBFRAME_ROWS(X)
#define QVFSP3GPPUL3_2004_INTERFACE(X) WCDMA_UPLINK_COMMON_ROWS(X) QVFSP3GPPUL3_2004_BUILD_ROWS(X)

namespace qvfsp3gppul3_2004 {
TAVIK_C_INTERFACE(QVFSP3GPPUL3_2004_INTERFACE)
}  // namespace qvfsp3gppul3_2004
