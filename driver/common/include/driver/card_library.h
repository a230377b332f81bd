#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/drive_map.h"
#include "pci/backend.h"

namespace driver {

// One entry of a card's address-space table (bars 0 to 5, then the expansion ROM).
struct AddressSpace {
  uint32_t item = 0;
  bool isMemory = false;
  bool active = false;
};

// An opened card of the bus kit.
struct PciCard {
  bool kitOpen = false;
  bool hasInterrupt = false;
  uint32_t interruptItem = 0;
  std::array<AddressSpace, 7> spaces{};
  pci::CardSlot slot;
  std::vector<pci::ResourceItem> resources;
  bool lockOnly = false;
  uint32_t handle = 0;  // registration; 0 while not registered
  bool interruptThread = false;
};

// The card library over the bus kit: open a card by vendor, device and
// index, with the reason of the last failure kept as text.
class CardLibrary {
 public:
  explicit CardLibrary(pci::Backend& backend) : backend_(backend) {}

  // The index-th card of that vendor and device, or null (see LastError).
  std::unique_ptr<PciCard> CardOpen(uint32_t vendor, uint32_t device, uint32_t index);
  // Disables interrupts, unregisters the card, closes the kit; card becomes null.
  void CardClose(std::unique_ptr<PciCard>& card);

  static bool CardDetectItems(PciCard& card);
  static bool CardSpaceActive(const PciCard& card, int32_t space);
  static bool CardInterruptEnabled(const PciCard& card) { return card.interruptThread; }
  static void CardInterruptDisable(PciCard& card) { card.interruptThread = false; }

  const std::string& LastError() const { return lastError_; }

  // Opens the acquisition card (PCI bridge 0x10B5/0x9050, index 0) into card
  // and gives its 16 MB memory window, or null.
  std::shared_ptr<pci::Window> FindCardWindow(std::unique_ptr<PciCard>& card);

 private:
  std::string Fail(const char* format, uint32_t status);
  void Release(PciCard& card);

  pci::Backend& backend_;
  std::string lastError_;
};

// What the direct-access path holds open: the device and its mapped ranges.
struct DirectAccess {
  bool deviceHeld = false;
  std::array<std::shared_ptr<pci::Window>, 6> mapped{};
};

// Opens the card through the direct-access kit: maps its second memory range
// and gives it, or null. Each step is written to log.
std::shared_ptr<pci::Window> OpenWinRtWindow(pci::Backend& backend, DirectAccess& direct,
                                             const std::function<void(const std::string&)>& log);

// Releases what OpenWinRtWindow holds.
void CloseWinRt(pci::Backend& backend, DirectAccess& direct);

// The acquisition card's window when the calibration folder on the fixed
// drives holds "Option.cal": through the bus kit first, then the
// direct-access kit (each step written to log); null otherwise.
std::shared_ptr<pci::Window> OpenAcquisitionCard(const DriveMap& drives, CardLibrary& cards,
                                                 std::unique_ptr<PciCard>& card, pci::Backend& backend,
                                                 DirectAccess& direct,
                                                 const std::function<void(const std::string&)>& log);

// The slave's diagnostic words, in the order the slave program writes them.
inline constexpr const char* kDiagWordNames[8] = {"RomVersion", "RomSum", "RamData1", "RamData0",
                                                  "RamAddr",    "RamWR55", "RamWRAA", "Version"};

// The position of a diagnostic word's name (compared without regard to
// case), or -1.
int DiagWordIndex(const std::string& name);

}  // namespace driver
