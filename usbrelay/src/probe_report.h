#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "descriptor_reader.h"
#include "relay_log.h"

namespace tarnwick {

// Report types of the probe adapter (byte 0) and its channels (byte 1).
inline constexpr uint8_t kDescriptorReport = 1;
inline constexpr uint8_t kDetachedReport = 2;
inline constexpr uint8_t kTextReport = 3;
inline constexpr char kChannelA = 'A';
inline constexpr char kChannelB = 'B';

// States of BuildDefaultReport.
inline constexpr uint8_t kAttachedState = 1;
inline constexpr uint8_t kDetachedState = 2;

inline constexpr size_t kReportBufferSize = 272;
inline constexpr size_t kDefaultReportSize = 46;

// The decoded descriptor of the probe on one channel.
struct ProbeDescriptor {
  uint8_t typeCode = 0;
  uint8_t checksumStatus = 0x55;  // then the computed checksum, 0 = valid
  float amplScale = 0.1f;
  float floats[4] = {0, 0, 0, 0};  // floats 2 to 5
  std::optional<std::string> texts[3];

  // Reads the descriptor's fields after its length; false when the type
  // code or one of the three texts cannot be read.
  bool Decode(DescriptorReader& reader);
};

// The 46-byte descriptor report of a default probe on a channel, attached
// (state 1) or detached (state 2), with its check byte.
void BuildDefaultReport(uint8_t* buffer, char channel, uint8_t state);

// The amplitude offset as the data pipe carries it: "%5.2f".
std::string FormatAmplOffset(float value);

// Decodes reports into the descriptor of their channel; each report
// replaces the channel's previous record.
class ProbeDecoder {
 public:
  explicit ProbeDecoder(const RelayLog& log) : log_(log) {}

  // channel = byte 1; value = the amplitude offset in dB of a valid
  // descriptor, 0 otherwise (bad checksum, unreadable descriptor, an
  // amplitude scale without a finite logarithm, unknown channel). A report
  // that is no descriptor report is decoded as the channel's default
  // detached report. The report holds at least kReportBufferSize bytes.
  void DecodeProbeReport(const uint8_t* report, char& channel, float& value);

  const ProbeDescriptor* Descriptor(char channel) const;

 private:
  const RelayLog& log_;
  std::unique_ptr<ProbeDescriptor> channelA_, channelB_;
};

}  // namespace tarnwick
