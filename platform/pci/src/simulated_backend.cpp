#include "pci/simulated_backend.h"

namespace pci {
namespace {

struct FaultName {
  const char* name;
  Fault fault;
};

constexpr FaultName kFaultNames[] = {
    {"kit-open", Fault::KitOpen},         {"kit-version", Fault::KitVersion},
    {"scan-status", Fault::ScanStatus},   {"no-card", Fault::NoCard},
    {"card-info", Fault::CardInfo},       {"register", Fault::Register},
    {"no-items", Fault::NoItems},         {"no-window-item", Fault::NoWindowItem},
    {"direct-create", Fault::DirectCreate}, {"direct-config", Fault::DirectConfig},
    {"direct-map", Fault::DirectMap},
};

struct StatusName {
  uint32_t status;
  const char* text;
};

constexpr StatusName kStatusTexts[] = {
    {0, "Success"},
    {kSimScanStatus, "Invalid parameter"},
    {kSimInfoStatus, "Card not found"},
    {kSimRegisterStatus, "Resource overlap"},
};

constexpr uint32_t kSimHandle = 1;
constexpr uint64_t kBigItemSize = 0x10000000;

}  // namespace

uint32_t FaultByName(const std::string& name) {
  for (const auto& row : kFaultNames)
    if (name == row.name) return static_cast<uint32_t>(row.fault);
  return 0;
}

SimulatedBackend::SimulatedBackend(std::shared_ptr<SimulatedCard> card, uint32_t faults,
                                   std::shared_ptr<SimulatedEngine> engine)
    : card_(std::move(card)), engine_(std::move(engine)), faults_(faults) {}

void SimulatedBackend::SetFaults(uint32_t faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

std::vector<ResourceItem> SimulatedBackend::CardResources() {
  return {
      {kItemInterrupt, 0, 11, 0},
      {kItemMemory, 0, 0xF0000000, 0x80},
      {kItemIo, 1, 0xD000, 0x80},
      {kItemMemory, 2, 0xC0000000, kBigItemSize},
      {kItemMemory, 3, kSimWindowAddress, kWindowSize},
  };
}

bool SimulatedBackend::KitOpen() const {
  std::lock_guard lock(mutex_);
  return kitOpen_;
}

bool SimulatedBackend::Registered() const {
  std::lock_guard lock(mutex_);
  return handle_ != 0;
}

bool SimulatedBackend::DirectDeviceHeld() const {
  std::lock_guard lock(mutex_);
  return directHeld_;
}

std::vector<ResourceItem> SimulatedBackend::RegisteredItems() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

unsigned SimulatedBackend::KitOpens() const {
  std::lock_guard lock(mutex_);
  return kitOpens_;
}

bool SimulatedBackend::OpenKit() {
  std::lock_guard lock(mutex_);
  if (Has(Fault::KitOpen)) return false;
  kitOpen_ = true;
  ++kitOpens_;
  return true;
}

void SimulatedBackend::CloseKit() {
  std::lock_guard lock(mutex_);
  kitOpen_ = false;
}

uint32_t SimulatedBackend::KitVersion() {
  std::lock_guard lock(mutex_);
  return Has(Fault::KitVersion) ? 602 : 1001;
}

ScanResult SimulatedBackend::ScanCards(uint32_t vendor, uint32_t device) {
  std::lock_guard lock(mutex_);
  if (Has(Fault::ScanStatus)) return {kSimScanStatus, {}};
  if (Has(Fault::NoCard) || vendor != kCardVendor || device != kCardDevice) return {};
  return {0, {CardSlot{1, 2, 0}}};
}

CardInfo SimulatedBackend::GetCardInfo(const CardSlot&) {
  std::lock_guard lock(mutex_);
  if (Has(Fault::CardInfo)) return {kSimInfoStatus, {}};
  if (Has(Fault::NoItems)) return {};
  auto items = CardResources();
  if (Has(Fault::NoWindowItem)) items.back().size = kWindowSize / 2;
  return {0, items};
}

Registration SimulatedBackend::RegisterCard(const CardSlot&, const std::vector<ResourceItem>& items, bool) {
  std::lock_guard lock(mutex_);
  if (Has(Fault::Register)) return {kSimRegisterStatus, 0};
  handle_ = kSimHandle;
  registered_ = items;
  return {0, handle_};
}

void SimulatedBackend::UnregisterCard(uint32_t handle) {
  std::lock_guard lock(mutex_);
  if (handle == handle_) handle_ = 0;
}

std::shared_ptr<Window> SimulatedBackend::MapItem(uint32_t handle, size_t itemIndex) {
  std::lock_guard lock(mutex_);
  if (handle == 0 || handle != handle_ || itemIndex >= registered_.size()) return nullptr;
  const ResourceItem& item = registered_[itemIndex];
  if (item.type != kItemMemory || item.address != kSimWindowAddress || item.size != kWindowSize) return nullptr;
  return card_;
}

std::string SimulatedBackend::StatusText(uint32_t status) {
  for (const auto& row : kStatusTexts)
    if (row.status == status) return row.text;
  return "Unrecognized error code";
}

bool SimulatedBackend::CreateDirectDevice(int number, uint32_t& error) {
  std::lock_guard lock(mutex_);
  if (Has(Fault::DirectCreate) || number != 0) {
    error = kSimDirectError;
    return false;
  }
  directHeld_ = true;
  return true;
}

bool SimulatedBackend::GetDirectConfiguration(DirectConfiguration& config, uint32_t& error) {
  std::lock_guard lock(mutex_);
  if (!directHeld_ || Has(Fault::DirectConfig)) {
    error = kSimDirectError;
    return false;
  }
  config.major = 4;
  config.minor = 5;
  config.ports = {{0xD000, 0x80}};
  config.memory = {{0xF0000000, 0x80}, {kSimWindowAddress, kWindowSize}};
  return true;
}

std::shared_ptr<Window> SimulatedBackend::MapPhysical(uint64_t address, uint64_t length, uint32_t& error) {
  std::lock_guard lock(mutex_);
  if (!directHeld_ || Has(Fault::DirectMap) || address != kSimWindowAddress || length != kWindowSize) {
    error = kSimDirectError;
    return nullptr;
  }
  return card_;
}

void SimulatedBackend::FreeDirectDevice() {
  std::lock_guard lock(mutex_);
  directHeld_ = false;
}

void SimulatedBackend::SimulateTuning(const SceneTuning& tuning) { card_->SetTuning(tuning); }

}  // namespace pci
