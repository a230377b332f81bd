#include "driver/frame_header_source.h"

#include <cstring>

#include "driver/frame_file_calls.h"
#include "driver/frame_file_writer.h"
#include "driver/header_values.h"
#include "tavik/number_format.h"

namespace driver {

std::string FrameHeaderSource::GetHeaderText(std::string_view sourceName, std::string_view formatName,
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

void FrameHeaderSource::SaveHeaderToBuf(std::string_view /*sourceName*/, char* buffer) {
  if (!buffer) return;
  if (const auto file = HeaderFileName()) return file_calls::SaveHeaderToBuf(HeaderFiles(), *file, buffer);
  const std::string text = HeaderText(headerLines_);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace driver
