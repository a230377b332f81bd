// The persistence engine's "LUX:" values on a simulated card under C names,
// for the comparison with Python's own evaluation of the conversions in this
// folder's tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "../fake_host.h"
#include "driver/lux.h"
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
