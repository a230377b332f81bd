#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/frame_file_library.h"
#include "driver/frame_records.h"

namespace driver {

// The header and data requests every family's frame data answers alike: one header
// value of a source, and the text of the last built saved-file header. A
// loaded or simulation file answers through the frame-file library; for the
// card the scaling values and the y axis come from the source's scaling, every
// other value from the family's SettingValue.
class FrameSourceRequests : public FrameRecords {
 public:
  // Header values are cut to this length.
  static constexpr size_t kMaxValueText = 255;

  // One header value of the source as text; "" for a source whose setup
  // holds no values or an unknown name.
  std::string GetHeaderText(std::string_view sourceName, std::string_view formatName, std::string_view name);
  // The header text of the last BuildHeader (or of the file source's range)
  // with its terminator into buffer, which holds that length + 1 bytes.
  void SaveHeaderToBuf(std::string_view sourceName, char* buffer);
  const std::vector<std::string>& HeaderLines() const { return headerLines_; }

  // The data reads of frame z (0 the newest) and the searches over it; the
  // shared record readers serve the card.
  uint32_t GetData(std::string_view sourceName, std::string_view formatName, int32_t z, double* data,
                   double& timeStamp);
  // Display points p0 .. p1 of the record that starts at frame z; status flags.
  uint32_t GetPointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t p0,
                             int32_t p1, int32_t minMax, int32_t pointNum, const int32_t* points, double* dataMin,
                             double* dataMax, int32_t* mask, double& timeStamp);
  void GetMinMax(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0, int32_t n1,
                 int32_t& nMin, int32_t& nMax, double& min, double& max);
  void GetEdge(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0, int32_t n1,
               int32_t fall, double threshold, int32_t& nEdge, double& edge);
  void GetPeaks(std::string_view sourceName, std::string_view formatName, int32_t z, int32_t n0, int32_t n1,
                int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks);

 protected:
  // The library that serves files; null when there is none.
  virtual const FrameFileLibrary* HeaderFiles() const = 0;
  // The name of the file the requests go to; none for the card.
  virtual std::optional<std::string> HeaderFileName() const = 0;
  // Frame z of the file source as the library numbers it.
  virtual int32_t FileFrame(int32_t z) const = 0;
  // Whether the card's memory can be read.
  virtual bool CardReady() const = 0;
  virtual void SelectCardSource(std::string_view sourceName) = 0;
  // z itself, or -1 while an acquisition runs.
  virtual int32_t RequestedFrame(int32_t z) const = 0;
  // Selects the card's source; false when its setup holds no values.
  virtual bool SelectHeaderSource(std::string_view sourceName) = 0;
  // A value by its lower-case name other than the scaling and y-axis ones;
  // "" for an unknown name.
  virtual std::string SettingValue(const std::string& name) const = 0;

  std::vector<std::string> headerLines_;
};

}  // namespace driver
