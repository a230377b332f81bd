#pragma once

// The exports of the Release-99 W-CDMA uplink library of 2005 (staged as
// qvfsp3gppul.so): the Release-6 library (qvfsp3gppr6ul_interface.h tells
// the use and the results) without the code-tree getters, the DTX
// threshold, the PCDE class and getter, the ignore-25-us mode, the timeslot
// phase, the HS-DPCCH searches and code number and the E-DPCCH decoder. The
// channel getters read a fixed channel list (DPCCH, DPDCH1 at classes 2..8,
// DPDCH2..6 at class 2; no HS-DPCCH); no symbol is taken as DTX.

#include "qvfsp3gppr6ul/wcdma_uplink_rows.h"

#define QVFSP3GPPUL3_2005_BUILD_ROWS(X) WCDMA_UPLINK_ORIGIN_CORRECTION_ROWS(X)
#define QVFSP3GPPUL3_2005_INTERFACE(X) WCDMA_UPLINK_COMMON_ROWS(X) QVFSP3GPPUL3_2005_BUILD_ROWS(X)

namespace qvfsp3gppul3_2005 {
TAVIK_C_INTERFACE(QVFSP3GPPUL3_2005_INTERFACE)
}  // namespace qvfsp3gppul3_2005
