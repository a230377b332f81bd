// Display points and searches of the data side: a file source answers
// through the library, the card through the shared record readers.
#include <string>

#include "driver/frame_data.h"
#include "driver/frame_file_calls.h"

namespace driver {

uint32_t TData66::GetPointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                    int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum,
                                    const int32_t* points, double* dataMin, double* dataMax, int32_t* mask,
                                    double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0) return kStatusInvalid;
  p0 = std::max(p0, 0);
  p1 = std::min(p1, pointNum - 1);
  if (const auto file = File())
    return file_calls::PointsWithMask(host_.files, file->name, formatName, FileZ(*file, n), p0, p1, minMax, pointNum,
                                      points, dataMin, dataMax, mask, timeStamp);
  if (!HasAccess()) return kStatusInvalid;
  SelectSource(sourceName);
  return ReadPointsWithMask(*this, formatName, Requested(n), p0, p1, minMax, pointNum, points, dataMin, dataMax,
                            mask, timeStamp);
}

uint32_t TData66::GetTimePointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                        int32_t p0, int32_t p1, int32_t pointNum, const int32_t* points,
                                        double* dataMin, double* dataMax, int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0 || !HasAccess()) return kStatusInvalid;
  SelectSource(sourceName);
  return ReadTimePointsWithMask(*this, formatName, Requested(n), p0, p1, pointNum, points, dataMin, dataMax, mask,
                                timeStamp);
}

void TData66::GetMinMax(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                        int32_t n1, int32_t& nMin, int32_t& nMax, double& min, double& max) {
  nMin = nMax = -1;
  min = max = 0;
  if (const auto file = File())
    return file_calls::MinMax(host_.files, file->name, formatName, FileZ(*file, n), n0, n1, nMin, nMax, min, max);
  if (!HasAccess()) return;
  SelectSource(sourceName);
  FindMinMax(*this, formatName, Requested(n), n0, n1, nMin, nMax, min, max);
}

void TData66::GetEdge(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                      int32_t n1, int32_t fall, double threshold, int32_t& nEdge, double& edge) {
  nEdge = -1;
  edge = 0;
  if (const auto file = File())
    return file_calls::Edge(host_.files, file->name, formatName, FileZ(*file, n), n0, n1, fall, threshold, nEdge, edge);
  if (!HasAccess()) return;
  SelectSource(sourceName);
  FindEdge(*this, formatName, Requested(n), n0, n1, fall, threshold, nEdge, edge);
}

void TData66::GetPeaks(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                       int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  if (const auto file = File())
    return file_calls::Peaks(host_.files, file->name, formatName, FileZ(*file, n), n0, n1, separation, peakNum, nPeaks,
                              peaks);
  if (!HasAccess()) return;
  SelectSource(sourceName);
  FindPeaks(*this, formatName, Requested(n), n0, n1, separation, peakNum, nPeaks, peaks);
}

}  // namespace driver
