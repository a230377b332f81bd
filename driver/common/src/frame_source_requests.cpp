#include "driver/frame_source_requests.h"

#include <algorithm>
#include <cstring>

#include "driver/frame_file_calls.h"
#include "driver/frame_file_writer.h"
#include "driver/header_values.h"
#include "tavik/number_format.h"

namespace driver {

std::string FrameSourceRequests::GetHeaderText(std::string_view sourceName, std::string_view formatName,
                                             std::string_view nameText) {
  if (const auto file = HeaderFileName()) return file_calls::Header(HeaderFiles(), *file, formatName, nameText);
  if (!SelectHeaderSource(sourceName)) return "";
  const std::string name = header_values::Lower(nameText);
  const SampleScaling s = Scaling();
  std::string value;
  if (name == "gainoffset") value = tavik::FloatToStr(s.gainOffset);
  else if (name == "iqscale") value = tavik::FloatToStr(s.iqScale);
  else if (name == "ioffset") value = tavik::FloatToStr(s.iOffset);
  else if (name == "qoffset") value = tavik::FloatToStr(s.qOffset);
  else if (name == "yscale" || name == "ystart" || name == "yunit" || name == "ymiddleunit") {
    if (!FormatAxisValue(FormatLetter(formatName), name, s.referenceLevel + s.levelOffset, value)) value.clear();
  } else {
    value = SettingValue(name);
  }
  if (value.size() > kMaxValueText) value.resize(kMaxValueText);
  return value;
}

void FrameSourceRequests::SaveHeaderToBuf(std::string_view /*sourceName*/, char* buffer) {
  if (!buffer) return;
  if (const auto file = HeaderFileName()) return file_calls::SaveHeaderToBuf(HeaderFiles(), *file, buffer);
  const std::string text = HeaderText(headerLines_);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

uint32_t FrameSourceRequests::GetData(std::string_view sourceName, std::string_view formatName, int32_t z,
                                    double* data, double& timeStamp) {
  timeStamp = 0;
  if (const auto file = HeaderFileName())
    return file_calls::Data(HeaderFiles(), *file, formatName, FileFrame(z), data, timeStamp);
  if (!CardReady()) return kStatusInvalid;
  SelectCardSource(sourceName);
  return ReadFrameData(*this, formatName, RequestedFrame(z), data, timeStamp);
}

uint32_t FrameSourceRequests::GetPointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t z,
                                              int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum,
                                              const int32_t* points, double* dataMin, double* dataMax,
                                              int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0) return kStatusInvalid;
  p0 = std::max(p0, 0);
  p1 = std::min(p1, pointNum - 1);
  if (const auto file = HeaderFileName())
    return file_calls::PointsWithMask(HeaderFiles(), *file, formatName, FileFrame(z), p0, p1, minMax, pointNum,
                                      points, dataMin, dataMax, mask, timeStamp);
  if (!CardReady()) return kStatusInvalid;
  SelectCardSource(sourceName);
  return ReadPointsWithMask(*this, formatName, RequestedFrame(z), p0, p1, minMax, pointNum, points, dataMin,
                            dataMax, mask, timeStamp);
}

void FrameSourceRequests::GetMinMax(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0,
                                  int32_t n1, int32_t& nMin, int32_t& nMax, double& min, double& max) {
  nMin = nMax = -1;
  min = max = 0;
  if (const auto file = HeaderFileName())
    return file_calls::MinMax(HeaderFiles(), *file, formatName, FileFrame(z), n0, n1, nMin, nMax, min, max);
  if (!CardReady()) return;
  SelectCardSource(sourceName);
  FindMinMax(*this, formatName, RequestedFrame(z), n0, n1, nMin, nMax, min, max);
}

void FrameSourceRequests::GetEdge(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0,
                                int32_t n1, int32_t fall, double threshold, int32_t& nEdge, double& edge) {
  nEdge = -1;
  edge = 0;
  if (const auto file = HeaderFileName())
    return file_calls::Edge(HeaderFiles(), *file, formatName, FileFrame(z), n0, n1, fall, threshold, nEdge, edge);
  if (!CardReady()) return;
  SelectCardSource(sourceName);
  FindEdge(*this, formatName, RequestedFrame(z), n0, n1, fall, threshold, nEdge, edge);
}

void FrameSourceRequests::GetPeaks(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0,
                                 int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  if (const auto file = HeaderFileName())
    return file_calls::Peaks(HeaderFiles(), *file, formatName, FileFrame(z), n0, n1, separation, peakNum, nPeaks,
                             peaks);
  if (!CardReady()) return;
  SelectCardSource(sourceName);
  FindPeaks(*this, formatName, RequestedFrame(z), n0, n1, separation, peakNum, nPeaks, peaks);
}

}  // namespace driver
