// The board driver when the GPIB library or one of its functions cannot be
// bound: every call reports ERR with EDVR and the device does not open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "halverngpibdriver.h"
#include "statushand.h"

namespace gpib {
namespace {

TEST(GpibLibraryTest, MissingLibraryReportsErrWithEdvr) {
  GpibLibrary library("NoSuchGpibLibrary.dll");
  EXPECT_EQ(library.ibfind("GPIB0"), -1);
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

std::string traced;
void CollectTrace(const char* text, int length) { traced.append(text, static_cast<size_t>(length)); }

TEST(HalvernGpibDriverTest, StatusByteTraceNamesTheServiceRequestOnlyForEnabledBits) {
  struct Case {
    uint16_t stb, sre;
    bool tracing;
    const char* trace;
  } cases[] = {
      {0x10, 0x10, true, "\r\n[Gpib status 0x10]\r\n[Gpib SRQ]"},
      {0x10, 0x20, true, "\r\n[Gpib status 0x10]"},
      {0xA4, 0x04, true, "\r\n[Gpib status 0xA4]\r\n[Gpib SRQ]"},
      {0x10, 0x10, false, ""},
  };
  auto stop = win::NamedEvent::Create("", true, false);
  vond::StatusHandler status;
  HalvernGpibDriver driver(0, stop.get(), &status, nullptr,
                           std::make_shared<GpibLibrary>("NoSuchGpibLibrary.dll"));
  driver.SetMessageSink(&CollectTrace);
  for (const Case& c : cases) {
    traced.clear();
    driver.SetTrace(c.tracing);
    driver.DevSetStatusByte(c.stb, c.sre);
    EXPECT_EQ(traced, c.trace) << c.stb << " " << c.sre;
  }
  // A null sink also ends tracing.
  driver.SetMessageSink(nullptr);
  EXPECT_FALSE(driver.IsTracing());
}

}  // namespace
}  // namespace gpib
