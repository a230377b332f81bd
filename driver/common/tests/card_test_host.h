#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/access.h"
#include "driver/debug_log.h"
#include "card_records.h"
#include "fake_host.h"
#include "pci/simulated_backend.h"

namespace driver::testing {

// What a card access unit takes from its host, for tests: a clock that moves
// when read, drive C: with its temp folder, the debug log, a driver folder
// with its SYS folder and a simulated card behind its backend.
struct CardTestHost {
  CardTestHost() : log(drives.Map()) {
    drives.AddDrive('C');
    drives.WriteFile("C:\\temp\\keep", "");
    moduleFolder = (drives.Root() / "measdll").string() + "/";
    std::filesystem::create_directories(moduleFolder + "SYS");
  }

  AccessHost Host(std::vector<std::string> arguments) {
    return AccessHost{&clock, drives.Map(), std::move(arguments), moduleFolder, backend, &log};
  }

  // The calibration folder of that drive holds "Option.cal".
  void WithOptionCal(char letter = 'C') {
    drives.AddDrive(letter);
    drives.WriteFile(std::string(1, letter) + ":\\__VeskCalData__\\Option.cal", "x=1\n");
  }

  std::string LogText() { return ReadFile(drives.Host(DebugLog::kFile)); }

  FakeClock clock;
  TempDrives drives;
  DebugLog log;
  std::string moduleFolder;
  std::shared_ptr<pci::SimulatedCard> card = TestPatternCard();
  std::shared_ptr<pci::SimulatedBackend> backend = std::make_shared<pci::SimulatedBackend>(card);
};

}  // namespace driver::testing
