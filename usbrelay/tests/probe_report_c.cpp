// The relay's report functions with C names, for the Python oracle tests.
#include <cstring>

#include "descriptor_reader.h"
#include "probe_report.h"

using namespace tarnwick;

extern "C" {

__attribute__((visibility("default"))) void RelayBuildDefaultReport(uint8_t* buffer, char channel, uint8_t state) {
  BuildDefaultReport(buffer, channel, state);
}

__attribute__((visibility("default"))) uint8_t RelayProbeChecksum(const uint8_t* data, size_t size) {
  return ProbeChecksum(data, size);
}

// Decodes a report of kReportBufferSize bytes; the offset text as the data
// pipe would carry it goes to text (at least 32 bytes).
__attribute__((visibility("default"))) void RelayDecodeProbeReport(const uint8_t* report, char* channel,
                                                                   float* value, char* text) {
  RelayLog log(false);
  ProbeDecoder decoder(log);
  decoder.DecodeProbeReport(report, *channel, *value);
  std::string formatted = FormatAmplOffset(*value);
  std::strncpy(text, formatted.c_str(), 31);
  text[31] = '\0';
}

}
