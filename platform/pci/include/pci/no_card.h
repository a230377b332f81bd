#pragma once

#include "pci/backend.h"

namespace pci {

// A machine without the card and without either kit: the bus kit cannot be
// opened and the direct-access device cannot be created.
class PCI_API NoCardBackend final : public Backend {
 public:
  bool OpenKit() override { return false; }
  void CloseKit() override {}
  uint32_t KitVersion() override { return 0; }
  ScanResult ScanCards(uint32_t, uint32_t) override;
  CardInfo GetCardInfo(const CardSlot&) override;
  Registration RegisterCard(const CardSlot&, const std::vector<ResourceItem>&, bool) override;
  void UnregisterCard(uint32_t) override {}
  std::shared_ptr<Window> MapItem(uint32_t, size_t) override { return nullptr; }
  std::string StatusText(uint32_t status) override;
  bool CreateDirectDevice(int, uint32_t& error) override;
  bool GetDirectConfiguration(DirectConfiguration&, uint32_t& error) override;
  std::shared_ptr<Window> MapPhysical(uint64_t, uint64_t, uint32_t& error) override;
  void FreeDirectDevice() override {}
};

}  // namespace pci
