#pragma once

// What the board models sent to a simulated card, read from its records.
#include <cstdint>
#include <memory>
#include <vector>

#include "pci/simulated_card.h"

namespace driver::testing {

inline constexpr uint16_t kSerialCommand = 19;

// A simulated card whose frames hold its fixed test pattern
// (SimulatedCard::SdramSample), which the frame tests compare with.
inline std::shared_ptr<pci::SimulatedCard> TestPatternCard() {
  auto card = std::make_shared<pci::SimulatedCard>();
  card->SetScene(pci::SignalScene::TestPattern());
  return card;
}

// The data words sent over the serial bus to one register, in order.
inline std::vector<uint32_t> SerialWords(const pci::SimulatedCard& card, uint16_t select) {
  std::vector<uint32_t> words;
  for (const pci::SlaveCommand& c : card.Commands())
    if (c.code == kSerialCommand && c.p0 == select) words.push_back((uint32_t{c.p1} << 16) | c.p2);
  return words;
}

// The values the slave wrote to one address, in order.
inline std::vector<uint16_t> WritesTo(const pci::SimulatedCard& card, uint32_t address) {
  std::vector<uint16_t> values;
  for (const pci::SlaveWrite& w : card.SlaveWrites())
    if (w.address == address) values.push_back(w.value);
  return values;
}

// The 32-bit entries written to the A40's trigger reference memory
// (0xA00800 onwards, high half first), in order.
inline std::vector<uint32_t> TriggerMaskEntries(const pci::SimulatedCard& card) {
  constexpr uint32_t kData = 0xA00800;
  std::vector<uint32_t> entries;
  const auto writes = card.SlaveWrites();
  for (size_t k = 0; k + 1 < writes.size(); ++k)
    if (writes[k].address >= kData && writes[k].address < kData + 2048 && (writes[k].address - kData) % 4 == 0)
      entries.push_back((uint32_t{writes[k].value} << 16) | writes[k + 1].value);
  return entries;
}

}  // namespace driver::testing
