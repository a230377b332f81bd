#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "probe_report.h"

namespace tarnwick::test {

// A descriptor report made by hand (not by BuildDefaultReport) with the
// given amplitude scale and a right or a wrong check byte.
inline std::vector<uint8_t> DescriptorReport(char channel, float amplScale, bool rightCheck = true) {
  std::vector<uint8_t> body = {0, 7};  // L (filled in below), probe type code
  uint32_t bits = std::bit_cast<uint32_t>(amplScale);
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  body.insert(body.end(), 16, 0);  // floats 2 to 5
  for (const char* text : {"V", "Probe", "On"}) body.insert(body.end(), text, text + std::strlen(text) + 1);
  body[0] = static_cast<uint8_t>(body.size() + 2);  // L: the check byte is byte L
  uint8_t check = ProbeCheckByte(body.data(), body.size());
  body.push_back(rightCheck ? check : static_cast<uint8_t>(check + 1));
  body.push_back(0);
  std::vector<uint8_t> report = {kDescriptorReport, static_cast<uint8_t>(channel)};
  report.insert(report.end(), body.begin(), body.end());
  return report;
}

inline std::vector<uint8_t> DetachedReport(char channel) {
  return {kDetachedReport, static_cast<uint8_t>(channel), 0};
}

// A text report: L counts the body and its zero byte plus one.
inline std::vector<uint8_t> TextReport(const std::string& text) {
  std::vector<uint8_t> report = {kTextReport, kChannelA, static_cast<uint8_t>(text.size() + 2)};
  report.insert(report.end(), text.begin(), text.end());
  report.push_back(0);
  return report;
}

// A report padded to the size of the report buffer, as the decoder reads it.
inline std::vector<uint8_t> InBuffer(std::vector<uint8_t> report) {
  report.resize(kReportBufferSize, 0);
  return report;
}

}  // namespace tarnwick::test
