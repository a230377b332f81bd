#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pci/backend.h"
#include "pci/card_layout.h"
#include "pci/window.h"

namespace pci {

// One write into the card window.
struct WindowWrite {
  uint32_t offset;
  uint32_t value;
  int width;  // 16 or 32
  bool operator==(const WindowWrite&) const = default;
};

// One command the slave carried out, with the three parameter words as they
// were when it took the command.
struct SlaveCommand {
  uint16_t code;
  uint16_t p0, p1, p2;
  bool operator==(const SlaveCommand&) const = default;
};

// One write of the slave into its own address space (commands 1, 11, 31).
struct SlaveWrite {
  uint32_t address;
  uint16_t value;
  bool operator==(const SlaveWrite&) const = default;
};

// The acquisition card as a window with behaviour: plain memory, registers
// with read and write behaviour, and the slave processor that carries out
// each command written into the mailbox's command word. Every window write is
// recorded for tests. Thread-safe.
class PCI_API SimulatedCard final : public Window {
 public:
  // Behaviour of one window register: what a read gives (from the stored
  // value) and what a write stores (from the written value). Either may be
  // empty for plain memory behaviour.
  struct Register {
    std::function<uint32_t(uint32_t stored)> onRead;
    std::function<uint32_t(uint32_t written)> onWrite;
  };

  SimulatedCard();

  void SetRegister(uint32_t offset, Register behaviour);

  // Slave processor behaviour.
  void SetDead(bool dead);  // a dead slave never takes a command, not even the ping
  // The slave takes a command only after the command word has been read this
  // many times (0: at once).
  void SetResponseDelay(unsigned reads);
  void SetSlaveWord(uint32_t address, uint16_t value);
  uint16_t SlaveWord(uint32_t address) const;
  // What command 49 answers: count in P0, reference in P1.
  void SetTemperature(uint16_t count, uint16_t reference);
  // The info record the slave program writes when it is called (command 32).
  void SetInfoRecord(const std::vector<uint32_t>& words);

  // Recorded traffic.
  std::vector<WindowWrite> Writes() const;
  std::vector<SlaveCommand> Commands() const;
  std::vector<SlaveWrite> SlaveWrites() const;
  std::vector<uint32_t> Calls() const;  // addresses of command 32
  void ClearRecords();

 protected:
  uint32_t DoRead32(uint32_t offset) override;
  void DoWrite32(uint32_t offset, uint32_t value) override;
  uint16_t DoRead16(uint32_t offset) override;
  void DoWrite16(uint32_t offset, uint16_t value) override;

 private:
  uint32_t ReadWord(uint32_t offset);
  void WriteWord(uint32_t offset, uint32_t value, uint32_t mask, int width);
  void CommandWritten();
  void CommandRead();
  void RunCommand();
  uint16_t Param(uint32_t i) const;
  void SetParam(uint32_t i, uint16_t value);
  uint32_t Stored(uint32_t offset) const;
  void SlaveStore(uint32_t address, uint16_t value);

  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> memory_;
  std::map<uint32_t, Register> registers_;
  std::map<uint32_t, uint16_t> slaveMemory_;
  std::vector<uint32_t> infoRecord_;
  uint16_t tempCount_ = 0;
  uint16_t tempReference_ = 0;
  bool dead_ = false;
  unsigned responseDelay_ = 0;
  unsigned readsToGo_ = 0;
  bool commandPending_ = false;
  std::vector<WindowWrite> writes_;
  std::vector<SlaveCommand> commands_;
  std::vector<SlaveWrite> slaveWrites_;
  std::vector<uint32_t> calls_;
};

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
                            uint32_t faults = 0);

  const std::shared_ptr<SimulatedCard>& Card() const { return card_; }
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

 private:
  bool Has(Fault f) const { return (faults_ & static_cast<uint32_t>(f)) != 0; }

  mutable std::mutex mutex_;
  std::shared_ptr<SimulatedCard> card_;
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
