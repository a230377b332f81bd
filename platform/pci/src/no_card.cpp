#include "pci/no_card.h"

namespace pci {
namespace {
// The system's "file not found": no kit device to open.
constexpr uint32_t kNoDevice = 2;
}  // namespace

ScanResult NoCardBackend::ScanCards(uint32_t, uint32_t) { return {}; }

CardInfo NoCardBackend::GetCardInfo(const CardSlot&) { return {}; }

Registration NoCardBackend::RegisterCard(const CardSlot&, const std::vector<ResourceItem>&, bool) {
  return {};
}

std::string NoCardBackend::StatusText(uint32_t status) {
  return status == 0 ? "Success" : "No kit installed";
}

bool NoCardBackend::CreateDirectDevice(int, uint32_t& error) {
  error = kNoDevice;
  return false;
}

bool NoCardBackend::GetDirectConfiguration(DirectConfiguration&, uint32_t& error) {
  error = kNoDevice;
  return false;
}

std::shared_ptr<Window> NoCardBackend::MapPhysical(uint64_t, uint64_t, uint32_t& error) {
  error = kNoDevice;
  return nullptr;
}

}  // namespace pci
