#pragma once

#include <cstdint>
#include <span>

#include "pci/export.h"

namespace pci {

// Size of the card's memory window in bytes.
inline constexpr uint64_t kWindowSize = 0x1000000;

// A card's memory window, reached only through these accessors. Offsets are
// byte offsets from the window's start; 16-bit accesses touch the low half of
// the 32-bit slot at the offset (little-endian, as the card sees the host).
// An access outside the window reads 0 and writes nothing.
class PCI_API Window {
 public:
  virtual ~Window();

  uint32_t Read32(uint64_t offset);
  void Write32(uint64_t offset, uint32_t value);
  uint16_t Read16(uint64_t offset);
  void Write16(uint64_t offset, uint16_t value);

  // A block read: words[i] := the word at offset + 4 i, in rising order.
  // Words outside the window read 0; a misaligned offset reads all 0.
  void ReadBlock32(uint64_t offset, std::span<uint32_t> words);
  // A FIFO read: the one word at offset, read words.size() times, each
  // reading stored in turn.
  void ReadRepeated32(uint64_t offset, std::span<uint32_t> words);

  // Size of this window in bytes.
  virtual uint64_t Size() const { return kWindowSize; }

 protected:
  // Called with offsets already checked: aligned to the access width and
  // inside the window.
  virtual uint32_t DoRead32(uint32_t offset) = 0;
  virtual void DoWrite32(uint32_t offset, uint32_t value) = 0;
  virtual uint16_t DoRead16(uint32_t offset) = 0;
  virtual void DoWrite16(uint32_t offset, uint16_t value) = 0;
  // Called with every word inside the window. By default one DoRead32 a
  // word; a window that can do better overrides them.
  virtual void DoReadBlock32(uint32_t offset, std::span<uint32_t> words);
  virtual void DoReadRepeated32(uint32_t offset, std::span<uint32_t> words);
};

}  // namespace pci
