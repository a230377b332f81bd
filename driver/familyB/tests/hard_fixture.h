#pragma once

// A family-B board model on the simulated card with empty coefficient
// tables, its calibration record and the live and hardware setups.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card_records.h"
#include "card_test_host.h"
#include "familyb/board_variant.h"
#include "familyb/hard.h"
#include "familyb/hard_a20a30.h"
#include "object_prefix.h"
#include "pci/simulated_backend.h"

namespace driver::familyb {

// The newer board set's variant with quiet host hooks.
inline FamilyBBoardVariant NewBoardLike() {
  auto values = std::make_shared<NewBoardRfValues>();
  values->ytfPullBackWait = 100;
  return NewBoardVariant({values, [](uint8_t) {}, nullptr, [] { return uint16_t{0}; }});
}

// A setup in band RF1 at 100.4 MHz, reference level 0 dBm, 10 dB RF attenuation.
inline TSetupRecord RfSetup() {
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.DCCenterFrequency = 100.4e6;
  s.ReferenceLevel = 0;
  s.RFAtt = 10;
  s.BBSpan = 1e6;
  return s;
}

class FamilyBHardTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  FamilyBHardTest() {
    testing::UseOwnObjectPrefix("hard");
    WithOptionCal();
    for (const char* name : kTableNames) WriteSys(std::string(name) + ".TXT", "; none\r\n");
    // Each span table names itself in the data of a selector 177 entry.
    WriteSys("Spn1M.TXT", "; 1 MHz\r\n00B10001\r\n00A70005\r\n00F50002\r\n");  // 167 is skipped
    WriteSys("Spn100.TXT", "00B30100\n");
    WriteSys("bh4tbl.txt", "; window\n3FF:12345;x\n400:1\n# x\n 2 : 0001F \n5:zz\n");
    access = std::make_unique<TAccess>(Host({"prog"}));
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460Cal);
    current = std::make_unique<TSetupRecord>();
    hardware = std::make_unique<TSetupRecord>();
    hard = MakeHard();
  }

  std::unique_ptr<THard> MakeHard(FamilyBBoardVariant variant = {}, const BoardSet* boards = &kMzr460Boards) {
    return std::make_unique<THard>(
        HardHost{*access, *cal, *current, *hardware, &log, &clock, std::move(variant), boards});
  }
  void WriteSys(const std::string& name, const std::string& text) {
    std::ofstream(moduleFolder + "SYS/" + name, std::ios::binary) << text;
  }

  static constexpr const char* kTableNames[] = {
    "Spn10M", "Spn5M", "Spn2M", "Spn1M", "Spn500k", "Spn200k", "Spn100k", "Spn50k", "Spn20k", "Spn10k", "Spn5k", "Spn2k",
    "Spn1k", "Spn500", "Spn200", "Spn100", "Zom4x", "Zom8x", "Zom20x", "Zom40x", "Zom80x", "Zom200x", "Zom400x"};

  TA20A30Boards& Boards() { return static_cast<TA20A30Boards&>(hard->DigitalSide()); }
  std::vector<uint32_t> Serial(uint16_t select) const { return testing::SerialWords(*card, select); }
  // (argument 1, argument 2) of each mailbox command with the code.
  std::vector<std::pair<uint16_t, uint16_t>> Sent(uint16_t code) const {
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    for (const pci::SlaveCommand& c : card->Commands())
      if (c.code == code) sent.push_back({c.p1, c.p2});
    return sent;
  }
  std::vector<uint16_t> WritesTo(uint32_t address) const { return testing::WritesTo(*card, address); }
  std::string Get(const std::string& name) {
    std::string value = "(unset)";
    hard->GetHWValue(name, value);
    return value;
  }

  std::unique_ptr<TAccess> access;
  std::unique_ptr<TCal> cal;
  std::unique_ptr<TSetupRecord> current, hardware;
  std::unique_ptr<THard> hard;
};

}  // namespace driver::familyb
