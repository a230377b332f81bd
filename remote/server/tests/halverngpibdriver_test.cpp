// The board driver when the GPIB library or one of its functions cannot be
// bound: every call reports ERR with EDVR and the device does not open.
#include <gtest/gtest.h>

#include <memory>

#include "halverngpibdriver.h"
#include "statushand.h"

namespace gpib {
namespace {

TEST(GpibLibraryTest, MissingLibraryReportsErrWithEdvr) {
  GpibLibrary library("NoSuchGpibLibrary.dll");
  EXPECT_EQ(library.ibfind("GPIB0"), ERR);
  EXPECT_EQ(library.ThreadIbsta(), ERR);
  EXPECT_EQ(library.ThreadIberr(), EDVR);
  EXPECT_EQ(library.ThreadIbcntl(), 0);
  EXPECT_EQ(library.ibrsv(0, 0x10) & ERR, ERR);
}

TEST(HalvernGpibDriverTest, DeviceDoesNotOpenWithoutLibraryAndLoopsEndOnStop) {
  auto stop = win::NamedEvent::Create("", true, false);
  vond::StatusHandler status;
  HalvernGpibDriver driver(0, stop.get(), &status, nullptr,
                           std::make_shared<GpibLibrary>("NoSuchGpibLibrary.dll"));
  EXPECT_FALSE(driver.OpenDevice("GPIB0", 1, 0));
  EXPECT_LT(driver.BoardHandle(), 0);
  EXPECT_FALSE(driver.SetBusAddress(5, 0));
  bool readerStarted = false;
  driver.SetThreadHooks([&] { readerStarted = true; }, nullptr);
  stop->Set();
  driver.RunReader();
  driver.RunWriter();
  // Without a board the loops never tell the server they run.
  EXPECT_FALSE(readerStarted);
  vond::DriverMsg message;
  driver.DevRead(message);
  EXPECT_EQ(message.Kind(), vond::DriverMsg::kEndOfFile);
}

}  // namespace
}  // namespace gpib
