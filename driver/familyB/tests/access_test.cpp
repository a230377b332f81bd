#include "familyb/access.h"

#include <gtest/gtest.h>

#include "card_test_host.h"
#include "object_prefix.h"
#include "pci/card_layout.h"
#include "pci/simulated_backend.h"

namespace driver::familyb {
namespace {

class FamilyBAccessTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  FamilyBAccessTest() { testing::UseOwnObjectPrefix("access"); }

  std::unique_ptr<TAccess> Make(std::vector<std::string> arguments = {"prog"}) {
    return std::make_unique<TAccess>(Host(std::move(arguments)));
  }

  void WithProgram(const std::string& text) {
    std::ofstream(moduleFolder + "SYS/MZRLOAD.OUT", std::ios::binary) << text;
  }
};

TEST_F(FamilyBAccessTest, CardWindowOnlyWithOptionCalAndWithoutNoHardwareSwitch) {
  EXPECT_FALSE(Make()->HasCardWindow());
  WithOptionCal();
  EXPECT_FALSE(Make({"prog", "/i"})->HasCardWindow());
  EXPECT_EQ(backend->KitOpens(), 0u);
  // The program's own name is no switch.
  EXPECT_TRUE(Make({"/I"})->HasCardWindow());
}

TEST_F(FamilyBAccessTest, CreatorLoadsTheProgramAndKeepsTheDiagnosticWords) {
  WithOptionCal();
  // A data record of two bytes at 0x1000, one whose length field is wrong, a start record.
  WithProgram("%0E60041000ABCD\r\n%0F60041000ABCD\r\n%0B800510000\r\n");
  card->SetInfoRecord({0x0101, 0x3C5A, 0x5555, 0xAAAA, 0x0000, 0x0055, 0x00AA, 0xFFFE});
  auto creator = Make();
  ASSERT_TRUE(creator->CreatedState());
  EXPECT_EQ(creator->DriverFolder(), moduleFolder);
  EXPECT_EQ(card->SlaveWrites(), (std::vector<pci::SlaveWrite>{{0x1000, 0xAB}, {0x1001, 0xCD}}));
  EXPECT_EQ(card->Calls(), (std::vector<uint32_t>{0x10000}));
  EXPECT_EQ(creator->ReadDiagResult("version"), -2);
  EXPECT_EQ(creator->ReadDiagResult("RomSum"), 0x3C5A);
  EXPECT_EQ(creator->ReadDiagResult("Serial"), -1);
  EXPECT_EQ(creator->HardwareState(), -2);

  // A second opener attaches: no second load, the creator's words.
  card->ClearRecords();
  card->SetInfoRecord({});
  auto attacher = Make();
  EXPECT_FALSE(attacher->CreatedState());
  EXPECT_TRUE(card->Calls().empty());
  EXPECT_TRUE(card->SlaveWrites().empty());
  EXPECT_EQ(attacher->ReadDiagResult("VERSION"), -2);
}

TEST_F(FamilyBAccessTest, WithoutWindowDiagnosticsAreMinusOneAndNothingIsLoaded) {
  WithProgram("%0B800510000\r\n");
  auto access = Make();
  EXPECT_EQ(access->ReadDiagResult("Version"), -1);
  EXPECT_EQ(access->HardwareState(), 0);
  EXPECT_EQ(access->SlaveStatus(), 0);
  access->SlaveCopyToSdram(1, 2, 3);
  EXPECT_TRUE(card->Commands().empty());
}

TEST_F(FamilyBAccessTest, DriverFolderFallsBackToTheScriptFolderWithoutSys) {
  std::filesystem::remove_all(moduleFolder + "SYS");
  EXPECT_EQ(Make()->DriverFolder(), moduleFolder + "../../Python/Mzr400a/measdll/");
}

TEST_F(FamilyBAccessTest, SdramCopiesPutTheirWordsIntoTheMailbox) {
  WithOptionCal();
  auto access = Make();
  card->ClearRecords();
  access->SlaveCopyToSdram(12, 34, 0x00050006);
  EXPECT_EQ(card->Read16(pci::mailbox::Param(3)), 6);
  access->SlaveCopyFromSdram(7, 8);
  access->SlaveRtToSdram(9, 10);
  EXPECT_EQ(card->Commands(),
            (std::vector<pci::SlaveCommand>{{45, 12, 34, 5}, {46, 7, 8, 5}, {47, 9, 10, 5}}));
}

TEST_F(FamilyBAccessTest, CommandNotTakenWithinTenSecondsIsLoggedAndTheCallerGoesOn) {
  WithOptionCal();
  auto access = Make();
  card->SetDead(true);
  const uint32_t before = clock.Peek();
  access->SlaveCopyFromSdram(1, 2);
  EXPECT_GE(clock.Peek() - before, 10000u);
  EXPECT_LT(clock.Peek() - before, 12000u);
  EXPECT_NE(LogText().find("Slave processor took no command within 10 s"), std::string::npos);
}

TEST_F(FamilyBAccessTest, StatusWordAndTheHookAfterQueuedWrites) {
  WithOptionCal();
  auto access = Make();
  card->SetSlaveStatus(12);
  EXPECT_EQ(access->SlaveStatus(), 12);
  access->ClearSlaveStatus();
  EXPECT_EQ(card->Read32(pci::mailbox::kStatus), 0u);
  int firstWordReads = 0;
  card->SetRegister(0, {[&](uint32_t stored) {
                          ++firstWordReads;
                          return stored;
                        },
                        nullptr});
  access->Slave().SlaveIOWriteClear();
  access->Slave().SlaveIOWrite(0xA00000, 1);
  access->Slave().SlaveIOWriteFlush();
  EXPECT_EQ(firstWordReads, 1);
  EXPECT_EQ(card->SlaveWrites().back(), (pci::SlaveWrite{0xA00000, 1}));
}

}  // namespace
}  // namespace driver::familyb
