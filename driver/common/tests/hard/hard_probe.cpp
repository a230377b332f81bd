// The board model on a simulated card under C names, for the comparison
// with Python's own evaluation of the register encodings in this folder's
// tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "../hard_session.h"

namespace {

using driver::testing::HardSession;

HardSession* Of(void* session) { return static_cast<HardSession*>(session); }

int32_t CopyOut(const std::string& text, char* buffer, int32_t n) {
  if (!buffer || n <= 0) return -1;
  const size_t length = std::min(text.size(), static_cast<size_t>(n - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int32_t>(text.size());
}

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// A session with initialised boards and empty records; null on failure.
PROBE_EXPORT void* HardProbeOpen() {
  try {
    return new HardSession();
  } catch (...) {
    return nullptr;
  }
}

PROBE_EXPORT void HardProbeClose(void* session) { delete Of(session); }

PROBE_EXPORT void HardProbeClear(void* session) { Of(session)->card->ClearRecords(); }

// The boards' initialisation again, with the records cleared first.
PROBE_EXPORT void HardProbeInit(void* session) {
  Of(session)->card->ClearRecords();
  Of(session)->hard->InitBoards();
}

// Writes a value with the records cleared first; its status.
PROBE_EXPORT int32_t HardProbeSet(void* session, const char* name, const char* value) {
  Of(session)->card->ClearRecords();
  return Of(session)->hard->SetHWValue(name, value);
}

// Reads a value; its status, the text in buffer.
PROBE_EXPORT int32_t HardProbeGet(void* session, const char* name, char* buffer, int32_t n) {
  std::string text;
  const int32_t status = Of(session)->hard->GetHWValue(name, text);
  CopyOut(text, buffer, n);
  return status;
}

// The host path of the driver's SYS folder, ending in '/'.
PROBE_EXPORT int32_t HardProbeSysFolder(void* session, char* buffer, int32_t n) {
  return CopyOut(Of(session)->cal->SysFilePath(""), buffer, n);
}

// The serial words sent to one register since the records were cleared, up
// to n; their count.
PROBE_EXPORT int32_t HardProbeSerial(void* session, uint16_t select, uint32_t* words, int32_t n) {
  const std::vector<uint32_t> sent = Of(session)->Serial(select);
  for (size_t k = 0; k < sent.size() && k < static_cast<size_t>(n); ++k) words[k] = sent[k];
  return static_cast<int32_t>(sent.size());
}

// Every register select and word sent over the serial bus, in order.
PROBE_EXPORT int32_t HardProbeSerialAll(void* session, uint32_t* selects, uint32_t* words, int32_t n) {
  int32_t count = 0;
  for (const pci::SlaveCommand& c : Of(session)->card->Commands()) {
    if (c.code != driver::testing::kSerialCommand) continue;
    if (count < n) {
      selects[count] = c.p0;
      words[count] = (uint32_t{c.p1} << 16) | c.p2;
    }
    ++count;
  }
  return count;
}

// The slave's writes since the records were cleared, up to n; their count.
PROBE_EXPORT int32_t HardProbeWrites(void* session, uint32_t* addresses, uint32_t* values, int32_t n) {
  const std::vector<pci::SlaveWrite> writes = Of(session)->card->SlaveWrites();
  for (size_t k = 0; k < writes.size() && k < static_cast<size_t>(n); ++k) {
    addresses[k] = writes[k].address;
    values[k] = writes[k].value;
  }
  return static_cast<int32_t>(writes.size());
}

// Applies a frequency-mask trigger setup (trigger source IQ, domain
// frequency) with the given mask, and the residual gain and amplitude
// correction left by the previous application; records cleared first.
PROBE_EXPORT int32_t HardProbeApplyMask(void* session, uint8_t band, int32_t bins, double residual, const double* mask,
                                        const double* correction) {
  HardSession& s = *Of(session);
  driver::TSetupRecord& hw = s.records.hardware;
  hw.residualGain = residual;
  std::copy(correction, correction + driver::kCorrectionPoints, hw.amplitudeCorrection.begin());
  driver::TSetupRecord r = driver::testing::RfSetup();
  r.band = band;
  r.bins = bins;
  r.triggerSource = 2;
  r.triggerDomain = 0;
  std::copy(mask, mask + driver::kTriggerMaskPoints, r.triggerMask.begin());
  s.card->ClearRecords();
  return s.hard->ApplySetup(true, r) ? 0 : -1;
}
