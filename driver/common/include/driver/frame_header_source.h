#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/frame_file_library.h"
#include "driver/frame_records.h"

namespace driver {

// The header requests every family's frame data answers alike: one header
// value of a source, and the text of the last built saved-file header. A
// loaded or simulation file answers through the frame-file library; for the
// card the scaling values and the y axis come from the source's scaling, every
// other value from the family's SettingValue.
class FrameHeaderSource : public FrameRecords {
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

 protected:
  // The library that serves files; null when there is none.
  virtual const FrameFileLibrary* HeaderFiles() const = 0;
  // The name of the file the requests go to; none for the card.
  virtual std::optional<std::string> HeaderFileName() const = 0;
  // Selects the card's source; false when its setup holds no values.
  virtual bool SelectHeaderSource(std::string_view sourceName) = 0;
  // A value by its lower-case name other than the scaling and y-axis ones;
  // "" for an unknown name.
  virtual std::string SettingValue(const std::string& name) const = 0;

  std::vector<std::string> headerLines_;
};

}  // namespace driver
