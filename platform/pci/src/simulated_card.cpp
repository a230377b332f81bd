#include "pci/simulated_card.h"

#include <algorithm>

namespace pci {
namespace {

constexpr uint32_t kLowHalf = 0x0000FFFF;

// What the slave program writes into its info record when it starts.
const std::vector<uint32_t> kDefaultInfoRecord = {0x0101, 0x3C5A, 0x5555, 0xAAAA,
                                                  0x0000, 0x0055, 0x00AA, 0x0210};

}  // namespace

SimulatedCard::SimulatedCard() : infoRecord_(kDefaultInfoRecord) {
  slaveMemory_[slave_reg::kAcqControl] = 0x4000;  // SDRAM ready, no transfer busy
  slaveMemory_[slave_reg::kAcqStatus] = 0x0180;   // both start flags raised
}

void SimulatedCard::SetRegister(uint32_t offset, Register behaviour) {
  std::lock_guard lock(mutex_);
  registers_[offset & ~3u] = std::move(behaviour);
}

void SimulatedCard::SetDead(bool dead) {
  std::lock_guard lock(mutex_);
  dead_ = dead;
}

void SimulatedCard::SetResponseDelay(unsigned reads) {
  std::lock_guard lock(mutex_);
  responseDelay_ = reads;
}

void SimulatedCard::SetSlaveWord(uint32_t address, uint16_t value) {
  std::lock_guard lock(mutex_);
  slaveMemory_[address] = value;
}

uint16_t SimulatedCard::SlaveWord(uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = slaveMemory_.find(address);
  return it == slaveMemory_.end() ? 0 : it->second;
}

void SimulatedCard::SetTemperature(uint16_t count, uint16_t reference) {
  std::lock_guard lock(mutex_);
  tempCount_ = count;
  tempReference_ = reference;
}

void SimulatedCard::SetInfoRecord(const std::vector<uint32_t>& words) {
  std::lock_guard lock(mutex_);
  infoRecord_ = words;
  infoRecord_.resize(8, 0);
}

std::vector<WindowWrite> SimulatedCard::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<SlaveCommand> SimulatedCard::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<SlaveWrite> SimulatedCard::SlaveWrites() const {
  std::lock_guard lock(mutex_);
  return slaveWrites_;
}

std::vector<uint32_t> SimulatedCard::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void SimulatedCard::ClearRecords() {
  std::lock_guard lock(mutex_);
  writes_.clear();
  commands_.clear();
  slaveWrites_.clear();
  calls_.clear();
}

uint32_t SimulatedCard::DoRead32(uint32_t offset) {
  std::lock_guard lock(mutex_);
  return ReadWord(offset);
}

uint16_t SimulatedCard::DoRead16(uint32_t offset) {
  std::lock_guard lock(mutex_);
  return static_cast<uint16_t>(ReadWord(offset & ~3u) >> ((offset & 2) * 8));
}

void SimulatedCard::DoWrite32(uint32_t offset, uint32_t value) {
  std::lock_guard lock(mutex_);
  WriteWord(offset, value, 0xFFFFFFFF, 32);
}

void SimulatedCard::DoWrite16(uint32_t offset, uint16_t value) {
  std::lock_guard lock(mutex_);
  const uint32_t shift = (offset & 2) * 8;
  WriteWord(offset & ~3u, static_cast<uint32_t>(value) << shift, kLowHalf << shift, 16);
}

uint32_t SimulatedCard::Stored(uint32_t offset) const {
  auto it = memory_.find(offset);
  return it == memory_.end() ? 0 : it->second;
}

uint32_t SimulatedCard::ReadWord(uint32_t offset) {
  if (offset == mailbox::kCommand) CommandRead();
  const uint32_t stored = Stored(offset);
  auto reg = registers_.find(offset);
  if (reg != registers_.end() && reg->second.onRead) return reg->second.onRead(stored);
  return stored;
}

void SimulatedCard::WriteWord(uint32_t offset, uint32_t value, uint32_t mask, int width) {
  const uint32_t shift = width == 16 && mask != kLowHalf ? 16 : 0;
  writes_.push_back({offset + (shift ? 2u : 0u), value >> shift, width});
  uint32_t merged = (Stored(offset) & ~mask) | (value & mask);
  auto reg = registers_.find(offset);
  if (reg != registers_.end() && reg->second.onWrite) merged = reg->second.onWrite(merged);
  memory_[offset] = merged;
  if (offset == mailbox::kCommand) CommandWritten();
}

void SimulatedCard::CommandWritten() {
  commandPending_ = (Stored(mailbox::kCommand) & kLowHalf) != 0;
  readsToGo_ = responseDelay_;
  if (commandPending_ && !dead_ && readsToGo_ == 0) RunCommand();
}

void SimulatedCard::CommandRead() {
  if (!commandPending_ || dead_) return;
  if (readsToGo_ > 0) --readsToGo_;
  if (readsToGo_ == 0) RunCommand();
}

uint16_t SimulatedCard::Param(uint32_t i) const {
  return static_cast<uint16_t>(Stored(mailbox::Param(i)));
}

void SimulatedCard::SetParam(uint32_t i, uint16_t value) {
  const uint32_t at = mailbox::Param(i);
  memory_[at] = (Stored(at) & ~kLowHalf) | value;
}

void SimulatedCard::SlaveStore(uint32_t address, uint16_t value) {
  slaveMemory_[address] = value;
  slaveWrites_.push_back({address, value});
}

// Carries out the command in the command word and clears its low half, as the
// slave program does.
void SimulatedCard::RunCommand() {
  commandPending_ = false;
  const uint32_t word = Stored(mailbox::kCommand);
  const uint16_t code = static_cast<uint16_t>(word);
  const uint16_t p0 = Param(0), p1 = Param(1), p2 = Param(2);
  commands_.push_back({code, p0, p1, p2});
  const auto address = [](uint16_t hi, uint16_t lo) { return (uint32_t{hi} << 16) | lo; };
  switch (code) {
    case 1:
      SlaveStore(address(p0, p1), p2);
      break;
    case 2: {
      auto it = slaveMemory_.find(address(p0, p1));
      SetParam(0, it == slaveMemory_.end() ? 0 : it->second);
      break;
    }
    case 11:
      for (uint32_t k = 0; k < std::min<uint32_t>(p0, mailbox::kIoQueueEntries); ++k) {
        const uint32_t entry = mailbox::IoEntry(k);
        SlaveStore(address(static_cast<uint16_t>(Stored(entry)), static_cast<uint16_t>(Stored(entry + 4))),
                   static_cast<uint16_t>(Stored(entry + 8)));
      }
      break;
    case 31:
      for (uint32_t k = 0; k < std::min<uint32_t>(p0, mailbox::kBlockValues); ++k)
        SlaveStore(address(p1, p2) + k, static_cast<uint16_t>(Stored(mailbox::BlockValue(k))));
      break;
    case 32:
      calls_.push_back(address(p0, p1));
      for (uint32_t k = 0; k < infoRecord_.size(); ++k) memory_[mailbox::kInfoRecord + 4 * k] = infoRecord_[k];
      break;
    case 49:
      SetParam(0, tempCount_);
      SetParam(1, tempReference_);
      break;
    default:  // serial, VRES, LCD, ping and unknown codes: taken, nothing more
      break;
  }
  memory_[mailbox::kCommand] = word & ~kLowHalf;
}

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

SimulatedBackend::SimulatedBackend(std::shared_ptr<SimulatedCard> card, uint32_t faults)
    : card_(std::move(card)), faults_(faults) {}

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

}  // namespace pci
