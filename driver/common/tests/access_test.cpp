/*
 * Tests TAccess against a simulated card, simulated drives and a fake clock, so that discovery,
 * booting, mailbox commands and timeouts run without hardware. A test builds its access object
 * with Make or Booted, drives it, and then compares the commands, window writes and slave writes
 * the card recorded. Faults, a dead slave and register values are set on the backend or card
 * beforehand. The last test covers Deadline alone at the wrap of the clock.
 */
#include "driver/access.h"

#include <gtest/gtest.h>

#include "card_test_host.h"
#include "pci/card_layout.h"
#include "pci/simulated_backend.h"

namespace driver {
namespace {

using testing::FakeClock;
using testing::TempDrives;

// The card, backend, drives, log and clock come from CardTestHost and outlive the access objects
// made here, so a test can inspect them after an access object is gone.
class AccessTest : public ::testing::Test, protected testing::CardTestHost {
 protected:
  // The first argument stands for the program name, so the default has no switches.
  std::unique_ptr<TAccess> Make(std::vector<std::string> arguments = {"prog"}) {
    return std::make_unique<TAccess>(Host(std::move(arguments)));
  }

  // Gives an access object with a running slave and empty records. Without ClearRecords the ping
  // and other boot traffic would shift the command indexes that the tests check.
  std::unique_ptr<TAccess> Booted() {
    WithOptionCal();
    auto access = Make();
    access->BootSlave(true);
    card->ClearRecords();
    return access;
  }
};

TEST_F(AccessTest, NoHardwareSwitchOpensNoCard) {
  WithOptionCal();
  for (const char* sw : {"/I", "/i"}) {
    // The switch stands behind another argument, so the search must go past the first one.
    auto access = Make({"prog", "/x", sw});
    access->BootSlave(true);
    EXPECT_FALSE(access->HasCardWindow());
    EXPECT_EQ(backend->KitOpens(), 0u);
    // Without a card each query gives its own fallback: -1 for diagnostics, 0 for reads and state,
    // and -500 for the temperature.
    EXPECT_EQ(access->ReadDiagResult("Version"), -1);
    EXPECT_EQ(access->SlaveRead16(0xFE0000), 0);
    EXPECT_EQ(access->ReadTemperature(), -500);
    EXPECT_EQ(access->HardwareState(), 0);
    EXPECT_TRUE(card->Writes().empty());
  }
  // The program name itself is not a switch.
  EXPECT_TRUE(Make({"/I"})->HasCardWindow());
}

TEST_F(AccessTest, CardIsOpenedOnlyWithOptionCalOnAFixedDrive) {
  drives.AddDrive('D');
  // The folder alone is not enough: it holds a file, but not Option.cal.
  drives.WriteFile("D:\\__VeskCalData__\\other.cal", "");
  EXPECT_FALSE(Make()->HasCardWindow());
  EXPECT_EQ(backend->KitOpens(), 0u);

  // A removable drive holding the folder is passed over.
  drives.AddDrive('E', true);
  drives.WriteFile("E:\\__VeskCalData__\\Option.cal", "");
  EXPECT_FALSE(Make()->HasCardWindow());

  // The folder on D: only (C: has none) is found.
  drives.WriteFile("D:\\__VeskCalData__\\Option.cal", "");
  EXPECT_TRUE(Make()->HasCardWindow());
}

// Each case switches on named faults and checks what the direct path does after the kit path has
// failed. The error of the kit path stays readable even when the direct path then finds a window.
TEST_F(AccessTest, DiscoveryFailuresLeaveTheirReasonAndFallBackToDirectAccess) {
  WithOptionCal();
  struct Case {
    const char* faults;
    bool window;
    const char* cardError;
    std::vector<std::string> logged;  // lines the direct path wrote
  };
  // The direct path logs these lines once it has read the configuration, so they are missing when
  // creation or configuration fails.
  const std::string versionLines[] = {"WinRT Driver Version 4.05", "Port Range 0: 0xD000 - 0xD07F",
                                      "Memory Range 1: 0xE0000000 - 0xE0FFFFFF"};
  const std::vector<std::string> direct(std::begin(versionLines), std::end(versionLines));
  const Case cases[] = {
      {"", true, "", {}},
      {"kit-open", true, "Failed opening WinDriver device", direct},
      {"kit-version", true, "Incorrect WinDriver version", direct},
      {"scan-status", true, "WD_PciScanCards failed with status ($20000002) - Invalid parameter", direct},
      {"no-card", true, "Could not find PCI card", direct},
      {"card-info", true, "WD_pciGetCardInfo failed with status ($20000005) - Card not found", direct},
      {"register", true, "Failed locking device. Status ($2000000f) - Resource overlap", direct},
      {"no-items", true, "Card does not have all items expected for MZR400", direct},
      {"no-window-item", true, "", direct},
      {"no-card,direct-create", false, "Could not find PCI card", {"Create failed error code 2."}},
      {"no-card,direct-config", false, "Could not find PCI card", {"WinRTGetFullConfiguration failed error code 2."}},
      {"no-card,direct-map", false, "Could not find PCI card",
       {versionLines[0], versionLines[1], versionLines[2], "Unable to obtain pointer to memory. Error: 2",
        "Is Memory Address & Count setup in Registry?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    uint32_t faults = 0;
    const std::string text = c.faults;
    // Combines the comma-separated fault names into one mask. The empty text is excluded because
    // start <= size would hold for it and look up an empty name. For "no-card,direct-map" the
    // first pass ends at index 7 and the second starts at 8.
    for (size_t start = 0; !text.empty() && start <= text.size();) {
      const size_t comma = std::min(text.find(',', start), text.size());
      faults |= pci::FaultByName(text.substr(start, comma - start));
      start = comma + 1;
    }
    backend->SetFaults(faults);
    // Each case starts from a log with one known line, so lines of an earlier case can't satisfy
    // it.
    log.Reset("start");
    {
      auto access = Make();
      EXPECT_EQ(access->HasCardWindow(), c.window);
      EXPECT_EQ(access->CardError(), c.cardError);
      std::string expectedLog = "start\r\n";
      for (const std::string& line : c.logged) expectedLog += line + "\r\n";
      // A window from the direct path adds one more line (its address).
      const size_t extraLines = c.window && !c.logged.empty() ? 1 : 0;
      // Only the known beginning is compared as text, since the extra line holds an address. The
      // line count then shows that nothing else was logged: for "kit-open" it is 1 + 3 + 1 = 5.
      const std::string logText = LogText();
      EXPECT_EQ(logText.substr(0, expectedLog.size()), expectedLog);
      EXPECT_EQ(std::count(logText.begin(), logText.end(), '\n'), 1 + c.logged.size() + extraLines);
    }
    // Destruction gives everything back.
    EXPECT_FALSE(backend->KitOpen());
    EXPECT_FALSE(backend->Registered());
    EXPECT_FALSE(backend->DirectDeviceHeld());
  }
}

// The item keeps its place in the list but is registered with no type and size 0, so the indexes
// of the other items still match the offered ones.
TEST_F(AccessTest, TheLargeMemoryItemIsNotRegistered) {
  WithOptionCal();
  auto access = Make();
  ASSERT_TRUE(access->HasCardWindow());
  const auto registered = backend->RegisteredItems();
  const auto offered = pci::SimulatedBackend::CardResources();
  ASSERT_EQ(registered.size(), offered.size());
  for (size_t i = 0; i < offered.size(); ++i) {
    if (offered[i].size == 0x10000000) {
      EXPECT_EQ(registered[i].type, pci::kItemNone);
      EXPECT_EQ(registered[i].size, 0u);
    } else {
      EXPECT_EQ(registered[i].size, offered[i].size);
    }
  }
  CardLibrary cards(*backend);
  // Index 1 lies beyond the cards the simulated backend offers, so the open fails with a null
  // pointer and leaves its reason in LastError.
  std::unique_ptr<PciCard> second = cards.CardOpen(pci::kCardVendor, pci::kCardDevice, 1);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(cards.LastError(), "Card is out of range of available cards");
}

TEST_F(AccessTest, BootLoadsTheProgramAndReadsTheInfoRecord) {
  // Data record: 4 bytes at 0x1000; start record at 0x1000; a record with a
  // wrong length field and some text lines between them are skipped.
  std::ofstream(moduleFolder + "SYS/TRILOAD.OUT") << "; comment\r\n"
                                                  << "%1260041000A1B2C3D4\r\n"
                                                  << "%1360041000A1B2C3D4\r\n"
                                                  << "%0A80041000\n";
  // The first word is read back as the ROM version and the last as the hardware state. 0xFFF0 must
  // come back as -16, which shows that the words are read as signed.
  card->SetInfoRecord({0x101, 0x2222, 3, 4, 5, 6, 0xFFF0, 0x8002});
  WithOptionCal();
  auto access = Make();
  EXPECT_EQ(access->ReadDiagResult("Version"), -1);  // not active yet
  access->BootSlave(true);
  EXPECT_TRUE(access->HasActiveWindow());
  // The data record has length 0x12 = 18, type 6 and 4 address digits, so its four bytes go to
  // 0x1000 through 0x1003.
  const std::vector<pci::SlaveWrite> expected = {{0x1000, 0xA1}, {0x1001, 0xB2}, {0x1002, 0xC3}, {0x1003, 0xD4}};
  EXPECT_EQ(card->SlaveWrites(), expected);
  EXPECT_EQ(card->Calls(), std::vector<uint32_t>{0x1000});
  EXPECT_EQ(card->Commands().front().code, 255);  // the ping comes first
  EXPECT_EQ(access->ReadDiagResult("romversion"), 0x101);
  EXPECT_EQ(access->ReadDiagResult("RAMWRAA"), -16);
  EXPECT_EQ(access->ReadDiagResult("Serial"), -1);
  EXPECT_EQ(access->HardwareState(), static_cast<int16_t>(0x8002));
  EXPECT_TRUE(access->GetErrorText().empty());
}

// The third record has a correct length but "ZZ" as data. The two records before it have already
// reached the slave, and the one for 0x3000 is not sent although it is valid.
TEST_F(AccessTest, ProgramLoadStopsAtAnInvalidDigit) {
  std::ofstream(moduleFolder + "SYS/TRILOAD.OUT") << "%0C6004100011\n%0C6004200022\n%0C60042000ZZ\n%0C6004300033\n";
  WithOptionCal();
  auto access = Make();
  access->BootSlave(true);
  const std::vector<pci::SlaveWrite> expected = {{0x1000, 0x11}, {0x2000, 0x22}};
  EXPECT_EQ(card->SlaveWrites(), expected);
}

TEST_F(AccessTest, DriverFolderWithoutSysFallsBackBelowTheScriptFolder) {
  // Removing SYS from the module folder forces the search on to the fallback path.
  std::filesystem::remove_all(moduleFolder + "SYS");
  const std::string fallback = moduleFolder + "../../Python/Mzr400a/measdll/";
  std::filesystem::create_directories(fallback + "SYS");
  // A start record of type 8 with address 0x0042. The call to 0x42 shows that the program really
  // was loaded from the fallback folder.
  std::ofstream(fallback + "SYS/TRILOAD.OUT") << "%0A80040042\n";
  WithOptionCal();
  auto access = Make();
  EXPECT_EQ(access->DriverFolder(), fallback);
  access->BootSlave(true);
  EXPECT_EQ(card->Calls(), std::vector<uint32_t>{0x42});
}

TEST_F(AccessTest, DeadSlaveFailsThePingWithinItsBound) {
  card->SetDead(true);
  WithOptionCal();
  auto access = Make();
  const uint32_t start = clock.Peek();
  access->BootSlave(true);
  const uint32_t elapsed = clock.Peek() - start;
  // Time is counted in whole seconds and must exceed 3, which first happens at 4000 ms. The 100 ms
  // above that leave room for the steps of the fake clock.
  EXPECT_GE(elapsed, 4000u);  // more than 3 whole seconds
  EXPECT_LT(elapsed, 4100u);
  EXPECT_FALSE(access->HasActiveWindow());
  // A failed ping makes the window inactive but does not give it back, so a later boot can try
  // again.
  EXPECT_TRUE(access->HasCardWindow());
  EXPECT_EQ(access->GetErrorText(), "No response from A40/A42 board");
  EXPECT_EQ(access->ErrorLevel(), 0);
  // No start record was run, because the program is not loaded after a failed ping.
  EXPECT_TRUE(card->Calls().empty());
}

TEST_F(AccessTest, MailboxTimeoutTurnsHardwareAccessOff) {
  auto access = Booted();
  // The slave dies only after a good boot, so the timeout comes from an ordinary command and not
  // from the ping.
  card->SetDead(true);
  const uint32_t start = clock.Peek();
  EXPECT_EQ(access->SlaveRead16(0xFE0000), 0);
  const uint32_t elapsed = clock.Peek() - start;
  EXPECT_GE(elapsed, 11000u);  // more than 10 whole seconds
  EXPECT_LT(elapsed, 11100u);
  EXPECT_EQ(access->GetErrorText(), "No response from A40/A42 board");
  EXPECT_FALSE(access->HasActiveWindow());
  // With the window inactive, later queries give their fallback values.
  EXPECT_EQ(access->HardwareState(), 0);
  EXPECT_EQ(access->ReadTemperature(), -500);
  // Booting again with the slave back restores access.
  card->SetDead(false);
  access->BootSlave(true);
  EXPECT_TRUE(access->HasActiveWindow());
}

TEST_F(AccessTest, IoQueueSendsFortyTwoEntriesPerCommand) {
  auto access = Booted();
  access->SlaveIOWriteClear();
  // The first 42 writes fill entries 0 to 41. The 43rd finds the count at 42 and sends the queue
  // before it stores its own entry.
  for (int i = 0; i < 43; ++i) access->SlaveIOWrite(0x00A00000 + i, static_cast<int16_t>(i));
  auto commands = card->Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, 11);
  EXPECT_EQ(commands[0].p0, 42);
  EXPECT_EQ(card->SlaveWrites().size(), 42u);
  // The last entry sent is number 41, at 0xA00000 + 0x29.
  EXPECT_EQ(card->SlaveWrites().back(), (pci::SlaveWrite{0xA00029, 41}));
  // The 43rd write is entry 0 of the new queue.
  EXPECT_EQ(card->Read16(pci::mailbox::Param(0)), 1);
  // The value is the third word of an entry, 8 bytes from its start, behind the two address
  // halves.
  EXPECT_EQ(card->Read16(pci::mailbox::IoEntry(0) + 8), 42);
  access->SlaveIOWriteFlush();
  EXPECT_EQ(card->SlaveWrites().back(), (pci::SlaveWrite{0xA0002A, 42}));
  EXPECT_EQ(card->Read16(pci::mailbox::Param(0)), 0);
  // An empty queue still sends the command.
  access->SlaveIOWriteFlush();
  commands = card->Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].code, 11);
  EXPECT_EQ(commands[2].p0, 0);
}

TEST_F(AccessTest, BlockQueueSendsOneHundredTwentyFiveValuesPerCommand) {
  auto access = Booted();
  access->BlockWriteClear();
  access->BlockWriteFlush();
  EXPECT_TRUE(card->Commands().empty());  // an empty block sends nothing
  // The values are one higher than the address offsets, so a mix-up of the two would show in the
  // slave writes.
  for (int i = 0; i < 126; ++i) access->BlockWrite(0x20000 + i, static_cast<int16_t>(i + 1));
  ASSERT_EQ(card->Commands().size(), 1u);
  // Parameter 0 holds the count of 125, and parameters 1 and 2 hold the address 0x20000 as 0x0002
  // and 0x0000.
  EXPECT_EQ(card->Commands()[0], (pci::SlaveCommand{31, 125, 0x0002, 0x0000}));
  EXPECT_EQ(card->SlaveWrites().size(), 125u);
  // The block carries a single address and the slave counts up from it: value 125 lands at 0x20000
  // + 124 = 0x2007C.
  EXPECT_EQ(card->SlaveWrites().back(), (pci::SlaveWrite{0x2007C, 125}));
  access->BlockWriteFlush();
  // The 126th value started a block of its own at its own address.
  EXPECT_EQ(card->Commands()[1], (pci::SlaveCommand{31, 1, 0x0002, 0x007D}));
  EXPECT_EQ(card->SlaveWrites().back(), (pci::SlaveWrite{0x2007D, 126}));
}

// Pins down the mailbox layout of each command. An address starts at parameter 0 except for the
// serial command, where the selector comes first and the data follows in parameters 1 and 2.
TEST_F(AccessTest, CommandsPutTheirParametersWhereTheSlaveReadsThem) {
  auto access = Booted();
  access->SlaveWrite16(0x00FF1234, -2);
  access->SlaveSendSerial(4, 0x12345678);
  access->SlaveCall(0x00ABCDEF);
  access->SlaveSendVRES(7, 9);
  access->SlaveSendLCD(-1, 3);
  const auto commands = card->Commands();
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0], (pci::SlaveCommand{1, 0x00FF, 0x1234, 0xFFFE}));
  EXPECT_EQ(commands[1], (pci::SlaveCommand{19, 4, 0x1234, 0x5678}));
  EXPECT_EQ(commands[2].code, 32);
  EXPECT_EQ(commands[2].p0, 0x00AB);
  EXPECT_EQ(commands[2].p1, 0xCDEF);
  // This command and the LCD one leave parameter 0 alone and use parameters 1 and 2, so p0 is not
  // checked for them.
  EXPECT_EQ(commands[3].code, 44);
  EXPECT_EQ(commands[3].p1, 7);
  EXPECT_EQ(commands[3].p2, 9);
  EXPECT_EQ(commands[4].code, 48);
  EXPECT_EQ(commands[4].p1, 0xFFFF);
  // Reads back the word written by the first command, with -2 seen as unsigned 0xFFFE.
  EXPECT_EQ(access->SlaveRead16(0x00FF1234), 0xFFFE);
  // Parameters are 16-bit stores: the upper halves are never written.
  for (const pci::WindowWrite& w : card->Writes())
    EXPECT_TRUE(w.offset == pci::mailbox::kCommand || w.width == 16) << std::hex << w.offset;
}

// The expected values follow from 235 - 400 * count / reference. Equal readings of 65535 give 235
// - 400 = -165, and a reference of 0 must give -500 instead of a division by zero.
TEST_F(AccessTest, TemperatureFromCountAndReference) {
  auto access = Booted();
  struct Case {
    uint16_t count, reference;
    double degrees;
  };
  for (const Case& c : {Case{100, 400, 135}, Case{0, 400, 235}, Case{500, 0, -500}, Case{65535, 65535, -165}}) {
    card->SetTemperature(c.count, c.reference);
    EXPECT_DOUBLE_EQ(access->ReadTemperature(), c.degrees) << c.count << "/" << c.reference;
  }
}

// A lower level is more severe. A message replaces the kept one only if its level is strictly
// lower, so "b" at the same level and "d" at level 4 are dropped, while "c" at level 1 takes over.
TEST_F(AccessTest, ErrorsAndWarningsKeepTheMostSevere) {
  auto access = Booted();
  access->SetError(3, "a");
  // An error of level 3 is enough to turn the window inactive.
  EXPECT_FALSE(access->HasActiveWindow());
  access->SetError(3, "b");
  EXPECT_EQ(access->GetErrorText(), "a");
  access->SetError(4, "d");
  EXPECT_EQ(access->GetErrorText(), "a");
  access->SetError(1, "c");
  EXPECT_EQ(access->GetErrorText(), "c");

  uint8_t level = 0;
  EXPECT_FALSE(access->TakeWarning(level));
  // Level 5 stands for no warning.
  EXPECT_EQ(level, 5);
  access->SetWarning(2, "w");
  access->SetWarning(3, "x");
  EXPECT_TRUE(access->TakeWarning(level));
  EXPECT_EQ(level, 2);
  // Taking a warning resets its level but not its text, which is why "w" can still be read below.
  EXPECT_FALSE(access->TakeWarning(level));
  EXPECT_EQ(level, 5);
  EXPECT_EQ(access->GetWarningText(), "w");
}

// Of 0xC009, bits 0 and 3 give 0x0009 and the mode is 0xC000. Mode -1 keeps that mode, so adding
// 0x0100 gives 0xC109.
TEST_F(AccessTest, SdramControlKeepsBitsZeroAndThreeAndTheMode) {
  auto access = Booted();
  card->SetSlaveWord(0xFF0000, 0xC009);
  access->SetSdramControl(-1, 0x0100);
  EXPECT_EQ(card->SlaveWord(0xFF0000), 0xC109);
  access->SetSdramControl(static_cast<int16_t>(0x8000), 0);
  // A given mode replaces the old one, and 0x0100 from the call before is gone because it is not
  // among the kept bits.
  EXPECT_EQ(card->SlaveWord(0xFF0000), 0x8009);
}

// Checks the order of the register writes as well as their values. The end register gets start +
// count - 1: 10 + 4 - 1 = 13 for the first case and 5 + 3 - 1 = 7 for the third.
TEST_F(AccessTest, TransfersRunTheirRegisterSequences) {
  auto access = Booted();
  struct Case {
    std::function<void()> run;
    std::vector<pci::SlaveWrite> writes;
  };
  const Case cases[] = {
      {[&] { access->SlaveCopyToSdram(4, 10); },
       {{0xF80000, 10}, {0xF70000, 13}, {0xFF0000, 0x8800}, {0xFF0000, 0x8000}, {0xFF0000, 0x9000}, {0xFF0000, 0x8000}}},
      {[&] { access->SlaveCopyFromSdram(2, 0); },
       {{0xF80000, 0}, {0xF70000, 1}, {0xFF0000, 0xC800}, {0xFF0000, 0xC000}, {0xFF0000, 0xD000}, {0xFF0000, 0xC000}}},
      {[&] { access->SlaveRtToSdram(3, 5); }, {{0xF80000, 5}, {0xF70000, 7}, {0xFF0000, 0x0100}, {0xFF0000, 0x0000}}},
      {[&] { access->ResetSdram(); }, {{0xFF0000, 0xEA44}, {0xFF0000, 0xE400}, {0xFF0000, 0xE000}}},
  };
  for (const Case& c : cases) {
    // The control register keeps some of its bits from call to call, so it is zeroed before each
    // case. The records are cleared after that.
    card->SetSlaveWord(0xFF0000, 0);
    card->ClearRecords();
    c.run();
    EXPECT_EQ(card->SlaveWrites(), c.writes);
  }
}

// The status word is set so that none of the three waits can succeed, which leaves their time
// limits as the only way out.
TEST_F(AccessTest, WaitsEndAtTheirBounds) {
  auto access = Booted();
  card->SetSlaveWord(0xFE0000, 0x1000);  // busy, never ready
  card->SetSlaveWord(0xFD0000, 0);
  struct Case {
    const char* name;
    std::function<void()> run;
    uint32_t atLeast;
  };
  // Starts as true so that the false checked below must come from the call.
  bool done = true;
  const Case cases[] = {
      {"transfer", [&] { done = access->WaitTransferDone(2); }, 2011},
      {"ready", [&] { access->WaitSdramReady(); }, 11000},
      {"start flag", [&] { access->WaitStartFlag(0x4000); }, 21000},
  };
  for (const Case& c : cases) {
    const uint32_t start = clock.Peek();
    c.run();
    const uint32_t elapsed = clock.Peek() - start;
    EXPECT_GE(elapsed, c.atLeast) << c.name;
    EXPECT_LT(elapsed, c.atLeast + 50) << c.name;
  }
  EXPECT_FALSE(done);
  // Running out of time here is not a mailbox timeout, so access stays on.
  EXPECT_TRUE(access->HasActiveWindow());  // the slave answered every read
  card->SetSlaveWord(0xFE0000, 0x4000);
  // With 0x4000 set and the busy bit 0x1000 clear, the first look succeeds even with a limit of 0
  // seconds.
  EXPECT_TRUE(access->WaitTransferDone(0));
  access->CloseWindow();
  // Without a window the wait reports done at once instead of using up its time.
  EXPECT_TRUE(access->WaitTransferDone(0));
}

// The result is 6 only if a transfer was marked pending and the busy bit is clear. 0x5000 has both
// the ready bit 0x4000 and the busy bit 0x1000, so the transfer still counts as running.
TEST_F(AccessTest, PendingTransferFinishesOnlyWhenNotBusy) {
  auto access = Booted();
  EXPECT_EQ(access->FinishPendingTransfer(), 0);
  access->SetPendingTransfer();
  card->SetSlaveWord(0xFE0000, 0x5000);
  EXPECT_EQ(access->FinishPendingTransfer(), 0);
  card->SetSlaveWord(0xFE0000, 0x4000);
  EXPECT_EQ(access->FinishPendingTransfer(), 6);
  EXPECT_EQ(access->FinishPendingTransfer(), 6);  // the flag stays
  access->ClearPendingTransfer();
  EXPECT_EQ(access->FinishPendingTransfer(), 0);
}

TEST_F(AccessTest, RegistersNeedTheirWindow) {
  WithOptionCal();
  auto access = Make();
  // Inactive: only the KB registers reach the card.
  access->PciWrite32(3, 7);
  access->KBWriteRegister(0x1003, 0x55);
  // The address 0x1003 is rounded down to a multiple of 4, and the value is stored as 32 bits.
  EXPECT_EQ(card->Writes(), (std::vector<pci::WindowWrite>{{0x1000, 0x55, 32}}));
  EXPECT_EQ(access->KBReadRegister(0x1000), 0x55);
  // Index 0x400 is byte offset 0x1000, which holds 0x55 at this point, so the 0 shows that the
  // inactive window is not read.
  EXPECT_EQ(access->PciRead32(0x400), 0);

  access->BootSlave(true);
  card->ClearRecords();
  access->PciWrite16(3, -1);
  access->PciWrite32(4, -2);
  access->PciWrite32(-1, 9);
  access->PciWrite32(0x400000, 9);  // beyond the window
  // These registers are numbered by words, so index 3 is byte offset 12. The 16-bit -1 is stored
  // as 0xFFFF without sign extension, and the two indexes outside the window leave no write at
  // all.
  EXPECT_EQ(card->Writes(), (std::vector<pci::WindowWrite>{{12, 0xFFFF, 32}, {16, 0xFFFFFFFE, 32}}));
  // Reads the low half of the 0xFFFFFFFE written at index 4.
  EXPECT_EQ(access->PciRead16(4), 0xFFFE);
  EXPECT_EQ(access->PciRead32(4), -2);
}

TEST_F(AccessTest, CopiesReadWordsSwappedOrFromOneFifoWord) {
  auto access = Booted();
  // Puts 0x11110000, 0x22220001 and so on at 0x100, so each word differs and its two halves differ
  // too.
  for (uint32_t i = 0; i < 4; ++i) card->Write32(0x100 + 4 * i, 0x11110000u * (i + 1) + i);
  std::vector<uint32_t> dest(6, 0xDEAD);
  access->CopyWords(0x103, 9, 4, dest);  // offsets round down, 2 words
  // Offset 0x103 becomes 0x100, 9 bytes become 8, and destination byte 4 is element 1. The other
  // elements must keep their old value.
  EXPECT_EQ(dest, (std::vector<uint32_t>{0xDEAD, 0x11110000, 0x22220001, 0xDEAD, 0xDEAD, 0xDEAD}));
  access->CopyWordsSwapped(0x100, 8, 16, dest);
  // The halves change places, and destination byte 16 is element 4.
  EXPECT_EQ(dest[4], 0x00001111u);
  EXPECT_EQ(dest[5], 0x00012222u);
  access->KBReadFifo(0x104, 12, 0, dest);
  // A FIFO read takes each word from the same offset, so plain memory gives the same value every
  // time.
  EXPECT_EQ(dest[0], 0x22220001u);
  EXPECT_EQ(dest[2], 0x22220001u);
  // A FIFO register gives its next word at every read.
  uint32_t next = 0;
  card->SetRegister(0x4024, {[&](uint32_t) { return ++next; }, nullptr});
  access->KBReadFifo(0x4024, 12, 4, dest);
  EXPECT_EQ(std::vector<uint32_t>(dest.begin() + 1, dest.begin() + 4), (std::vector<uint32_t>{1, 2, 3}));
  // Words before the window's start read 0.
  card->Write32(0, 0xABCD);
  std::vector<uint32_t> edge(3, 0xDEAD);
  access->CopyWords(-8, 12, 0, edge);
  // The 12 bytes from -8 cover offsets -8, -4 and 0, and only the last lies in the window.
  EXPECT_EQ(edge, (std::vector<uint32_t>{0, 0, 0xABCD}));
  // A copy that does not fit the destination does nothing.
  std::vector<uint32_t> small(2, 7);
  // 12 bytes need three elements and the destination has two. The copy is dropped as a whole, not
  // cut short, and so is the next one with its negative destination offset.
  access->CopyWords(0x100, 12, 0, small);
  access->CopyWords(0x100, 4, -4, small);
  EXPECT_EQ(small, (std::vector<uint32_t>{7, 7}));
}

TEST_F(AccessTest, PanelRequestWaitsForTheThreadWithinItsTimeout) {
  auto access = Make();
  EXPECT_FALSE(access->ReadPanelIdentity(100));  // no front panel
  auto panel = std::make_shared<PanelLink>();
  access->AttachPanel(panel);
  int sleeps = 0;
  // Plays the part of the panel thread, which answers by setting the request back to 0. This
  // happens at the fifth sleep, well within the timeout.
  clock.onSleep = [&] {
    if (++sleeps == 5) panel->request = 0;
  };
  EXPECT_TRUE(access->WritePanelProduct("KTV5210A,x", 100));
  EXPECT_EQ(panel->productToWrite, "KTV5210A,x");
  EXPECT_EQ(panel->product, "");  // the identity changes only when read back
  // With the hook removed nobody answers the next request, so it must run into its timeout.
  clock.onSleep = nullptr;
  const uint32_t start = clock.Peek();
  EXPECT_FALSE(access->WritePanelSerial("123", 50));
  EXPECT_GT(clock.Peek() - start, 50u);
  EXPECT_EQ(panel->request, 2);  // stays set for the thread
}

TEST(Deadline, ClockWrapRestartsTheWait) {
  // The clock moves on by 10 ms at every reading, so 500 ms would take about 50 readings without a
  // wrap.
  FakeClock clock(0xFFFFFF00u, 10);
  Deadline deadline(clock, 500);
  int reads = 0;
  while (!deadline.Expired()) ++reads;
  // Starts at 0xFFFFFF0A; the 25th reading wraps and the wait measures from
  // there, so it lasts about 25 + 50 readings instead of 50.
  EXPECT_GT(reads, 70);
  EXPECT_LT(reads, 80);
}

}  // namespace
}  // namespace driver
