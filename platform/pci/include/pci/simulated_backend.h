#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pci/backend.h"
#include "pci/simulated_card.h"
#include "pci/simulated_engine.h"

namespace pci {

// Discovery failures a simulated backend can be told to show, one flag each.
enum class Fault : uint32_t {
  KitOpen = 1u << 0,        // the bus kit cannot be opened
  KitVersion = 1u << 1,     // the bus kit is too old (version 602)
  ScanStatus = 1u << 2,     // the scan fails with a status
  NoCard = 1u << 3,         // the scan finds no card
  CardInfo = 1u << 4,       // the card information fails with a status
  Register = 1u << 5,       // registration gives no handle
  NoItems = 1u << 6,        // the card reports no resource items
  NoWindowItem = 1u << 7,   // no memory item of the window's size
  DirectCreate = 1u << 8,   // the direct-access device cannot be created
  DirectConfig = 1u << 9,   // its configuration cannot be read
  DirectMap = 1u << 10,     // its memory range cannot be mapped
};

// Status codes the simulated bus kit reports with its failures.
inline constexpr uint32_t kSimScanStatus = 0x20000002;
inline constexpr uint32_t kSimInfoStatus = 0x20000005;
inline constexpr uint32_t kSimRegisterStatus = 0x2000000F;
// Error code of the failing direct-access operations.
inline constexpr uint32_t kSimDirectError = 2;

// The fault flag with this option name ("kit-open", "no-card", ...), or 0.
PCI_API uint32_t FaultByName(const std::string& name);

// Both kits in front of one simulated card. The card's resources are an
// interrupt, a small register space (bar 0), an I/O range (bar 1), a
// 256 MB memory item (bar 2) and the 16 MB window (bar 3). Records what the
// driver registered and whether kit and registration are still held.
class PCI_API SimulatedBackend final : public Backend {
 public:
  explicit SimulatedBackend(std::shared_ptr<SimulatedCard> card = std::make_shared<SimulatedCard>(),
                            uint32_t faults = 0, std::shared_ptr<SimulatedEngine> engine = nullptr);

  const std::shared_ptr<SimulatedCard>& Card() const { return card_; }
  // The persistence engine attached to the card, or null.
  const std::shared_ptr<SimulatedEngine>& Engine() const { return engine_; }
  void SetFaults(uint32_t faults);
  static std::vector<ResourceItem> CardResources();

  // Observations for tests.
  bool KitOpen() const;
  bool Registered() const;
  bool DirectDeviceHeld() const;
  std::vector<ResourceItem> RegisteredItems() const;
  unsigned KitOpens() const;

  bool OpenKit() override;
  void CloseKit() override;
  uint32_t KitVersion() override;
  ScanResult ScanCards(uint32_t vendor, uint32_t device) override;
  CardInfo GetCardInfo(const CardSlot& slot) override;
  Registration RegisterCard(const CardSlot& slot, const std::vector<ResourceItem>& items,
                            bool lockOnly) override;
  void UnregisterCard(uint32_t handle) override;
  std::shared_ptr<Window> MapItem(uint32_t handle, size_t itemIndex) override;
  std::string StatusText(uint32_t status) override;
  bool CreateDirectDevice(int number, uint32_t& error) override;
  bool GetDirectConfiguration(DirectConfiguration& config, uint32_t& error) override;
  std::shared_ptr<Window> MapPhysical(uint64_t address, uint64_t length, uint32_t& error) override;
  void FreeDirectDevice() override;
  void SimulateTuning(const SceneTuning& tuning) override;

 private:
  bool Has(Fault f) const { return (faults_ & static_cast<uint32_t>(f)) != 0; }

  mutable std::mutex mutex_;
  std::shared_ptr<SimulatedCard> card_;
  std::shared_ptr<SimulatedEngine> engine_;
  uint32_t faults_;
  bool kitOpen_ = false;
  unsigned kitOpens_ = 0;
  uint32_t handle_ = 0;
  std::vector<ResourceItem> registered_;
  bool directHeld_ = false;
};

// Vendor and device of the card's PCI bridge.
inline constexpr uint32_t kCardVendor = 0x10B5;
inline constexpr uint32_t kCardDevice = 0x9050;
// Physical address of the simulated card's window (second direct-access memory range).
inline constexpr uint64_t kSimWindowAddress = 0xE0000000;

}  // namespace pci
