#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pci/backend.h"
#include "pci/no_card.h"
#include "pci/simulated_backend.h"

namespace pci {
namespace {

TEST(Backend, NoCardFindsNothing) {
  NoCardBackend none;
  EXPECT_FALSE(none.OpenKit());
  uint32_t error = 0;
  EXPECT_FALSE(none.CreateDirectDevice(0, error));
  EXPECT_NE(error, 0u);
  EXPECT_EQ(none.MapPhysical(kSimWindowAddress, kWindowSize, error), nullptr);
}

TEST(Backend, SimulatedDiscoveryWithoutFaultsReachesTheCard) {
  SimulatedBackend sim;
  ASSERT_TRUE(sim.OpenKit());
  EXPECT_GE(sim.KitVersion(), 603u);
  ScanResult scan = sim.ScanCards(kCardVendor, kCardDevice);
  ASSERT_EQ(scan.status, 0u);
  ASSERT_EQ(scan.cards.size(), 1u);
  EXPECT_TRUE(sim.ScanCards(kCardVendor, 0x9054).cards.empty());
  CardInfo info = sim.GetCardInfo(scan.cards[0]);
  ASSERT_EQ(info.status, 0u);
  Registration reg = sim.RegisterCard(scan.cards[0], info.items, false);
  ASSERT_NE(reg.handle, 0u);
  EXPECT_TRUE(sim.Registered());
  // Only the 16 MB memory item maps to the window.
  for (size_t i = 0; i < info.items.size(); ++i) {
    const bool isWindow = info.items[i].type == kItemMemory && info.items[i].size == kWindowSize;
    EXPECT_EQ(sim.MapItem(reg.handle, i) == sim.Card(), isWindow) << i;
  }
  EXPECT_EQ(sim.MapItem(reg.handle, info.items.size()), nullptr);
  sim.UnregisterCard(reg.handle);
  EXPECT_FALSE(sim.Registered());
  EXPECT_EQ(sim.MapItem(reg.handle, info.items.size() - 1), nullptr);

  uint32_t error = 0;
  ASSERT_TRUE(sim.CreateDirectDevice(0, error));
  DirectConfiguration config;
  ASSERT_TRUE(sim.GetDirectConfiguration(config, error));
  ASSERT_EQ(config.memory.size(), 2u);
  EXPECT_EQ(sim.MapPhysical(config.memory[1].first, config.memory[1].length, error), sim.Card());
}

TEST(Backend, EveryDiscoveryFaultShowsAtItsStep) {
  struct Case {
    const char* name;
    bool kitOpens, versionOk, scanOk, cardFound, infoOk, registers, hasItems, hasWindowItem;
    bool directCreates, directConfigures, directMaps;
  };
  const Case cases[] = {
      {"kit-open", false, true, true, true, true, true, true, true, true, true, true},
      {"kit-version", true, false, true, true, true, true, true, true, true, true, true},
      {"scan-status", true, true, false, false, true, true, true, true, true, true, true},
      {"no-card", true, true, true, false, true, true, true, true, true, true, true},
      {"card-info", true, true, true, true, false, true, false, false, true, true, true},
      {"register", true, true, true, true, true, false, true, true, true, true, true},
      {"no-items", true, true, true, true, true, true, false, false, true, true, true},
      {"no-window-item", true, true, true, true, true, true, true, false, true, true, true},
      {"direct-create", true, true, true, true, true, true, true, true, false, false, false},
      {"direct-config", true, true, true, true, true, true, true, true, true, false, true},
      {"direct-map", true, true, true, true, true, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t fault = FaultByName(c.name);
    ASSERT_NE(fault, 0u);
    SimulatedBackend sim(std::make_shared<SimulatedCard>(), fault);
    EXPECT_EQ(sim.OpenKit(), c.kitOpens);
    EXPECT_EQ(sim.KitVersion() >= 603, c.versionOk);
    ScanResult scan = sim.ScanCards(kCardVendor, kCardDevice);
    EXPECT_EQ(scan.status == 0, c.scanOk);
    EXPECT_EQ(!scan.cards.empty(), c.cardFound);
    CardInfo info = sim.GetCardInfo({1, 2, 0});
    EXPECT_EQ(info.status == 0, c.infoOk);
    EXPECT_EQ(!info.items.empty(), c.hasItems);
    bool window = false;
    for (const auto& item : info.items) window = window || (item.type == kItemMemory && item.size == kWindowSize);
    EXPECT_EQ(window, c.hasWindowItem);
    EXPECT_EQ(sim.RegisterCard({1, 2, 0}, info.items, false).handle != 0, c.registers);
    uint32_t error = 0;
    EXPECT_EQ(sim.CreateDirectDevice(0, error), c.directCreates);
    DirectConfiguration config;
    EXPECT_EQ(sim.GetDirectConfiguration(config, error), c.directConfigures);
    EXPECT_EQ(sim.MapPhysical(kSimWindowAddress, kWindowSize, error) != nullptr, c.directMaps);
  }
  EXPECT_EQ(FaultByName("no-such-fault"), 0u);
}

TEST(Backend, SettingTextChoosesTheBackend) {
  EXPECT_NE(dynamic_cast<NoCardBackend*>(MakeBackend("").get()), nullptr);
  EXPECT_NE(dynamic_cast<NoCardBackend*>(MakeBackend("none").get()), nullptr);
  EXPECT_NE(dynamic_cast<NoCardBackend*>(MakeBackend("bogus").get()), nullptr);

  auto sim = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated,dead,fault=no-card,fault=direct-map"));
  ASSERT_NE(sim, nullptr);
  EXPECT_TRUE(sim->ScanCards(kCardVendor, kCardDevice).cards.empty());
  uint32_t error = 0;
  ASSERT_TRUE(sim->CreateDirectDevice(0, error));
  EXPECT_EQ(sim->MapPhysical(kSimWindowAddress, kWindowSize, error), nullptr);
  sim->Card()->Write32(mailbox::kCommand, 255);
  EXPECT_EQ(sim->Card()->Read32(mailbox::kCommand), 255u);  // dead

  // A window memory of 500 frames: a block's frames reach the window, where
  // no persistence engine's registers lie.
  for (const char* setting : {"simulated,window-memory=500", "simulated,window-memory=99999"}) {
    auto backend = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend(setting));
    const bool taken = std::string(setting).find("99999") == std::string::npos;
    EXPECT_EQ(backend->Engine() == nullptr, taken) << setting;
    auto card = backend->Card();
    card->SetBlockPolicy({BlockPolicy::End::AtOnce});
    for (uint16_t slot : {4, 40}) {
      card->Write32(mailbox::Param(0), slot);
      card->Write32(mailbox::Param(1), slot);
      card->Write32(mailbox::Param(4), 1);
      card->Write32(mailbox::kCommand, 5);
      EXPECT_EQ(card->Read32(slot * SimulatedCard::kFrameSamples * 4 + 4) != 0, taken) << setting << " " << slot;
    }
  }
}

TEST(Backend, CurrentBackendComesFromTheEnvironmentUntilReplaced) {
  SetCurrentBackend(nullptr);
  setenv("TAVIK_PCI_BACKEND", "simulated", 1);
  EXPECT_NE(std::dynamic_pointer_cast<SimulatedBackend>(CurrentBackend()), nullptr);
  auto mine = std::make_shared<NoCardBackend>();
  SetCurrentBackend(mine);
  EXPECT_EQ(CurrentBackend(), mine);
  SetCurrentBackend(nullptr);
  unsetenv("TAVIK_PCI_BACKEND");
  EXPECT_NE(std::dynamic_pointer_cast<NoCardBackend>(CurrentBackend()), nullptr);
  SetCurrentBackend(nullptr);
}

}  // namespace
}  // namespace pci

namespace pci {
namespace {

TEST(MakeBackend, SharedOptionGivesCardsOfOneWindow) {
  const std::string setting = "simulated,engine=absent,shared=BackendTestCard" + std::to_string(getpid());
  auto first = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend(setting));
  auto second = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend(setting));
  auto alone = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated,engine=absent"));
  ASSERT_TRUE(first && second && alone);
  EXPECT_FALSE(first->Engine());
  first->Card()->Write32(0x40, 77);
  EXPECT_EQ(second->Card()->Read32(0x40), 77u);
  EXPECT_EQ(alone->Card()->Read32(0x40), 0u);
}

}  // namespace
}  // namespace pci
