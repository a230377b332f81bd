// The time display points of the data side, read from the card.
#include <string>

#include "driver/frame_data.h"
#include "driver/frame_file_calls.h"

namespace driver {

uint32_t TData66::GetTimePointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                        int32_t p0, int32_t p1, int32_t pointNum, const int32_t* points,
                                        double* dataMin, double* dataMax, int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0 || !HasAccess()) return kStatusInvalid;
  SelectSource(sourceName);
  return ReadTimePointsWithMask(*this, formatName, Requested(n), p0, p1, pointNum, points, dataMin, dataMax, mask,
                                timeStamp);
}

}  // namespace driver
