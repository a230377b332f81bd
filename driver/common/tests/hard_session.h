#pragma once

// The board model on a simulated card with its slave processor, with or
// without the persistence engine, and a stand-in clock: what the tests of THard
// and its Python probe share.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/hard.h"
#include "driver/lux.h"
#include "driver/setup_record.h"
#include "card_records.h"
#include "fake_host.h"
#include "pci/simulated_backend.h"

namespace driver::testing {

// An RF setup that every board part takes.
inline TSetupRecord RfSetup() {
  TSetupRecord r;
  r.initialised = 1;
  r.band = kBandRf1;
  r.centerFrequency = 1e9;
  r.dcCenterFrequency = 1000e6;
  r.span = 36e6;
  r.referenceLevel = 0;
  r.rfAtt = 10;
  r.bins = 801;
  r.changeCounter = 1;
  r.externalTriggerLevel = 1.4;
  return r;
}

struct HardSession {
  // withEngine: the card carries a persistence engine.
  // a40 and info: the digital IF board's and the information values' models.
  explicit HardSession(bool withEngine = false, const A40Model& a40 = TwoClockA40(),
                       const InstrumentInfoModel& info = FamilyAInfo(), bool a100 = true) {
    if (withEngine) backend = std::make_shared<pci::SimulatedBackend>(card, 0, pci::SimulatedEngine::Attach(*card, {}));
    drives.AddDrive('C');
    drives.WriteFile("C:\\__VeskCalData__\\Option.cal", "x=1\n");
    std::filesystem::create_directories(drives.Root() / "C" / "measdll" / "SYS");
    access = std::make_unique<TAccess>(
        AccessHost{&clock, drives.Map(), {"test"}, (drives.Root() / "C" / "measdll").string() + "/", backend, nullptr});
    lux = std::make_unique<TLux>(*access, clock);
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), "", access->HardwareState(), nullptr, 0});
    hard = std::make_unique<THard>(HardHost{*access, *lux, *cal, records, clock, a40, info, a100, cal.get()});
    hard->InitBoards();
    card->ClearRecords();
  }

  std::vector<uint32_t> Serial(uint16_t select) const { return SerialWords(*card, select); }
  std::vector<uint16_t> WritesTo(uint32_t address) const { return testing::WritesTo(*card, address); }

  std::string Get(const std::string& name) {
    std::string value = "(unset)";
    hard->GetHWValue(name, value);
    return value;
  }

  FakeClock clock;
  TempDrives drives;
  std::shared_ptr<pci::SimulatedCard> card = TestPatternCard();
  std::shared_ptr<pci::SimulatedBackend> backend = std::make_shared<pci::SimulatedBackend>(card);
  std::unique_ptr<TAccess> access;
  std::unique_ptr<TLux> lux;
  std::unique_ptr<TCal> cal;
  SetupRecords records;
  std::unique_ptr<THard> hard;
};

}  // namespace driver::testing
