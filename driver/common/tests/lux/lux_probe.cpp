// The persistence engine's "LUX:" values on a simulated card under C names,
// for the comparison with Python's own evaluation of the conversions in this
// folder's tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>
#include <cstring>
#include <memory>
#include <string>

#include "../fake_host.h"
#include "driver/lux.h"
#include "driver/lux_bitmap.h"
#include "pci/simulated_backend.h"

namespace {

// One engine on its own simulated card, with the card found through a
// calibration folder holding Option.cal.
struct Session {
  explicit Session(uint32_t waveformRate) {
    drives.AddDrive('C');
    drives.WriteFile("C:\\__VeskCalData__\\Option.cal", "x=1\n");
    pci::SimulatedEngine::Options options;
    options.waveformRate = waveformRate;
    engine = pci::SimulatedEngine::Attach(*card, options);
    access = std::make_unique<driver::TAccess>(
        driver::AccessHost{&clock, drives.Map(), {"probe"}, (drives.Root() / "measdll").string() + "/", backend, nullptr});
    lux = std::make_unique<driver::TLux>(*access, clock);
  }

  driver::testing::FakeClock clock;
  driver::testing::TempDrives drives;
  std::shared_ptr<pci::SimulatedCard> card = std::make_shared<pci::SimulatedCard>();
  std::shared_ptr<pci::SimulatedBackend> backend = std::make_shared<pci::SimulatedBackend>(card);
  std::shared_ptr<pci::SimulatedEngine> engine;
  std::unique_ptr<driver::TAccess> access;
  std::unique_ptr<driver::TLux> lux;
};

constexpr int32_t kNotHandled = 1000;

}  // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// A session whose engine reports this waveform rate; null on failure.
PROBE_EXPORT void* LuxProbeOpen(uint32_t waveformRate) {
  try {
    return new Session(waveformRate);
  } catch (...) {
    return nullptr;
  }
}

PROBE_EXPORT void LuxProbeClose(void* session) { delete static_cast<Session*>(session); }

// Writes a value; the status, or 1000 when the name is not a "LUX:" value.
// The card's write record then holds this write's register traffic only.
PROBE_EXPORT int32_t LuxProbeSet(void* session, const char* name, const char* value) {
  auto* s = static_cast<Session*>(session);
  s->card->ClearRecords();
  int32_t status = kNotHandled;
  s->lux->SetValue(name, value, status);
  return status;
}

// Reads a value into out (n bytes with the terminating zero); 0, or -1 when
// the name is not handled or out is too small.
PROBE_EXPORT int32_t LuxProbeGet(void* session, const char* name, char* out, int32_t n) {
  std::string value;
  if (!static_cast<Session*>(session)->lux->GetValue(name, value) || n <= 0 ||
      value.size() >= static_cast<size_t>(n))
    return -1;
  std::memcpy(out, value.c_str(), value.size() + 1);
  return 0;
}

// The register writes of the last LuxProbeSet, up to n, in order; their count.
PROBE_EXPORT int32_t LuxProbeWrites(void* session, uint32_t* offsets, uint32_t* values, int32_t n) {
  const std::vector<pci::WindowWrite> writes = static_cast<Session*>(session)->card->Writes();
  for (size_t i = 0; i < writes.size() && i < static_cast<size_t>(n); ++i) {
    offsets[i] = writes[i].offset;
    values[i] = writes[i].value;
  }
  return static_cast<int32_t>(writes.size());
}

// ---- Persistence frames ----

// Packs n 32-bit cells in the packing of size into out (capacity words);
// the word count.
PROBE_EXPORT int32_t LuxProbePack(const uint32_t* cells, int32_t n, int32_t size, uint32_t* out, int32_t capacity) {
  const std::vector<uint32_t> words = driver::PackLuxCells({cells, static_cast<size_t>(n)}, size);
  const size_t count = std::min(words.size(), static_cast<size_t>(capacity));
  std::copy_n(words.begin(), count, out);
  return static_cast<int32_t>(words.size());
}

// Unpacks a bitmap of size into the 100701 cells of out.
PROBE_EXPORT void LuxProbeUnpack(const uint32_t* words, int32_t size, uint32_t* out) {
  const std::vector<uint32_t> cells =
      driver::UnpackLuxCells({words, static_cast<size_t>(driver::LuxWordCount(size))}, size);
  std::copy(cells.begin(), cells.end(), out);
}

PROBE_EXPORT uint64_t LuxProbeAccumulator(uint32_t average, int32_t count) {
  return driver::LuxAccumulatorOf(average, count);
}

// DrvGetLuxData: the bitmap holds the word count of size, the traces 501.
PROBE_EXPORT int32_t LuxProbeGetData(void* session, int32_t size, uint32_t* bitmap, int32_t* maxTrace,
                                     int32_t* minTrace, int32_t* average, int32_t* wfms) {
  auto words = std::span<uint32_t>(bitmap, static_cast<size_t>(driver::LuxWordCount(size)));
  const auto trace = [](int32_t* v) { return std::span<int32_t>(v, driver::kLuxColumns); };
  return static_cast<Session*>(session)->lux->GetLuxData(size, words, trace(maxTrace), trace(minTrace),
                                                         trace(average), *wfms);
}

// DrvGetLuxData64.
PROBE_EXPORT int32_t LuxProbeGetData64(void* session, int32_t size, uint32_t* bitmap, int32_t* maxTrace,
                                       int32_t* minTrace, int32_t* hi, int32_t* lo, double* vScale, double* vOffset,
                                       int32_t* wfms) {
  auto words = std::span<uint32_t>(bitmap, static_cast<size_t>(driver::LuxWordCount(size)));
  const auto trace = [](int32_t* v) { return std::span<int32_t>(v, driver::kLuxColumns); };
  return static_cast<Session*>(session)->lux->GetLuxData64(size, words, trace(maxTrace), trace(minTrace), trace(hi),
                                                           trace(lo), *vScale, *vOffset, *wfms);
}

PROBE_EXPORT void LuxProbeAddData(void* session, int32_t size, const uint32_t* bitmap, const int32_t* maxTrace,
                                  const int32_t* minTrace, const int32_t* average, int32_t wfms) {
  const auto trace = [](const int32_t* v) { return std::span<const int32_t>(v, driver::kLuxColumns); };
  static_cast<Session*>(session)->lux->AddSimData(
      size, {bitmap, static_cast<size_t>(driver::LuxWordCount(size))}, trace(maxTrace), trace(minTrace),
      trace(average), wfms);
}

PROBE_EXPORT void LuxProbeClearData(void* session) { static_cast<Session*>(session)->lux->ClearSimData(); }
PROBE_EXPORT int32_t LuxProbeDataLength(void* session) { return static_cast<Session*>(session)->lux->SimDataLength(); }
PROBE_EXPORT void LuxProbeResetIndex(void* session) { static_cast<Session*>(session)->lux->ResetSimDataIndex(); }
PROBE_EXPORT int32_t LuxProbeErrorCount(void* session) { return static_cast<Session*>(session)->lux->ErrorCount(); }

// The last warning text into out (n bytes); its level, or -1 when none.
PROBE_EXPORT int32_t LuxProbeTakeWarning(void* session, char* out, int32_t n) {
  auto* s = static_cast<Session*>(session);
  uint8_t level = 0;
  const std::string text = s->access->GetWarningText();
  if (!s->access->TakeWarning(level) || n <= 0) return -1;
  std::snprintf(out, static_cast<size_t>(n), "%s", text.c_str());
  return level;
}

// The engine's FIFO: the count of its next frame and one word of that frame.
PROBE_EXPORT void LuxProbeSetFrameCount(void* session, uint16_t count) {
  static_cast<Session*>(session)->engine->SetFrameCount(count);
}
PROBE_EXPORT void LuxProbeOverrideFifoWord(void* session, uint32_t position, uint32_t value) {
  static_cast<Session*>(session)->engine->OverrideFifoWord(position, value);
}
