/*
 * Opens the acquisition card and finds the memory window through which it is reached.
 * OpenAcquisitionCard first tries the PCI route, where CardOpen opens the kit, scans, registers
 * and sorts the card's resources, and FindCardWindow maps the item of the right size. If that
 * yields no window, OpenWinRtWindow tries the direct driver. What has been opened is recorded in
 * PciCard and DirectAccess, so CardClose and CloseWinRt can undo a half-finished opening as well.
 */
#include "driver/card_library.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "driver/calibration_folder.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

constexpr uint32_t kLowestKitVersion = 603;
constexpr uint64_t kUnregisteredItemSize = 0x10000000;
constexpr uint32_t kBridgeVendor = 0x10B5;
constexpr uint32_t kBridgeDevice = 0x9050;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer messages are cut to 255 characters.
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// The format must take an unsigned number and then a string, in that order.
std::string CardLibrary::Fail(const char* format, uint32_t status) {
  return Format(format, static_cast<unsigned>(status), backend_.StatusText(status).c_str());
}

// Undoes CardOpen in reverse, the registration before the kit. Clearing both marks makes a second
// call do nothing, and a card that got only part of the way is handled too.
void CardLibrary::Release(PciCard& card) {
  if (card.handle != 0) backend_.UnregisterCard(card.handle);
  card.handle = 0;
  if (card.kitOpen) backend_.CloseKit();
  card.kitOpen = false;
}

// On failure returns null, with the reason in lastError_ and whatever the card already held
// released. An opened card belongs to the caller, who ends it with CardClose.
std::unique_ptr<PciCard> CardLibrary::CardOpen(uint32_t vendor, uint32_t device, uint32_t index) {
  auto card = std::make_unique<PciCard>();
  lastError_.clear();
  const auto failWith = [&](std::string text) {
    lastError_ = std::move(text);
    Release(*card);
    return nullptr;
  };
  if (!backend_.OpenKit()) return failWith("Failed opening WinDriver device");
  // Noted at once, so that a failure in any later step closes the kit through Release.
  card->kitOpen = true;
  if (backend_.KitVersion() < kLowestKitVersion) return failWith("Incorrect WinDriver version");
  const pci::ScanResult scan = backend_.ScanCards(vendor, device);
  if (scan.status != 0) return failWith(Fail("WD_PciScanCards failed with status ($%x) - %s", scan.status));
  if (scan.cards.empty()) return failWith("Could not find PCI card");
  if (index >= scan.cards.size()) return failWith("Card is out of range of available cards");
  card->slot = scan.cards[index];
  const pci::CardInfo info = backend_.GetCardInfo(card->slot);
  if (info.status != 0) return failWith(Fail("WD_pciGetCardInfo failed with status ($%x) - %s", info.status));
  card->resources = info.items;
  // The card's 256 MB memory item is left out of the registration.
  for (pci::ResourceItem& item : card->resources) {
    // Blanked and not erased, because interruptItem, the address spaces and MapItem refer to items
    // by their index in this list.
    if (item.type == pci::kItemMemory && item.size == kUnregisteredItemSize) item = pci::ResourceItem{};
  }
  const pci::Registration reg = backend_.RegisterCard(card->slot, card->resources, card->lockOnly);
  if (reg.handle == 0) return failWith(Fail("Failed locking device. Status ($%x) - %s", reg.status));
  card->handle = reg.handle;
  if (!CardDetectItems(*card)) return failWith("Card does not have all items expected for MZR400");
  return card;
}

void CardLibrary::CardClose(std::unique_ptr<PciCard>& card) {
  if (!card) return;
  // Has to happen before Release, which gives up the card's handle.
  if (CardInterruptEnabled(*card)) CardInterruptDisable(*card);
  Release(*card);
  card.reset();
}

bool CardLibrary::CardDetectItems(PciCard& card) {
  card.hasInterrupt = false;
  card.interruptItem = 0;
  card.spaces = {};
  for (uint32_t i = 0; i < card.resources.size(); ++i) {
    const pci::ResourceItem& item = card.resources[i];
    if (item.type == pci::kItemInterrupt) {
      // The first interrupt item is the one kept; a second one ends the scan.
      if (card.hasInterrupt) break;
      card.hasInterrupt = true;
      card.interruptItem = i;
    } else if ((item.type == pci::kItemMemory || item.type == pci::kItemIo) && item.bar < card.spaces.size()) {
      // Filed under the item's BAR number, so a later item with the same number replaces an
      // earlier one.
      card.spaces[item.bar] = {i, item.type == pci::kItemMemory, true};
    }
  }
  // An interrupt by itself is not enough: the card needs at least one memory or I/O space.
  for (const AddressSpace& space : card.spaces)
    if (space.active) return true;
  return false;
}

bool CardLibrary::CardSpaceActive(const PciCard& card, int32_t space) {
  return space >= 0 && static_cast<size_t>(space) < card.spaces.size() && card.spaces[space].active;
}

// A null result can still leave card open, when it was found but has no memory item of the
// window's size. The caller then still has to close it.
std::shared_ptr<pci::Window> CardLibrary::FindCardWindow(std::unique_ptr<PciCard>& card) {
  card = CardOpen(kBridgeVendor, kBridgeDevice, 0);
  if (!card) return nullptr;
  for (size_t i = 0; i < card->resources.size(); ++i) {
    const pci::ResourceItem& item = card->resources[i];
    if (item.type == pci::kItemMemory && item.size == pci::kWindowSize) return backend_.MapItem(card->handle, i);
  }
  return nullptr;
}

// On a null result direct may still hold the device, so CloseWinRt is due in that case too.
std::shared_ptr<pci::Window> OpenWinRtWindow(pci::Backend& backend, DirectAccess& direct,
                                             const std::function<void(const std::string&)>& log) {
  uint32_t error = 0;
  if (!backend.CreateDirectDevice(0, error)) {
    log(Format("Create failed error code %d.", static_cast<int>(error)));
    return nullptr;
  }
  // Set before the configuration is read, so that CloseWinRt frees the device even if that step
  // fails.
  direct.deviceHeld = true;
  pci::DirectConfiguration config;
  if (!backend.GetDirectConfiguration(config, error)) {
    log(Format("WinRTGetFullConfiguration failed error code %d.", static_cast<int>(error)));
    return nullptr;
  }
  log(Format("WinRT Driver Version %d.%02d", config.major, config.minor));
  for (size_t i = 0; i < config.ports.size(); ++i) {
    const pci::AddressRange& r = config.ports[i];
    // The end printed is the last address inside the range: 0x100 with a length of 0x80 ends at
    // 0x17F.
    log(Format("Port Range %d: 0x%" PRIX64 " - 0x%" PRIX64, static_cast<int>(i), r.first, r.first + r.length - 1));
  }
  // The window is the second memory range; with fewer than two ranges nothing gets mapped.
  constexpr size_t kWindowRange = 1;
  if (config.memory.size() > kWindowRange) {
    const pci::AddressRange& r = config.memory[kWindowRange];
    log(Format("Memory Range %d: 0x%" PRIX64 " - 0x%" PRIX64, static_cast<int>(kWindowRange), r.first,
               r.first + r.length - 1));
    direct.mapped[kWindowRange] = backend.MapPhysical(r.first, r.length, error);
    if (direct.mapped[kWindowRange]) {
      log(Format("%" PRIxPTR, reinterpret_cast<uintptr_t>(direct.mapped[kWindowRange].get())));
    } else {
      log(Format("Unable to obtain pointer to memory. Error: %d", static_cast<int>(error)));
      log("Is Memory Address & Count setup in Registry?");
    }
  }
  return direct.mapped[kWindowRange];
}

// Lets go of the windows before the device. A caller holding its own shared copy of a window keeps
// that object alive beyond this call.
void CloseWinRt(pci::Backend& backend, DirectAccess& direct) {
  for (auto& window : direct.mapped) window.reset();
  if (direct.deviceHeld) backend.FreeDirectDevice();
  direct.deviceHeld = false;
}

}  // namespace driver

namespace driver {

std::shared_ptr<pci::Window> OpenAcquisitionCard(const DriveMap& drives, CardLibrary& cards,
                                                 std::unique_ptr<PciCard>& card, pci::Backend& backend,
                                                 DirectAccess& direct,
                                                 const std::function<void(const std::string&)>& log) {
  const std::string option = drives.Resolve(FindCalFolderOnFixedDrives(drives) + "Option.cal");
  std::error_code error;
  // Without Option.cal the function gives up before touching either driver. An empty path means
  // that the drive could not be resolved.
  if (option.empty() || !std::filesystem::is_regular_file(option, error)) return nullptr;
  std::shared_ptr<pci::Window> window = cards.FindCardWindow(card);
  return window ? window : OpenWinRtWindow(backend, direct, log);
}

// Gives 0 to 7, or -1 for an unknown name, which callers must test before using it as an index.
int DiagWordIndex(const std::string& name) {
  for (int i = 0; i < 8; ++i)
    if (tavik::SameText(name, kDiagWordNames[i])) return i;
  return -1;
}

}  // namespace driver
