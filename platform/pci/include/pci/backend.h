#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pci/export.h"
#include "pci/signal_scene.h"
#include "pci/window.h"

namespace pci {

// Resource item types as the kernel-driver kit reports them.
inline constexpr uint32_t kItemNone = 0;
inline constexpr uint32_t kItemInterrupt = 1;
inline constexpr uint32_t kItemMemory = 2;
inline constexpr uint32_t kItemIo = 3;

struct ResourceItem {
  uint32_t type = kItemNone;
  uint32_t bar = 0;  // 0..5, 6 the expansion ROM
  uint64_t address = 0;
  uint64_t size = 0;
};

struct CardSlot {
  uint32_t bus = 0;
  uint32_t slot = 0;
  uint32_t function = 0;
};

struct ScanResult {
  uint32_t status = 0;  // 0 success
  std::vector<CardSlot> cards;
};

struct CardInfo {
  uint32_t status = 0;
  std::vector<ResourceItem> items;
};

struct Registration {
  uint32_t status = 0;
  uint32_t handle = 0;  // 0 when the card could not be registered
};

struct AddressRange {
  uint64_t first = 0;
  uint64_t length = 0;
};

struct DirectConfiguration {
  int major = 0;
  int minor = 0;
  std::vector<AddressRange> ports;
  std::vector<AddressRange> memory;
};

// The operations the drivers use of the two kernel-driver kits: the bus kit
// (open, version, scan, card information, registration, memory items) and
// the direct-access kit (device object, configuration, physical mapping).
// A backend is either "none" (no card anywhere) or a simulated card.
class PCI_API Backend {
 public:
  virtual ~Backend();

  // Bus kit.
  virtual bool OpenKit() = 0;
  virtual void CloseKit() = 0;
  virtual uint32_t KitVersion() = 0;
  virtual ScanResult ScanCards(uint32_t vendor, uint32_t device) = 0;
  virtual CardInfo GetCardInfo(const CardSlot& slot) = 0;
  virtual Registration RegisterCard(const CardSlot& slot, const std::vector<ResourceItem>& items,
                                    bool lockOnly) = 0;
  virtual void UnregisterCard(uint32_t handle) = 0;
  // The window of memory item itemIndex of a registered card, or null.
  virtual std::shared_ptr<Window> MapItem(uint32_t handle, size_t itemIndex) = 0;
  virtual std::string StatusText(uint32_t status) = 0;

  // Direct-access kit. Failures hand out the system's error code.
  virtual bool CreateDirectDevice(int number, uint32_t& error) = 0;
  virtual bool GetDirectConfiguration(DirectConfiguration& config, uint32_t& error) = 0;
  virtual std::shared_ptr<Window> MapPhysical(uint64_t address, uint64_t length, uint32_t& error) = 0;
  virtual void FreeDirectDevice() = 0;

  // Simulation hook: what the driver just tuned the receiver to (centre,
  // sampling rate after decimation, IF bandwidth, level of one count), so
  // that a simulated card can show its signal scene as the hardware would
  // see it. A real card or no card ignores it.
  virtual void SimulateTuning(const SceneTuning&) {}
};

// The process-wide backend that drivers open their card through. At first use
// it is made from the environment setting TAVIK_PCI_BACKEND (see
// MakeBackend); tests and the demo may install their own.
PCI_API std::shared_ptr<Backend> CurrentBackend();
PCI_API void SetCurrentBackend(std::shared_ptr<Backend> backend);

// Makes a backend from a setting text: "none" (also empty or unknown) or
// "simulated" followed by comma-separated options: "dead" (the slave never
// answers), "fault=<name>" (a discovery failure, see simulated_backend.h),
// "engine=absent" (no persistence engine on the card), "engine=unlocked"
// (its clocks never lock), "shared=<name>" (the window's storage is the named
// file mapping, so that every process given that name sees one card),
// "acq=atonce|polls:<k>|settle|never" (how a real-time acquisition of the
// SDRAM ends, at once by default), "seed=<n>" (the seed of the SDRAM's
// frames, decimal), "window-memory=<n>" (family B's blocks keep their frames
// in the window, a memory of n frames, and the card has no persistence
// engine; see SimulatedCard::SetWindowMemory).
// The simulated card carries a persistence engine
// unless told otherwise, and shows the signal scene of the file that
// TAVIK_SIM_SCENE names (see SignalScene), else the default scene. Unknown
// options are ignored.
PCI_API std::shared_ptr<Backend> MakeBackend(const std::string& setting);

}  // namespace pci
