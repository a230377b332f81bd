#include "pci/simulated_engine.h"

#include <gtest/gtest.h>

#include "pci/simulated_backend.h"
#include "pci/simulated_card.h"

namespace pci {
namespace {

using namespace engine_reg;

constexpr uint32_t kSystemClocks = kSystemClockUnlocked | k102MHzClockUnlocked | kLocalBusClockUnlocked;

class SimulatedEngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimulatedEngine> Attach(SimulatedEngine::Options options = {}) {
    return SimulatedEngine::Attach(card, options);
  }
  // Sets and clears a reset bit of the control register, keeping the others.
  void Pulse(uint32_t bit) {
    card.Write32(kControl, card.Read32(kControl) | bit);
    card.Write32(kControl, card.Read32(kControl) & ~bit);
  }

  SimulatedCard card;
};

TEST_F(SimulatedEngineTest, ProbeRegisterIgnoresWritesTestRegisterKeepsThem) {
  Attach();
  const uint32_t probe = card.Read32(kProbe);
  card.Write32(kProbe, ~probe);
  EXPECT_EQ(card.Read32(kProbe), probe);
  card.Write32(kTest, 0x5555);
  card.Write32(kProbe, 0xFFFFAAAA);
  EXPECT_EQ(card.Read32(kTest), 0x5555u);
  // Without an engine the probe register is plain memory.
  SimulatedCard bare;
  bare.Write32(kProbe, ~bare.Read32(kProbe));
  EXPECT_EQ(bare.Read32(kProbe), 0xFFFFFFFFu);
}

TEST_F(SimulatedEngineTest, ClocksLockTheSetNumberOfReadsAfterTheirReset) {
  auto engine = Attach({.lockReads = 3});
  // Unlocked until a reset.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(card.Read32(kStatus) & (kSystemClocks | kIqClockUnlocked), kSystemClocks | kIqClockUnlocked);
  Pulse(kSystemClockReset);
  EXPECT_EQ(card.Read32(kStatus) & kSystemClocks, kSystemClocks);
  EXPECT_EQ(card.Read32(kStatus) & kSystemClocks, kSystemClocks);
  EXPECT_EQ(card.Read32(kStatus) & kSystemClocks, 0u);  // the third read after the reset
  EXPECT_EQ(card.Read32(kStatus) & kIqClockUnlocked, kIqClockUnlocked);
  Pulse(kIqClockReset);
  for (int i = 0; i < 2; ++i) card.Read32(kStatus);
  EXPECT_EQ(card.Read32(kStatus) & (kSystemClocks | kIqClockUnlocked), 0u);
  // While a reset is held its clocks stay unlocked.
  card.Write32(kControl, kIqClockReset);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(card.Read32(kStatus) & kIqClockUnlocked, kIqClockUnlocked);
  card.Write32(kControl, 0);

  // Clocks told never to lock stay unlocked after their next reset.
  engine->SetClocksLock(false);
  Pulse(kSystemClockReset);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(card.Read32(kStatus) & kSystemClocks, kSystemClocks);
  EXPECT_GE(engine->StatusReads(), 100u);
}

TEST_F(SimulatedEngineTest, StatusBitsAndFieldsReadAsSet) {
  auto engine = Attach({.lockReads = 0, .waveformRate = 12345, .firTaps = 129, .firCoefficientBits = 17});
  Pulse(kSystemClockReset | kIqClockReset);
  EXPECT_EQ(card.Read32(kStatus), 0u);
  engine->SetDataAvailable(true);
  engine->SetOverflow(true);
  EXPECT_EQ(card.Read32(kStatus), kFrameDataAvailable | kOverflow);
  EXPECT_EQ(card.Read32(kWaveformRate), 12345u);
  card.Write32(kFrameControl, 250u * 65536 + 0x80000000u);
  EXPECT_EQ(card.Read32(kFrameControl), 250u);
  EXPECT_EQ(card.Read32(kFirControl), (129u << 16) | (17u << 10));
}

TEST_F(SimulatedEngineTest, PortsLoadTheMemories) {
  auto engine = Attach();
  card.Write32(kCoeffAddress, 1024);
  card.Write32(kCoeffData0 + 8, 7);
  card.Write32(kCoeffData0 + 8, 8);
  card.Write32(kCoeffAddress, 0);
  card.Write32(kCoeffData0 + 8, 5);
  const std::vector<uint32_t> port2 = engine->Coefficients(2);
  ASSERT_EQ(port2.size(), SimulatedEngine::kCoefficientDepth);
  EXPECT_EQ(port2[0], 5u);
  EXPECT_EQ(port2[1024], 7u);
  EXPECT_EQ(port2[1025], 8u);
  EXPECT_TRUE(engine->Coefficients(0).empty());

  for (uint32_t bank = 0; bank < 2; ++bank) {
    card.Write32(kFirControl, 16 * bank + 2);
    card.Write32(kFirControl, 16 * bank);
    for (uint32_t v = 0; v < 3; ++v) card.Write32(kFirData, 10 * bank + v);
  }
  EXPECT_EQ(engine->FirBank(0), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(engine->FirBank(1), (std::vector<uint32_t>{10, 11, 12}));
  // Selecting a bank for loading starts it anew.
  card.Write32(kFirControl, 2);
  EXPECT_TRUE(engine->FirBank(0).empty());
}

TEST(SimulatedBackendEngine, OptionsChooseTheEngine) {
  auto with = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated"));
  ASSERT_NE(with, nullptr);
  ASSERT_NE(with->Engine(), nullptr);
  EXPECT_EQ(with->Card()->Read32(kProbe), SimulatedEngine::kProbeValue);

  auto without = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated,engine=absent"));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->Engine(), nullptr);
  EXPECT_EQ(without->Card()->Read32(kProbe), 0u);

  auto unlocked = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated,engine=unlocked"));
  ASSERT_NE(unlocked, nullptr);
  auto& card = *unlocked->Card();
  card.Write32(kControl, kSystemClockReset);
  card.Write32(kControl, 0);
  for (int i = 0; i < 20; ++i) EXPECT_NE(card.Read32(kStatus) & kSystemClockUnlocked, 0u);
}

}  // namespace
}  // namespace pci
