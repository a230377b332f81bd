#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "pci/card_layout.h"
#include "pci/record_log.h"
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

// How many entries each record dropped to stay within its capacity.
struct DroppedRecords {
  uint64_t writes = 0;
  uint64_t commands = 0;
  uint64_t slaveWrites = 0;
  uint64_t calls = 0;
  bool operator==(const DroppedRecords&) const = default;
};

// The acquisition card as a window with behaviour: flat memory, registers
// with read and write behaviour kept apart from it, and the slave processor
// that carries out each command written into the mailbox's command word, with
// its own address space whose registers may have behaviour too. Window
// writes, commands, slave writes and calls are recorded for tests, each
// record keeping its newest kRecordCapacity entries. Thread-safe: one lock
// per access, also per block or FIFO read.
class PCI_API SimulatedCard final : public Window {
 public:
  static constexpr size_t kRecordCapacity = 65536;

  // Behaviour of one window register: what a read gives (from the stored
  // value) and what a write stores (from the written value, merged into the
  // stored one for a 16-bit write). Either may be empty for plain memory
  // behaviour. Called under the card's lock: they must not call the card.
  struct Register {
    std::function<uint32_t(uint32_t stored)> onRead;
    std::function<uint32_t(uint32_t written)> onWrite;
  };
  // The same for a 16-bit register of the slave's address space.
  struct SlaveRegister {
    std::function<uint16_t(uint16_t stored)> onRead;
    std::function<uint16_t(uint16_t written)> onWrite;
  };

  SimulatedCard();

  void SetRegister(uint32_t offset, Register behaviour);
  void SetSlaveRegister(uint32_t address, SlaveRegister behaviour);

  // Slave processor behaviour.
  void SetDead(bool dead);  // a dead slave never takes a command, not even the ping
  // The slave takes a command only after the command word has been read this
  // many times (0: at once).
  void SetResponseDelay(unsigned reads);
  // The stored word of the slave's address space, set and read past any
  // behaviour.
  void SetSlaveWord(uint32_t address, uint16_t value);
  uint16_t SlaveWord(uint32_t address) const;
  // What command 49 answers: count in P0, reference in P1.
  void SetTemperature(uint16_t count, uint16_t reference);
  // The info record the slave program writes when it is called (command 32).
  void SetInfoRecord(const std::vector<uint32_t>& words);
  // The text of one 128-byte block that the A40 board puts into its data
  // window (one character a word, ending with a 0 word) at its text command.
  void SetA40Text(unsigned block, const std::string& text);

  // Recorded traffic, oldest first.
  std::vector<WindowWrite> Writes() const;
  std::vector<SlaveCommand> Commands() const;
  std::vector<SlaveWrite> SlaveWrites() const;
  std::vector<uint32_t> Calls() const;  // addresses of command 32
  DroppedRecords Dropped() const;
  void ClearRecords();

 protected:
  uint32_t DoRead32(uint32_t offset) override;
  void DoWrite32(uint32_t offset, uint32_t value) override;
  uint16_t DoRead16(uint32_t offset) override;
  void DoWrite16(uint32_t offset, uint16_t value) override;
  void DoReadBlock32(uint32_t offset, std::span<uint32_t> words) override;
  void DoReadRepeated32(uint32_t offset, std::span<uint32_t> words) override;

 private:
  struct FreeWords {
    void operator()(uint32_t* words) const { std::free(words); }
  };

  uint32_t& Stored(uint32_t offset) { return memory_[offset / 4]; }
  uint32_t Stored(uint32_t offset) const { return memory_[offset / 4]; }
  bool HasBehaviour(uint32_t first, uint32_t end) const;
  uint32_t ReadWord(uint32_t offset);
  void WriteWord(uint32_t offset, uint32_t value, uint32_t mask, int width);
  void CommandWritten();
  void CommandRead();
  void RunCommand();
  uint16_t Param(uint32_t i) const;
  void SetParam(uint32_t i, uint16_t value);
  uint16_t SlaveLoad(uint32_t address);
  void SlaveStore(uint32_t address, uint16_t value);
  void AttachBoards();
  uint16_t A40Status(uint16_t stored);
  void A40CommandWritten(uint16_t word);

  mutable std::mutex mutex_;
  std::unique_ptr<uint32_t[], FreeWords> memory_;  // the whole window, zeroed
  std::map<uint32_t, Register> registers_;
  std::map<uint32_t, uint16_t> slaveMemory_;
  std::map<uint32_t, SlaveRegister> slaveRegisters_;
  std::vector<uint32_t> infoRecord_;
  uint16_t tempCount_ = 0;
  uint16_t tempReference_ = 0;
  bool dead_ = false;
  unsigned responseDelay_ = 0;
  unsigned readsToGo_ = 0;
  bool commandPending_ = false;
  // The A40 board: ready once out of reset, busy for a few status reads after
  // a command; its status word is derived unless the host wrote it since.
  bool a40Ready_ = true;
  unsigned a40BusyReads_ = 0;
  bool a40StatusDerived_ = true;
  std::map<unsigned, std::string> a40Texts_;
  RecordLog<WindowWrite> writes_{kRecordCapacity};
  RecordLog<SlaveCommand> commands_{kRecordCapacity};
  RecordLog<SlaveWrite> slaveWrites_{kRecordCapacity};
  RecordLog<uint32_t> calls_{kRecordCapacity};
};

}  // namespace pci
