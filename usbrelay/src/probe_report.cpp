/*
 * Turns a raw adapter report into one channel's descriptor record and an offset in dB, and builds
 * the default report that is decoded when the input is no descriptor report. Both take the same
 * path: checksum, field decoding, scale check, logarithm. A known channel's record is replaced
 * before these checks, so a failed report still leaves a record, with default or partly filled
 * fields.
 */
#include "probe_report.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarnwick {
namespace {

// Writes the lowest byte first whatever the host's byte order: 1.0f is 0x3F800000 and becomes 00
// 00 80 3F.
void PutFloat(uint8_t* at, float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutText(uint8_t*& at, const char* text) {
  size_t size = std::strlen(text) + 1;
  std::memcpy(at, text, size);
  at += size;
}

}  // namespace

bool ProbeDescriptor::Decode(DescriptorReader& reader) {
  int32_t length = 0;
  reader.ReadSignedVarint(length);  // the length byte, not needed
  if (!reader.ReadByte(typeCode)) return false;
  reader.ReadFloat(amplScale);
  for (float& f : floats) reader.ReadFloat(f);
  for (auto& text : texts) {
    const char* found = reader.ReadText();
    if (!found) return false;
    text = found;
  }
  return true;
}

void BuildDefaultReport(uint8_t* buffer, char channel, uint8_t state) {
  buffer[0] = state;
  buffer[1] = static_cast<uint8_t>(channel);
  buffer[2] = kDefaultReportSize - 2;
  buffer[3] = 1;  // probe type code
  const float floats[5] = {1.0f, 0.0f, 50.0f, 2.0f, 10.0f};
  for (int i = 0; i < 5; ++i) PutFloat(buffer + 4 + 4 * i, floats[i]);
  uint8_t* at = buffer + 24;
  PutText(at, "dB");
  PutText(at, "Default");
  PutText(at, state == kAttachedState ? "Attached" : "Detached");
  // The texts take 3, 8 and 9 bytes from 24 on and end at 43. Both state words have eight letters,
  // which keeps the check byte at 44 for either state.
  buffer[44] = ProbeCheckByte(buffer + 2, 42);
  buffer[45] = 0;
}

std::string FormatAmplOffset(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(value));
  return text;
}

void ProbeDecoder::DecodeProbeReport(const uint8_t* report, char& channel, float& value) {
  value = 0.0f;
  channel = static_cast<char>(report[1]);
  std::unique_ptr<ProbeDescriptor>* record = nullptr;
  if (channel == kChannelA) {
    log_.Line(kLogProgress, "Recognized descriptor for channelA");
    record = &channelA_;
  } else if (channel == kChannelB) {
    log_.Line(kLogProgress, "Recognized descriptor for channelB");
    record = &channelB_;
  } else {
    log_.Line(kLogProgress, "Unknown channel ID in probe descriptor");
    return;
  }
  *record = std::make_unique<ProbeDescriptor>();
  ProbeDescriptor& descriptor = **record;

  // Declared outside the if because report and the reader point into it until the function ends.
  uint8_t defaultReport[kDefaultReportSize];
  if (report[0] != kDescriptorReport) {
    BuildDefaultReport(defaultReport, channel, kDetachedState);
    report = defaultReport;
  }
  // Bytes 2 .. L: the descriptor with its check byte.
  const size_t size = report[2] > 1 ? report[2] - 1u : 0u;
  // L = 44 gives the 43 bytes 2 to 44. Without the guard above, L = 0 would wrap to a huge size.
  DescriptorReader reader(report + 2, size);
  descriptor.checksumStatus = reader.Checksum();
  if (descriptor.checksumStatus != 0) {
    log_.Line(kLogProgress, "Bad probe descriptor checksum");
  } else if (!descriptor.Decode(reader) || !std::isfinite(descriptor.amplScale) || descriptor.amplScale <= 0.0f) {
    // An amplitude scale of zero or below has no offset in dB.
    log_.Line(kLogProgress, "Probe descriptor data extraction failed");
  } else {
    value = 20.0f * std::log10(descriptor.amplScale);
    log_.Line(kLogProgress, "  AmplScale  " + FormatAmplOffset(descriptor.amplScale));
  }
  log_.Line(kLogProgress, "  AmplOffset  " + FormatAmplOffset(value));
}

// The pointer holds until the next report for that channel replaces the record; it is null before
// the first one.
const ProbeDescriptor* ProbeDecoder::Descriptor(char channel) const {
  if (channel == kChannelA) return channelA_.get();
  if (channel == kChannelB) return channelB_.get();
  return nullptr;
}

}  // namespace tarnwick
