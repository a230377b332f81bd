// The uplink pilot: the SYNC-UL searched in the UpPTS of the placed
// subframe, its code and its timing error.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {
namespace {

constexpr int kUpPtsNominalChip = 1056;
// The SYNC-UL may start from chip 1040 to chip 1071 of the subframe: the
// window ends 128 chips after the latest start.
constexpr int kSearchFirstChip = 1040;
constexpr int kSearchEndChip = 1200;

}  // namespace

void TDSCDMA_Analysis::DecodeUpPts(int subframeStart) {
  const int spc = misc.samplesPerChip;
  autoP.syncUlDetected = false;
  autoP.detectedSyncUl = -1000;
  autoP.upPtsPosition = -1000;
  if (!m_slotActive[kTdsSlotUpPts]) {
    SetErrMsg(kTdsSlotUpPts, TDS_ERR_TIMESLOT_NOT_ACTIVE);
    return;
  }
  int code = user.syncUl;
  if (user.flagAutoDetect) {
    if (autoP.codeGroupNumber < 0) {
      SetErrMsg(kTdsSlotUpPts, TDS_ERR_AUTODETECTION_REQUIRES_ACTIVE_DWPTS);
      return;
    }
    // -1 - g stands for the eight SYNC-UL codes of the SYNC-DL's group g.
    code = -autoP.codeGroupNumber;
  }
  const int position = UL_PilotSearch(subframeStart + spc * kSearchFirstChip, subframeStart + spc * kSearchEndChip, code);
  autoP.upPtsPosition = position;
  autoP.syncUlDetected = position >= 0;
  autoP.detectedSyncUl = code;
  if (autoP.syncUlDetected)
    m_results.timingErrorChips[kTdsSlotUpPts] =
        static_cast<float>(position - spc * kUpPtsNominalChip - subframeStart) / static_cast<float>(spc);
  else
    SetErrMsg(kTdsSlotUpPts, TDS_ERR_UNKNOWN_CODE_UPPTS);
}

}  // namespace Sorrel
